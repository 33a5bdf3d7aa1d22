#pragma once

#include "editor/storage/DefectEntry.h"
#include "editor/storage/EntryView.h"

#include <QByteArray>

namespace dorvant {

class PhraseTable;

// Overdue implies not done.
enum class EntryStatus
{
    DoneInTime,
    DoneLate,
    NotDone,
    Overdue
};

// I = inspection date, T = today, both day numbers.
EntryStatus ClassifyEntry(const DefectEntry& entry, DayNumber inspection, DayNumber today);

struct EntryCountsResult
{
    int total = 0;
    int inTime = 0;
    int late = 0;
    int done = 0;
    int notDone = 0;
    int overdue = 0;
    bool fullyWorkedOut() const { return total > 0 && done == total; }
    // Counts one more entry of this status.
    void add(EntryStatus status);
};

EntryCountsResult EntryCounts(EntryView list, DayNumber inspection, DayNumber today);
inline EntryCountsResult EntryCounts(const EntryList& list, DayNumber inspection, DayNumber today)
{
    return EntryCounts(EntryView(list), inspection, today);
}

// The responsible posts, index 0..4: ПДБ, ПД, ПЧУ, ПЧЗ, ПЧ (Windows-1251).
QByteArray ResponsiblePost(int index);
constexpr int ResponsiblePostCount = 5;

// Display texts (Windows-1251).
QByteArray DefectText(const DefectEntry& entry, const PhraseTable& phrases);
QByteArray DeadlineText(const DefectEntry& entry, DayNumber inspection);
QByteArray ResponsibleLabel(const DefectEntry& entry);
QByteArray EliminationText(const DefectEntry& entry);

// The same texts appended to `out`: writers of long lists reuse one buffer for them.
void AppendDefectText(QByteArray& out, const DefectEntry& entry, const PhraseTable& phrases);
void AppendDeadlineText(QByteArray& out, const DefectEntry& entry, DayNumber inspection);
void AppendResponsibleLabel(QByteArray& out, const DefectEntry& entry);
void AppendEliminationText(QByteArray& out, const DefectEntry& entry);

// Whether ResponsibleLabel is the same for every entry of this responsible index: a post
// named alone, without a text or a section of the entry's.
inline bool responsibleLabelOfIndexAlone(int responsibleIndex)
{
    return !usesResponsibleText(responsibleIndex) && responsibleIndex != 1;
}

} // namespace dorvant
