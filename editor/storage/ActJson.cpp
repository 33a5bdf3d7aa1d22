#include "editor/storage/ActJson.h"

#include "common/text/Cp1251.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/storage/JsonFields.h"

#include <QJsonArray>
#include <QJsonValue>

namespace dorvant {

namespace {

QJsonValue text(const QByteArray& cp1251)
{
    return fromCp1251(cp1251);
}

// The keyed fields of an act, each required.
class JsonReader : public JsonFields
{
public:
    using JsonFields::JsonFields;

    bool readText(const QJsonObject& object, const QString& where, const char* key, QByteArray& out)
    {
        QJsonValue value;
        QString field;
        return member(object, where, key, value, field) && text(value, field, out);
    }

    bool readWhole(const QJsonObject& object, const QString& where, const char* key, qint64 low,
                   qint64 high, qint64& out)
    {
        QJsonValue value;
        QString field;
        return member(object, where, key, value, field) && whole(value, field, low, high, out);
    }

    bool readByte(const QJsonObject& object, const QString& where, const char* key, quint8& out)
    {
        qint64 number = 0;
        if (!readWhole(object, where, key, 0, 255, number)) {
            return false;
        }
        out = static_cast<quint8>(number);
        return true;
    }

    bool readDay(const QJsonObject& object, const QString& where, const char* key, DayNumber& out)
    {
        qint64 number = 0;
        // The range of dates a file may hold (up to 31.12.9999 either side of day 0).
        return readWhole(object, where, key, -2958465, 2958465, number) &&
               dayFromStored(static_cast<double>(number), out);
    }
};

} // namespace

QString StatusName(EntryStatus status)
{
    switch (status) {
    case EntryStatus::DoneInTime:
        return QStringLiteral("DoneInTime");
    case EntryStatus::DoneLate:
        return QStringLiteral("DoneLate");
    case EntryStatus::Overdue:
        return QStringLiteral("Overdue");
    case EntryStatus::NotDone:
        break;
    }
    return QStringLiteral("NotDone");
}

QJsonObject ActToJson(const ActContent& act, const PhraseTable& phrases, DayNumber today)
{
    QJsonObject header;
    for (int i = 0; i < ActHeader::FieldCount; ++i) {
        header.insert(QLatin1String(ActHeader::fieldName(i)), text(act.header.field(i)));
    }

    DayNumber inspection = 0;
    const bool haveInspection =
        tryParseShortDate(fromCp1251(act.header.InspectionDate), inspection);

    QJsonArray entries;
    int number = 0;
    for (const DefectEntry& entry : act.entries) {
        QJsonObject e;
        e.insert(QStringLiteral("Number"), ++number);
        e.insert(QStringLiteral("Place"), text(entry.Place));
        e.insert(QStringLiteral("PhraseCode"), entry.PhraseCode);
        e.insert(QStringLiteral("FreeText"), text(entry.FreeText));
        e.insert(QStringLiteral("Deadline"), entry.Deadline);
        e.insert(QStringLiteral("ResponsibleIndex"), entry.ResponsibleIndex);
        e.insert(QStringLiteral("ResponsibleText"), text(entry.ResponsibleText));
        e.insert(QStringLiteral("EliminationDate"), entry.EliminationDate);
        e.insert(QStringLiteral("Station"), text(entry.Station));
        e.insert(QStringLiteral("SectionNo"), text(entry.SectionNo));
        e.insert(QStringLiteral("DefectText"), text(DefectText(entry, phrases)));
        e.insert(QStringLiteral("DeadlineText"), haveInspection
                                                     ? text(DeadlineText(entry, inspection))
                                                     : QJsonValue(QJsonValue::Null));
        e.insert(QStringLiteral("ResponsibleLabel"), text(ResponsibleLabel(entry)));
        e.insert(QStringLiteral("EliminationText"), text(EliminationText(entry)));
        e.insert(QStringLiteral("Status"),
                 haveInspection ? QJsonValue(StatusName(ClassifyEntry(entry, inspection, today)))
                                : QJsonValue(QJsonValue::Null));
        entries.append(e);
    }

    QJsonObject root;
    root.insert(QStringLiteral("header"), header);
    root.insert(QStringLiteral("entries"), entries);
    return root;
}

bool ActFromJson(const QJsonObject& json, ActContent& out, QString& error)
{
    JsonReader reader(error);
    ActContent act;

    QJsonObject header;
    if (!reader.object(json.value(QLatin1String("header")), QStringLiteral("header"), header)) {
        return false;
    }
    for (int i = 0; i < ActHeader::FieldCount; ++i) {
        if (!reader.readText(header, QStringLiteral("header"), ActHeader::fieldName(i),
                             act.header.field(i))) {
            return false;
        }
    }

    QJsonArray entries;
    if (!reader.array(json.value(QLatin1String("entries")), QStringLiteral("entries"), entries)) {
        return false;
    }
    act.entries.reserve(static_cast<size_t>(entries.size()));
    for (qsizetype n = 0; n < entries.size(); ++n) {
        const QString where = QStringLiteral("entries[%1]").arg(n);
        QJsonObject e;
        if (!reader.object(entries[n], where, e)) {
            return false;
        }
        DefectEntry entry;
        QByteArray value;
        if (!reader.readText(e, where, "Place", value)) {
            return false;
        }
        entry.Place = value;
        if (!reader.readByte(e, where, "PhraseCode", entry.PhraseCode)) {
            return false;
        }
        // Fields a record does not store are not read, as loading the act would drop them.
        if (usesFreeText(entry.PhraseCode)) {
            if (!reader.readText(e, where, "FreeText", value)) {
                return false;
            }
            entry.FreeText = value;
        }
        if (!reader.readDay(e, where, "Deadline", entry.Deadline) ||
            !reader.readByte(e, where, "ResponsibleIndex", entry.ResponsibleIndex)) {
            return false;
        }
        if (usesResponsibleText(entry.ResponsibleIndex)) {
            if (!reader.readText(e, where, "ResponsibleText", value)) {
                return false;
            }
            entry.ResponsibleText = value;
        }
        if (!reader.readDay(e, where, "EliminationDate", entry.EliminationDate)) {
            return false;
        }
        if (!reader.readText(e, where, "Station", value)) {
            return false;
        }
        entry.Station = value;
        if (!reader.readText(e, where, "SectionNo", value)) {
            return false;
        }
        entry.SectionNo = value;
        act.entries.push_back(std::move(entry));
    }
    out = std::move(act);
    return true;
}

} // namespace dorvant
