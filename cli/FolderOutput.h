#pragma once

#include "editor/analysis/ActScan.h"
#include "editor/analysis/DefectLists.h"
#include "editor/analysis/ListAnswers.h"

#include <functional>

// The JSON of the folder commands, shared with `query` so that both print the same bytes
// for the same acts.
namespace dorvant::cli {

// Each answer is made as the acts come, holding only what it prints: the counters for
// analyze, the listed rows for the lists, one record per distinct defect for repeats.
// `feed` hands the acts to the fold (from a folder or a database) and gives 0 or the failure
// exit code; the answer's exit code comes back.
using FoldFeed = std::function<int(ActScanFold& fold)>;
int printAnalysis(DayNumber today, const FoldFeed& feed);
// `feed` hands the entries of the merged list to `list` (or only those that may be listed,
// setting the count of all) and lists what it could not read.
using ListFeed = std::function<int(DefectListCollector& list, std::vector<DamagedAct>& damaged)>;
int printDefectList(DefectListKind kind, DayNumber today, int dueWithin, const ListFeed& feed);
// `feed` hands every entry of the tree to `visit` and lists what it could not read.
using TreeFeed = std::function<int(const std::function<void(const DefectEntry&)>& visit,
                                   std::vector<DamagedAct>& damaged)>;
int printRepeats(const TreeFeed& feed);

// The same for the acts of one folder (its tree for repeats).
int printFolderAnalysis(const QString& folder, DayNumber today);
int printFolderList(const QString& folder, DefectListKind kind, DayNumber today, int dueWithin);
int printFolderRepeats(const QString& folder);

struct Arguments;
// --calendar FILE installed for the working days; 0 or the failure exit code.
int readCalendar(const Arguments& parsed, const QString& command);
// --days N (working days the due list looks ahead) into `days`, which keeps its default
// when the option is missing; 0 or the failure exit code.
int readDueDays(const Arguments& parsed, const QString& command, int& days);

} // namespace dorvant::cli
