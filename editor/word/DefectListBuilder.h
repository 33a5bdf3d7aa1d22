#pragma once

#include "editor/analysis/DefectLists.h"
#include "editor/word/DocumentProgress.h"
#include "editor/word/WordToolkit.h"

#include <QDate>

namespace dorvant {

class PhraseTable;

// The deadline column of both lists: the date, or "срок не указан" for an entry without one
// (Windows-1251).
QByteArray ListDeadlineText(const DefectEntry& entry);
// The same appended to `out`, for writers that reuse one buffer.
void AppendListDeadlineText(QByteArray& out, const DefectEntry& entry);

// The list of defects past their deadline (kind 1), eliminated late (kind 2) or coming due
// (kind 3) as a document: title with today's date, a ruled table of five columns, a bold row per
// station group. The caller builds nothing when the table lists nothing. Shown unsaved
// when `show` is set, left hidden for saving otherwise. `chart`, when given, stands under
// the table. False when a step failed; app.lastError says why.
bool WriteDefectList(WordApp& app, const DefectListTable& table, EntryView entries,
                     const PhraseTable& phrases, DefectListKind kind, const QDate& today,
                     DocumentProgress& progress, bool show = true, PicturePtr chart = {});

} // namespace dorvant
