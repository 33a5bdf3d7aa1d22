/*
 * Prints the JSON answers of the analysis, list and repeat commands on stdout. The general
 * functions take a feed that supplies the acts, and the folder versions pass a feed that scans a
 * directory. An Answer function drives the feed, after which damaged acts are reported for lists
 * and repeats, and the JSON is flushed.
 */
#include "cli/FolderOutput.h"

#include "cli/Commands.h"
#include "cli/Console.h"
#include "common/text/JsonStream.h"

namespace dorvant::cli {

int printAnalysis(DayNumber today, const FoldFeed& feed)
{
    int code = 0;
    JsonStream json(stdout);
    // The callback can only say whether to go on, so the feed's exit code is kept in `code` on the
    // side: a feed giving 1 yields false here, and 1 is what the caller gets back.
    if (!AnswerAnalysis(
            today, [&](ActScanFold& fold) { return (code = feed(fold)) == 0; }, json)) {
        return code;
    }
    return finishJson(json);
}

int printDefectList(DefectListKind kind, DayNumber today, int dueWithin, const ListFeed& feed)
{
    int code = 0;
    std::vector<DamagedAct> damaged;
    JsonStream json(stdout);
    if (!AnswerDefectList(
            kind, today, dueWithin,
            [&](DefectListCollector& list, std::vector<DamagedAct>& out) {
                return (code = feed(list, out)) == 0;
            },
            json, damaged)) {
        return code;
    }
    // Goes to stderr, so the JSON on stdout stays parsable.
    reportDamaged(damaged);
    return finishJson(json);
}

int printRepeats(const TreeFeed& feed)
{
    int code = 0;
    std::vector<DamagedAct> damaged;
    JsonStream json(stdout);
    if (!AnswerRepeats([&](const std::function<void(const DefectEntry&)>& visit,
                           std::vector<DamagedAct>& out) { return (code = feed(visit, out)) == 0; },
                       json, damaged)) {
        return code;
    }
    reportDamaged(damaged);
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
            // The fold gets two callbacks: one adds an entry to the list, the other empties it,
            // dropping the rows collected so far.
            ActScanFold fold(today, {[&](const DefectEntry& entry, DayNumber) { list.add(entry); },
                                     [&] { list.clear(); }});
            ScanActsInto(folder, fold);
            // The fold is local to this callback, so its damaged acts are moved out before it is
            // destroyed.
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
