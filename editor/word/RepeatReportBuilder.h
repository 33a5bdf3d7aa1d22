#pragma once

#include "editor/analysis/RepeatSearch.h"
#include "editor/word/DocumentProgress.h"
#include "editor/word/WordToolkit.h"

#include <QDate>

namespace dorvant {

class PhraseTable;

// The repeated defects as a document: title with today's date, the header table, then one
// small table per repeated defect, a row per occurrence with its deadline. Shown unsaved
// when `show` is set, left hidden for saving otherwise. False when a step failed;
// app.lastError says why.
bool WriteRepeatReport(WordApp& app, const RepeatSearchResult& repeats, const EntryList& entries,
                       const PhraseTable& phrases, const QDate& today, DocumentProgress& progress,
                       bool show = true);

} // namespace dorvant
