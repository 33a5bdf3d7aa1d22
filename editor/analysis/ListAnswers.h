#pragma once

#include "editor/analysis/ActScan.h"
#include "editor/analysis/DefectLists.h"

#include <functional>
#include <optional>
#include <vector>

namespace dorvant {

class JsonStream;
struct EntryCountsResult;
struct DashboardStats;

// The JSON of the folder commands, shared by dorvant-cli's folder commands, `query` and the
// web service, so that all print the same bytes for the same acts. Each answer is made as
// the acts come, holding only what it prints. A feed hands the acts over (from a folder or a
// database) and returns false when it failed; nothing is written then.

// The six counters as the JSON of mark and analyze carries them.
void WriteEntryCounts(JsonStream& json, const EntryCountsResult& counts);

// The dashboard's numbers as `stats --json` prints them.
void WriteDashboardJson(JsonStream& json, const DashboardStats& stats);

using AnalysisFeed = std::function<bool(ActScanFold& fold)>;
bool AnswerAnalysis(DayNumber today, const AnalysisFeed& feed, JsonStream& json);

// `feed` hands the entries of the merged list to `list` (or only those that may be listed,
// setting the count of all) and lists what it could not read.
using ListFeed = std::function<bool(DefectListCollector& list, std::vector<DamagedAct>& damaged)>;
// A list's rows as its JSON and its page show them, texts in Windows-1251: a group row names
// the station of the entry rows below it (its other fields stay unset).
struct DefectListRowTexts
{
    bool group = false;
    QByteArrayView station; // group rows only
    int number = 0;
    std::optional<int> days;
    QByteArrayView deadline;
    QByteArrayView defect;
    QByteArrayView responsible;
};
class PhraseTable;
void VisitDefectListRows(const DefectListCollector& list, const PhraseTable& phrases,
                         const std::function<void(const DefectListRowTexts&)>& visit);
bool AnswerDefectList(DefectListKind kind, DayNumber today, int dueWithin, const ListFeed& feed,
                      JsonStream& json, std::vector<DamagedAct>& damaged);

// `feed` hands every entry of the tree to `visit` and lists what it could not read.
using TreeFeed = std::function<bool(const std::function<void(const DefectEntry&)>& visit,
                                    std::vector<DamagedAct>& damaged)>;
bool AnswerRepeats(const TreeFeed& feed, JsonStream& json, std::vector<DamagedAct>& damaged);
// The same with a tag for each entry; `rowTags` gets the tag of each row in the answer's order.
using TaggedTreeFeed =
    std::function<bool(const std::function<void(const DefectEntry&, qint64 tag)>& visit,
                       std::vector<DamagedAct>& damaged)>;
bool AnswerRepeats(const TaggedTreeFeed& feed, JsonStream& json, std::vector<DamagedAct>& damaged,
                   std::vector<qint64>* rowTags);

} // namespace dorvant
