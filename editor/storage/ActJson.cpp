/*
 * Writes an act as JSON straight into a stream, working out the display texts beside the stored
 * fields. The calls must come in the order constructor, entry() for each entry, one finish(),
 * because each goes on from the nesting the one before left open. WriteActJson runs that sequence
 * over an act in memory, and ActToJson parses the bytes it produced, so the text and the tree come
 * from the same writer.
 */
#include "editor/storage/ActJson.h"

#include "common/text/Cp1251.h"
#include "common/text/JsonStream.h"
#include "editor/catalogue/PhraseTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonValue>

#include <algorithm>
#include <array>
#include <cstring>

namespace dorvant {

QString StatusName(EntryStatus status)
{
    switch (status) {
    case EntryStatus::DoneInTime:
        return QStringLiteral("DoneInTime");
    case EntryStatus::DoneLate:
        return QStringLiteral("DoneLate");
    case EntryStatus::Overdue:
        return QStringLiteral("Overdue");
    // NotDone leaves the switch to share the final return, which also gives a value outside the
    // enum a name.
    case EntryStatus::NotDone:
        break;
    }
    return QStringLiteral("NotDone");
}

ActJsonWriter::ActJsonWriter(JsonStream& json, const ActHeader& header, const PhraseTable& phrases,
                             DayNumber today)
    : m_json(json), m_header(header), m_phrases(phrases), m_today(today)
{
    // Parsed once for the whole act; entry() then needs only the flag to choose between a
    // worked-out text and null.
    m_haveInspection = tryParseShortDate(fromCp1251(header.InspectionDate), m_inspection);
    m_scratch.reserve(1024);
    // Keys go in the order QJsonObject sorts them: the entries before the header.
    m_json.beginObject().key("entries").beginArray();
}

void ActJsonWriter::entry(const DefectEntry& entry)
{
    static const QByteArray none;
    JsonStream& json = m_json;
    json.beginObject();
    json.key("Deadline").integer(entry.Deadline);
    json.key("DeadlineText");
    if (m_haveInspection) {
        // The Append functions add to the buffer, so it is emptied before each text; resize(0)
        // keeps the memory for the next one.
        m_scratch.resize(0);
        AppendDeadlineText(m_scratch, entry, m_inspection);
        json.cp1251(m_scratch);
    } else {
        json.null();
    }
    m_scratch.resize(0);
    AppendDefectText(m_scratch, entry, m_phrases);
    json.key("DefectText").cp1251(m_scratch);
    json.key("EliminationDate").integer(entry.EliminationDate);
    m_scratch.resize(0);
    AppendEliminationText(m_scratch, entry);
    json.key("EliminationText").cp1251(m_scratch);
    json.key("FreeText").cp1251(usesFreeText(entry.PhraseCode) ? entry.FreeText.text() : none);
    // Incremented before writing, so the first entry is number 1. Numbers follow the order of the
    // calls.
    json.key("Number").integer(++m_number);
    json.key("PhraseCode").integer(entry.PhraseCode);
    json.key("Place").cp1251(entry.Place.text());
    json.key("ResponsibleIndex").integer(entry.ResponsibleIndex);
    m_scratch.resize(0);
    AppendResponsibleLabel(m_scratch, entry);
    json.key("ResponsibleLabel").cp1251(m_scratch);
    json.key("ResponsibleText")
        .cp1251(usesResponsibleText(entry.ResponsibleIndex) ? entry.ResponsibleText.text() : none);
    json.key("SectionNo").cp1251(entry.SectionNo.text());
    json.key("Station").cp1251(entry.Station.text());
    json.key("Status");
    if (m_haveInspection) {
        json.string(StatusName(ClassifyEntry(entry, m_inspection, m_today)));
    } else {
        json.null();
    }
    json.endObject();
}

void ActJsonWriter::finish()
{
    // Sorted once by name and kept: the stored indexes come out as 4, 5, 3, 0, 6, 7, 8, 9, 1, 2,
    // from ChairmanName to Station.
    static const std::array<int, ActHeader::FieldCount> headerOrder = [] {
        std::array<int, ActHeader::FieldCount> order{};
        for (int i = 0; i < ActHeader::FieldCount; ++i) {
            order[static_cast<size_t>(i)] = i;
        }
        std::sort(order.begin(), order.end(), [](int a, int b) {
            return std::strcmp(ActHeader::fieldName(a), ActHeader::fieldName(b)) < 0;
        });
        return order;
    }();
    m_json.endArray();
    m_json.key("header").beginObject();
    for (const int i : headerOrder) {
        m_json.key(ActHeader::fieldName(i)).cp1251(m_header.field(i));
    }
    m_json.endObject().endObject();
}

void WriteActJson(JsonStream& json, const ActContent& act, const PhraseTable& phrases,
                  DayNumber today)
{
    ActJsonWriter writer(json, act.header, phrases, today);
    for (const DefectEntry& entry : act.entries) {
        writer.entry(entry);
    }
    writer.finish();
}

QJsonObject ActToJson(const ActContent& act, const PhraseTable& phrases, DayNumber today)
{
    QByteArray bytes;
    {
        // The inner block ends the stream's life before its bytes are parsed.
        JsonStream json(bytes);
        WriteActJson(json, act, phrases, today);
    }
    return QJsonDocument::fromJson(bytes).object();
}

} // namespace dorvant
