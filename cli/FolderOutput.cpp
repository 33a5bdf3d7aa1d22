#include "cli/FolderOutput.h"

#include "cli/Commands.h"
#include "common/text/JsonStream.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/storage/EntryRules.h"
#include "editor/word/DefectListBuilder.h"

#include <QFileInfo>

namespace dorvant::cli {

namespace {

void writeFileNames(JsonStream& json, const QStringList& paths)
{
    json.beginArray();
    for (const QString& path : paths) {
        json.string(QFileInfo(path).fileName());
    }
    json.endArray();
}

} // namespace

void writeAnalyzeJson(JsonStream& json, const ScanResult& scan,
                      const std::vector<SummaryRow>& responsible)
{
    // Keys go in the order QJsonObject sorts them.
    json.beginObject();
    writeFileNames(json.key("Acts"), scan.acts);
    writeCounts(json.key("Counts"), scan.counts);
    json.key("Damaged").beginArray();
    for (const DamagedAct& act : scan.damaged) {
        json.beginObject();
        json.key("Error").string(act.error);
        json.key("File").string(QFileInfo(act.path).fileName());
        json.endObject();
    }
    json.endArray();
    json.key("Responsible").beginArray();
    for (const SummaryRow& row : responsible) {
        json.beginObject();
        json.key("Eliminated").integer(row.EliminatedCount);
        json.key("Expired").integer(row.ExpiredCount);
        json.key("Name").cp1251(row.PersonName);
        json.key("NotEliminated").integer(row.NotEliminatedCount);
        json.key("Total").integer(row.EliminatedCount + row.NotEliminatedCount);
        json.endObject();
    }
    json.endArray();
    writeFileNames(json.key("WorkedOut"), scan.workedOut);
    json.endObject();
}

void writeDefectListJson(JsonStream& json, DefectListKind kind, const DefectListTable& table,
                         const EntryList& entries, const PhraseTable& phrases)
{
    // Keys go in the order QJsonObject sorts them.
    json.beginObject();
    json.key("Entries").integer(table.entries);
    json.key("Listed").integer(table.listed);
    json.key("Rows").beginArray();
    for (const DefectListRow& row : table.rows) {
        json.beginObject();
        if (row.group) {
            json.key("Group").cp1251(row.station);
            json.endObject();
            continue;
        }
        const DefectEntry& e = entries[static_cast<std::size_t>(row.entry)];
        json.key(kind == DefectListKind::DueSoon ? "DaysLeft" : "Days");
        if (row.days) {
            json.integer(*row.days);
        } else {
            json.null();
        }
        json.key("Deadline").cp1251(ListDeadlineText(e));
        json.key("DefectText").cp1251(DefectText(e, phrases));
        json.key("Number").integer(row.number);
        json.key("Responsible").cp1251(ResponsibleLabel(e));
        json.endObject();
    }
    json.endArray();
    json.endObject();
}

void writeRepeatsJson(JsonStream& json, const RepeatSearchResult& repeats, const EntryList& entries,
                      const PhraseTable& phrases)
{
    json.beginObject();
    json.key("Distinct").integer(repeats.distinct);
    json.key("Groups").beginArray();
    for (const std::vector<int>& group : repeats.groups) {
        json.beginObject();
        json.key("Rows").beginArray();
        for (const int k : group) {
            const DefectEntry& e = entries[static_cast<std::size_t>(k)];
            json.beginObject();
            json.key("Deadline").cp1251(shortDateBytes(e.Deadline));
            json.key("DefectText").cp1251(DefectText(e, phrases));
            json.endObject();
        }
        json.endArray();
        json.key("Station").cp1251(entries[static_cast<std::size_t>(group.front())].Station.text());
        json.endObject();
    }
    json.endArray();
    json.endObject();
}

} // namespace dorvant::cli
