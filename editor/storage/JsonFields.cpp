/*
 * Checks JSON values one at a time and hands them out in the types the storage code uses. A caller
 * usually takes a value and its full field name from member, then passes both to text, object,
 * array or whole. Failures end in fail, which writes the message into the caller's string and
 * returns false, so a check can be returned directly. The output value of a failed type or range
 * check is left as it was.
 */
#include "editor/storage/JsonFields.h"

#include "common/text/Cp1251.h"

#include <cmath>

namespace dorvant {

namespace {

QString typeName(const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Null:
        return QStringLiteral("null");
    case QJsonValue::Bool:
        return QStringLiteral("логическое значение");
    case QJsonValue::Double:
        return QStringLiteral("число");
    case QJsonValue::String:
        return QStringLiteral("строка");
    case QJsonValue::Array:
        return QStringLiteral("массив");
    case QJsonValue::Object:
        return QStringLiteral("объект");
    case QJsonValue::Undefined:
        break;
    }
    return QStringLiteral("ничего");
}

} // namespace

bool JsonFields::fail(const QString& field, const QString& what)
{
    // Both arguments are put in by one arg call, so a "%2" that happens to stand inside a field
    // name is not replaced in turn.
    m_error = QStringLiteral("%1: %2").arg(field, what);
    return false;
}

bool JsonFields::wrongType(const QString& field, const QJsonValue& value, const QString& expected)
{
    return fail(field, QStringLiteral("ожидается %1, а не %2").arg(expected, typeName(value)));
}

bool JsonFields::text(const QJsonValue& value, const QString& field, QByteArray& out)
{
    if (!value.isString()) {
        return wrongType(field, value, QStringLiteral("строка"));
    }
    out = toCp1251(value.toString());
    return true;
}

bool JsonFields::object(const QJsonValue& value, const QString& field, QJsonObject& out)
{
    if (!value.isObject()) {
        return wrongType(field, value, QStringLiteral("объект"));
    }
    out = value.toObject();
    return true;
}

bool JsonFields::array(const QJsonValue& value, const QString& field, QJsonArray& out)
{
    if (!value.isArray()) {
        return wrongType(field, value, QStringLiteral("массив"));
    }
    out = value.toArray();
    return true;
}

bool JsonFields::whole(const QJsonValue& value, const QString& field, qint64 low, qint64 high,
                       qint64& out)
{
    // Built before the checks because a wrong type and a number out of range both quote it.
    const QString expected = QStringLiteral("целое число от %1 до %2").arg(low).arg(high);
    if (!value.isDouble()) {
        return wrongType(field, value, expected);
    }
    const double number = value.toDouble();
    // A fraction fails the floor test: 2.5 has floor 2 and is refused, while 7.0 passes as 7. The
    // range is tested here, before the cast below.
    if (std::floor(number) != number || number < static_cast<double>(low) ||
        number > static_cast<double>(high)) {
        return fail(field, QStringLiteral("ожидается %1").arg(expected));
    }
    out = static_cast<qint64>(number);
    return true;
}

bool JsonFields::member(const QJsonObject& object, const QString& where, const char* key,
                        QJsonValue& value, QString& field)
{
    // Set before the look-up so that a missing field is named too: "entries[2]" and "Deadline"
    // give "entries[2].Deadline", and an empty `where` gives just "Deadline".
    field = where.isEmpty() ? QLatin1String(key) : where + QLatin1Char('.') + QLatin1String(key);
    value = object.value(QLatin1String(key));
    // Only an absent key is undefined. A member holding JSON null passes here and is refused later
    // by the type check, which reports "null".
    if (value.isUndefined()) {
        return fail(field, QStringLiteral("поле отсутствует"));
    }
    return true;
}

} // namespace dorvant
