#pragma once

#include "editor/analysis/ActScan.h"
#include "editor/analysis/DefectLists.h"
#include "editor/analysis/RepeatSearch.h"
#include "editor/analysis/ResponsibleSummary.h"

namespace dorvant {
class JsonStream;
class PhraseTable;
} // namespace dorvant

// The JSON of the folder commands, shared with `query` so that both print the same bytes
// for the same acts.
namespace dorvant::cli {

void writeAnalyzeJson(JsonStream& json, const ScanResult& scan,
                      const std::vector<SummaryRow>& responsible);
void writeDefectListJson(JsonStream& json, DefectListKind kind, const DefectListTable& table,
                         const EntryList& entries, const PhraseTable& phrases);
void writeRepeatsJson(JsonStream& json, const RepeatSearchResult& repeats, const EntryList& entries,
                      const PhraseTable& phrases);

struct Arguments;
// --calendar FILE installed for the working days; 0 or the failure exit code.
int readCalendar(const Arguments& parsed, const QString& command);

} // namespace dorvant::cli
