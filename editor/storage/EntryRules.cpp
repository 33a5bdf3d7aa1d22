/*
 * Classifies entries by their dates, counts them by status, and turns their fields into the
 * Windows-1251 texts shown for them. The Append functions add to a buffer the caller already has;
 * the functions that return a QByteArray wrap them for a single text.
 */
#include "editor/storage/EntryRules.h"

#include "common/text/Cp1251.h"
#include "editor/catalogue/PhraseTable.h"

#include <array>

namespace dorvant {

// A deadline day itself still counts: with deadline 45010 an open entry is NotDone on 45010 and
// Overdue on 45011.
EntryStatus ClassifyEntry(const DefectEntry& entry, DayNumber inspection, DayNumber today)
{
    if (entry.EliminationDate == 0) {
        // A deadline of 0 lies before every real day, so such an entry is always overdue.
        return today > entry.Deadline ? EntryStatus::Overdue : EntryStatus::NotDone;
    }
    // Without a deadline the day after the inspection is the limit: for inspection 45000,
    // elimination on 45001 is in time and on 45002 late.
    const DayNumber limit = entry.Deadline != 0 ? entry.Deadline : inspection + 1;
    return entry.EliminationDate <= limit ? EntryStatus::DoneInTime : EntryStatus::DoneLate;
}

// Overdue entries also count as notDone, while the done cases return before that line. One entry
// of each status gives total 4, done 2, notDone 2 and overdue 1.
void EntryCountsResult::add(EntryStatus status)
{
    ++total;
    switch (status) {
    case EntryStatus::DoneInTime:
        ++inTime;
        ++done;
        return;
    case EntryStatus::DoneLate:
        ++late;
        ++done;
        return;
    case EntryStatus::Overdue:
        ++overdue;
        break;
    case EntryStatus::NotDone:
        break;
    }
    ++notDone;
}

EntryCountsResult EntryCounts(EntryView list, DayNumber inspection, DayNumber today)
{
    EntryCountsResult counts;
    list.forEach(
        [&](const DefectEntry& entry) { counts.add(ClassifyEntry(entry, inspection, today)); });
    return counts;
}

namespace {

const std::array<QByteArray, ResponsiblePostCount>& responsiblePosts()
{
    // Converted once, at the first call. The order is that of ResponsibleIndex, and
    // usesResponsibleText relies on the posts ending at index 4.
    static const std::array<QByteArray, ResponsiblePostCount> posts{cp("ПДБ"), cp("ПД"), cp("ПЧУ"),
                                                                    cp("ПЧЗ"), cp("ПЧ")};
    return posts;
}

} // namespace

QByteArray ResponsiblePost(int index)
{
    if (index < 0 || index >= ResponsiblePostCount) {
        return {};
    }
    return responsiblePosts()[static_cast<size_t>(index)];
}

// Code 0 gives the free text alone, codes 82 to 93 the phrase and then the free text with nothing
// put between them, and other codes the phrase alone.
void AppendDefectText(QByteArray& out, const DefectEntry& entry, const PhraseTable& phrases)
{
    out += entry.Place.text();
    out += " - ";
    if (entry.PhraseCode == 0) {
        out += entry.FreeText.text();
    } else if (usesFreeText(entry.PhraseCode)) {
        out += phrases.phrase(entry.PhraseCode);
        out += entry.FreeText.text();
    } else {
        out += phrases.phrase(entry.PhraseCode);
    }
}

void AppendDeadlineText(QByteArray& out, const DefectEntry& entry, DayNumber inspection)
{
    // Only a deadline on the inspection day reads as immediate; an entry made due on a later day
    // shows that date.
    if (entry.Deadline == inspection) {
        static const QByteArray immediately = cp("немедленно");
        out += immediately;
        return;
    }
    appendShortDate(out, entry.Deadline);
}

void AppendResponsibleLabel(QByteArray& out, const DefectEntry& entry)
{
    if (usesResponsibleText(entry.ResponsibleIndex)) {
        out += entry.ResponsibleText.text();
        return;
    }
    if (entry.ResponsibleIndex < ResponsiblePostCount) {
        out += responsiblePosts()[entry.ResponsibleIndex];
    }
    // Index 1 is "ПД" in the table, so section 3 gives "ПД-3".
    if (entry.ResponsibleIndex == 1) {
        // The section's foreman is shown with the section's number.
        out += '-';
        out += entry.SectionNo.text();
    }
}

void AppendEliminationText(QByteArray& out, const DefectEntry& entry)
{
    // An entry not yet eliminated adds nothing, which leaves its cell empty.
    if (entry.EliminationDate != 0) {
        appendShortDate(out, entry.EliminationDate);
    }
}

QByteArray DefectText(const DefectEntry& entry, const PhraseTable& phrases)
{
    QByteArray text;
    AppendDefectText(text, entry, phrases);
    return text;
}

QByteArray DeadlineText(const DefectEntry& entry, DayNumber inspection)
{
    QByteArray text;
    AppendDeadlineText(text, entry, inspection);
    return text;
}

QByteArray ResponsibleLabel(const DefectEntry& entry)
{
    QByteArray text;
    AppendResponsibleLabel(text, entry);
    return text;
}

QByteArray EliminationText(const DefectEntry& entry)
{
    QByteArray text;
    AppendEliminationText(text, entry);
    return text;
}

} // namespace dorvant
