#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace dorvant {

// Reads typed fields of JSON input. A failure names the field ("entries[2].Deadline") and
// what was expected, keeps that message in `error` and returns false.
class JsonFields
{
public:
    explicit JsonFields(QString& error) : m_error(error) {}

    bool fail(const QString& field, const QString& what);
    bool wrongType(const QString& field, const QJsonValue& value, const QString& expected);

    // Texts come in as Unicode and are kept in Windows-1251.
    bool text(const QJsonValue& value, const QString& field, QByteArray& out);
    bool object(const QJsonValue& value, const QString& field, QJsonObject& out);
    bool array(const QJsonValue& value, const QString& field, QJsonArray& out);
    // A whole number within [low, high].
    bool whole(const QJsonValue& value, const QString& field, qint64 low, qint64 high, qint64& out);

    // The member `key` of `object` at `where`; false when it is missing.
    bool member(const QJsonObject& object, const QString& where, const char* key, QJsonValue& value,
                QString& field);

private:
    QString& m_error;
};

} // namespace dorvant
