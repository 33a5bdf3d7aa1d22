/*
 * Writes the answers of the folder commands as JSON. Each Answer function builds a collector, lets
 * the feed fill it entry by entry, and starts writing only once the feed has returned true. The
 * writers put their keys in sorted order by hand, so a new key has to go in at its sorted place.
 * Rows of a defect list pass through VisitDefectListRows, which turns each entry into short-lived
 * text views.
 */
#include "editor/analysis/ListAnswers.h"

#include "common/text/JsonStream.h"
#include "editor/analysis/DashboardStats.h"
#include "editor/analysis/RepeatSearch.h"
#include "editor/analysis/ResponsibleSummary.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/storage/EntryRules.h"
#include "editor/word/DefectListBuilder.h"

#include <QFileInfo>
#include <QSet>

namespace dorvant {

namespace {

// Matches on the full path but writes the bare file name, so two acts of the same name in
// different folders stay apart when one is damaged. The paths must be spelled alike in both lists
// to match.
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
    WriteEntryCounts(json.key("Counts"), scan.counts);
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
        // The total is the sum of these two counts and leaves Expired out: 5 eliminated, 3 not
        // eliminated and 2 expired give 8.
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
    // Returns a view into the buffer, good only until the next call on the same object. Emptying
    // it with resize(0) keeps the reserved memory, so texts of up to 1024 bytes need no new
    // allocation.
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
    // Keys go in the order QJsonObject sorts them.
    json.beginObject();
    json.key("Entries").integer(list.table().entries);
    json.key("Listed").integer(list.table().listed);
    json.key("Rows").beginArray();
    VisitDefectListRows(list, phrases, [&](const DefectListRowTexts& row) {
        json.beginObject();
        if (row.group) {
            json.key("Group").cp1251(row.station);
            json.endObject();
            return;
        }
        // Both names sort before "Deadline", so the key can change with the kind without
        // disturbing the order. An entry without a deadline gets null, which keeps the key present
        // in each entry row.
        json.key(kind == DefectListKind::DueSoon ? "DaysLeft" : "Days");
        if (row.days) {
            json.integer(*row.days);
        } else {
            json.null();
        }
        json.key("Deadline").cp1251(row.deadline);
        json.key("DefectText").cp1251(row.defect);
        json.key("Number").integer(row.number);
        json.key("Responsible").cp1251(row.responsible);
        json.endObject();
    });
    json.endArray();
    json.endObject();
}

void writeRepeatsJson(JsonStream& json, const RepeatCounter& repeats)
{
    TextBuffer text;
    json.beginObject();
    // Counts the defects seen once as well, while Groups leaves them out: for the entries A, B, A
    // this is 2, with one group of two rows.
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
        // The station is one of the fields SameDefect compares, so the stored first entry speaks
        // for all the rows, while deadlines may differ and go out per row.
        json.key("Station").cp1251(defect.entry.Station.text());
        json.endObject();
    }
    json.endArray();
    json.endObject();
}

// The position is the band's index in overdueAges; the dashboard writer picks both by it, so
// reordering these keys would put counts under the wrong ages.
const char* const kAgeKeys[OverdueAgeBands] = {"1-3", "4-7", "8-30", "31-90", "91+"};

} // namespace

void WriteDashboardJson(JsonStream& json, const DashboardStats& stats)
{
    // Keys go in the order QJsonObject sorts them.
    json.beginObject();
    json.key("Months").beginArray();
    for (const DashboardMonth& month : stats.months) {
        json.beginObject();
        json.key("Eliminated").integer(month.eliminated);
        json.key("Found").integer(month.found);
        // Zero padding to four and two digits keeps the form fixed: year 2024 and month 3 give
        // "2024-03".
        json.key("Month").string(QStringLiteral("%1-%2")
                                     .arg(month.year, 4, 10, QLatin1Char('0'))
                                     .arg(month.month, 2, 10, QLatin1Char('0')));
        json.key("OverdueAtEnd").integer(month.overdueAtEnd);
        json.endObject();
    }
    json.endArray();
    json.key("OverdueAges").beginObject();
    // "1-3" < "31-90" < "4-7" < "8-30" < "91+" as QJsonObject sorts them.
    for (const int band : {0, 3, 1, 2, 4}) {
        json.key(kAgeKeys[band]).integer(stats.overdueAges[static_cast<std::size_t>(band)]);
    }
    json.endObject();
    json.key("RepeatedPlaces").beginArray();
    for (const DashboardPlace& place : stats.repeatedPlaces) {
        json.beginObject();
        json.key("Defects").integer(place.defects);
        json.key("Place").cp1251(place.place);
        json.key("Repeats").integer(place.repeats);
        json.key("Station").cp1251(place.station);
        json.endObject();
    }
    json.endArray();
    json.key("Responsible").beginArray();
    for (const DashboardPerson& person : stats.responsible) {
        json.beginObject();
        json.key("InTime").integer(person.inTime);
        json.key("Late").integer(person.late);
        json.key("Name").cp1251(person.name);
        json.key("NotEliminated").integer(person.notEliminated);
        json.key("Overdue").integer(person.overdue);
        json.endObject();
    }
    json.endArray();
    json.key("Today").string(shortDateText(stats.today));
    json.endObject();
}

