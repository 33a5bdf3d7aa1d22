#include "cli/FolderOutput.h"

#include "cli/Commands.h"
#include "cli/Console.h"
#include "common/text/JsonStream.h"
#include "editor/analysis/RepeatSearch.h"
#include "editor/analysis/ResponsibleSummary.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/storage/EntryRules.h"
#include "editor/word/DefectListBuilder.h"

#include <QFileInfo>
#include <QSet>

namespace dorvant::cli {

namespace {

void writeFileNames(JsonStream& json, const QStringList& paths,
                    const std::vector<DamagedAct>& leaveOut = {})
{
    QSet<QString> damaged;
    for (const DamagedAct& act : leaveOut) {
        damaged.insert(act.path);
    }
    json.beginArray();
    for (const QString& path : paths) {
        if (!damaged.contains(path)) {
            json.string(QFileInfo(path).fileName());
        }
    }
    json.endArray();
}

void writeAnalyzeJson(JsonStream& json, const ScanResult& scan,
                      const std::vector<SummaryRow>& responsible)
{
    // Keys go in the order QJsonObject sorts them.
    json.beginObject();
    // A damaged file is listed under "Damaged" only.
    writeFileNames(json.key("Acts"), scan.acts, scan.damaged);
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

// One buffer for the texts made per row: appended to, never shared with what it copies.
class TextBuffer
{
public:
    TextBuffer() { m_text.reserve(1024); }
    template <typename Append> QByteArrayView operator()(Append append)
    {
        m_text.resize(0);
        append(m_text);
        return m_text;
    }

private:
    QByteArray m_text;
};

void writeDefectListJson(JsonStream& json, DefectListKind kind, const DefectListCollector& list,
                         const PhraseTable& phrases)
{
    TextBuffer text;
    // Keys go in the order QJsonObject sorts them.
    json.beginObject();
    json.key("Entries").integer(list.table().entries);
    json.key("Listed").integer(list.table().listed);
    json.key("Rows").beginArray();
    list.visitRows([&](const DefectListRow& row, const DefectEntry* e) {
        json.beginObject();
        if (row.group) {
            json.key("Group").cp1251(row.station);
            json.endObject();
            return;
        }
        json.key(kind == DefectListKind::DueSoon ? "DaysLeft" : "Days");
        if (row.days) {
            json.integer(*row.days);
        } else {
            json.null();
        }
        json.key("Deadline").cp1251(text([&](QByteArray& t) { AppendListDeadlineText(t, *e); }));
        json.key("DefectText").cp1251(text([&](QByteArray& t) {
            AppendDefectText(t, *e, phrases);
        }));
        json.key("Number").integer(row.number);
        json.key("Responsible").cp1251(text([&](QByteArray& t) { AppendResponsibleLabel(t, *e); }));
        json.endObject();
    });
    json.endArray();
    json.endObject();
}

void writeRepeatsJson(JsonStream& json, const RepeatCounter& repeats)
{
    TextBuffer text;
    json.beginObject();
    json.key("Distinct").integer(static_cast<qint64>(repeats.defects().size()));
    json.key("Groups").beginArray();
    for (const RepeatCounter::Defect& defect : repeats.defects()) {
        if (defect.occurrences.size() < 2) {
            continue;
        }
        json.beginObject();
        json.key("Rows").beginArray();
        for (const RepeatCounter::Occurrence& seen : defect.occurrences) {
            json.beginObject();
            json.key("Deadline").cp1251(text([&](QByteArray& t) {
                appendShortDate(t, seen.deadline);
            }));
            json.key("DefectText").cp1251(seen.text);
            json.endObject();
        }
        json.endArray();
        json.key("Station").cp1251(defect.entry.Station.text());
        json.endObject();
    }
    json.endArray();
    json.endObject();
}

} // namespace

int printAnalysis(DayNumber today, const FoldFeed& feed)
{
    // The summary follows the merged list: a worked-out act empties both.
    SummaryCounter summary(today);
    ActScanFold fold(today, {[&](const DefectEntry& entry, DayNumber) { summary.add(entry); },
                             [&] { summary = SummaryCounter(today); }});
    if (const int code = feed(fold)) {
        return code;
    }
    JsonStream json(stdout);
    writeAnalyzeJson(json, fold.result(), summary.rows());
    return finishJson(json);
}

int printDefectList(DefectListKind kind, DayNumber today, int dueWithin, const ListFeed& feed)
{
    DefectListCollector list(kind, today, dueWithin);
    std::vector<DamagedAct> damaged;
    if (const int code = feed(list, damaged)) {
        return code;
    }
    reportDamaged(damaged);
    JsonStream json(stdout);
    writeDefectListJson(json, kind, list, PhraseTable::fromCaptionData());
    return finishJson(json);
}

int printRepeats(const TreeFeed& feed)
{
    const PhraseTable phrases = PhraseTable::fromCaptionData();
    RepeatCounter repeats(phrases);
    std::vector<DamagedAct> damaged;
    if (const int code = feed([&](const DefectEntry& entry) { repeats.add(entry); }, damaged)) {
        return code;
    }
    reportDamaged(damaged);
    JsonStream json(stdout);
    writeRepeatsJson(json, repeats);
    return finishJson(json);
}

int printFolderAnalysis(const QString& folder, DayNumber today)
{
    return printAnalysis(today, [&](ActScanFold& fold) {
        ScanActsInto(folder, fold);
        return 0;
    });
}

int printFolderList(const QString& folder, DefectListKind kind, DayNumber today, int dueWithin)
{
    return printDefectList(
        kind, today, dueWithin, [&](DefectListCollector& list, std::vector<DamagedAct>& damaged) {
            ActScanFold fold(today, {[&](const DefectEntry& entry, DayNumber) { list.add(entry); },
                                     [&] { list.clear(); }});
            ScanActsInto(folder, fold);
            damaged = std::move(fold.result().damaged);
            return 0;
        });
}

int printFolderRepeats(const QString& folder)
{
    return printRepeats([&](const std::function<void(const DefectEntry&)>& visit,
                            std::vector<DamagedAct>& damaged) {
        damaged = VisitActTree(folder, visit).damaged;
        return 0;
    });
}

} // namespace dorvant::cli