void WriteEntryCounts(JsonStream& json, const EntryCountsResult& counts)
{
    json.beginObject();
    json.key("Done").integer(counts.done);
    json.key("DoneInTime").integer(counts.inTime);
    json.key("DoneLate").integer(counts.late);
    json.key("NotDone").integer(counts.notDone);
    json.key("Overdue").integer(counts.overdue);
    json.key("Total").integer(counts.total);
    json.endObject();
}

// Three buffers let the three texts of a row exist at once; a single one would be overwritten by
// the next text. The views hold only during the `visit` call, so a visitor copies what it keeps.
// The list must have been made with keepListed, since the entry pointer is read for each entry
// row.
void VisitDefectListRows(const DefectListCollector& list, const PhraseTable& phrases,
                         const std::function<void(const DefectListRowTexts&)>& visit)
{
    TextBuffer deadline;
    TextBuffer defect;
    TextBuffer responsible;
    list.visitRows([&](const DefectListRow& row, const DefectEntry* e) {
        DefectListRowTexts texts;
        texts.group = row.group;
        texts.station = row.station;
        if (row.group) {
            visit(texts);
            return;
        }
        texts.number = row.number;
        texts.days = row.days;
        texts.deadline = deadline([&](QByteArray& t) { AppendListDeadlineText(t, *e); });
        texts.defect = defect([&](QByteArray& t) { AppendDefectText(t, *e, phrases); });
        texts.responsible = responsible([&](QByteArray& t) { AppendResponsibleLabel(t, *e); });
        visit(texts);
    });
}

bool AnswerAnalysis(DayNumber today, const AnalysisFeed& feed, JsonStream& json)
{
    // The summary follows the merged list: a worked-out act empties both.
    SummaryCounter summary(today);
    // The summary is declared before the fold because the fold's callbacks hold a reference to it.
    // A reset assigns a fresh counter to the same object, so that reference stays good.
    ActScanFold fold(today, {[&](const DefectEntry& entry, DayNumber) { summary.add(entry); },
                             [&] { summary = SummaryCounter(today); }});
    if (!feed(fold)) {
        return false;
    }
    writeAnalyzeJson(json, fold.result(), summary.rows());
    return true;
}

bool AnswerDefectList(DefectListKind kind, DayNumber today, int dueWithin, const ListFeed& feed,
                      JsonStream& json, std::vector<DamagedAct>& damaged)
{
    DefectListCollector list(kind, today, dueWithin);
    if (!feed(list, damaged)) {
        return false;
    }
    // Damaged acts go back to the caller through `damaged` and do not appear in this JSON, unlike
    // in the analysis answer.
    writeDefectListJson(json, kind, list, PhraseTable::fromCaptionData());
    return true;
}

bool AnswerRepeats(const TreeFeed& feed, JsonStream& json, std::vector<DamagedAct>& damaged)
{
    // Runs the tagged version with tag 0 for each entry; with no rowTags to fill, the tags go
    // unused and both versions write the same JSON.
    return AnswerRepeats(
        [&](const std::function<void(const DefectEntry&, qint64)>& visit,
            std::vector<DamagedAct>& out) {
            return feed([&](const DefectEntry& entry) { visit(entry, 0); }, out);
        },
        json, damaged, nullptr);
}

bool AnswerRepeats(const TaggedTreeFeed& feed, JsonStream& json, std::vector<DamagedAct>& damaged,
                   std::vector<qint64>* rowTags)
{
    const PhraseTable phrases = PhraseTable::fromCaptionData();
    RepeatCounter repeats(phrases);
    if (!feed([&](const DefectEntry& entry, qint64 tag) { repeats.add(entry, tag); }, damaged)) {
        return false;
    }
    writeRepeatsJson(json, repeats);
    // The filter and the order must stay those of writeRepeatsJson, or tags would point at the
    // wrong rows. With A seen under tags 7 and 12 and B once under 9, this adds 7 and 12. Tags are
    // appended, so what the vector held before stays in front.
    if (rowTags) {
        // The rows as writeRepeatsJson writes them: the defects seen twice or more.
        for (const RepeatCounter::Defect& defect : repeats.defects()) {
            if (defect.occurrences.size() >= 2) {
                for (const RepeatCounter::Occurrence& seen : defect.occurrences) {
                    rowTags->push_back(seen.tag);
                }
            }
        }
    }
    return true;
}

} // namespace dorvant
