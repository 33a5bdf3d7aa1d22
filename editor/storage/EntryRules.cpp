#include "editor/storage/EntryRules.h"

#include "common/text/Cp1251.h"
#include "editor/catalogue/PhraseTable.h"

#include <array>

namespace dorvant {

EntryStatus ClassifyEntry(const DefectEntry& entry, DayNumber inspection, DayNumber today)
{
    if (entry.EliminationDate == 0) {
        // A deadline of 0 lies before every real day, so such an entry is always overdue.
        return today > entry.Deadline ? EntryStatus::Overdue : EntryStatus::NotDone;
    }
    const DayNumber limit = entry.Deadline != 0 ? entry.Deadline : inspection + 1;
    return entry.EliminationDate <= limit ? EntryStatus::DoneInTime : EntryStatus::DoneLate;
}

EntryCountsResult EntryCounts(const EntryList& list, DayNumber inspection, DayNumber today)
{
    EntryCountsResult counts;
    counts.total = static_cast<int>(list.size());
    for (const DefectEntry& entry : list) {
        switch (ClassifyEntry(entry, inspection, today)) {
        case EntryStatus::DoneInTime:
            ++counts.inTime;
            break;
        case EntryStatus::DoneLate:
            ++counts.late;
            break;
        case EntryStatus::Overdue:
            ++counts.overdue;
            break;
        case EntryStatus::NotDone:
            break;
        }
    }
    counts.done = counts.inTime + counts.late;
    counts.notDone = counts.total - counts.done;
    return counts;
}

QByteArray ResponsiblePost(int index)
{
    static const std::array<QByteArray, ResponsiblePostCount> posts{cp("ПДБ"), cp("ПД"), cp("ПЧУ"),
                                                                    cp("ПЧЗ"), cp("ПЧ")};
    if (index < 0 || index >= ResponsiblePostCount) {
        return {};
    }
    return posts[static_cast<size_t>(index)];
}

QByteArray DefectText(const DefectEntry& entry, const PhraseTable& phrases)
{
    QByteArray text = entry.Place.text() + " - ";
    if (entry.PhraseCode == 0) {
        text += entry.FreeText.text();
    } else if (usesFreeText(entry.PhraseCode)) {
        text += phrases.phrase(entry.PhraseCode) + entry.FreeText.text();
    } else {
        text += phrases.phrase(entry.PhraseCode);
    }
    return text;
}

QByteArray DeadlineText(const DefectEntry& entry, DayNumber inspection)
{
    if (entry.Deadline == inspection) {
        return cp("немедленно");
    }
    return shortDateBytes(entry.Deadline);
}

QByteArray ResponsibleLabel(const DefectEntry& entry)
{
    if (usesResponsibleText(entry.ResponsibleIndex)) {
        return entry.ResponsibleText.text();
    }
    QByteArray label = ResponsiblePost(entry.ResponsibleIndex);
    if (entry.ResponsibleIndex == 1) {
        // The section's foreman is shown with the section's number.
        label += '-' + entry.SectionNo.text();
    }
    return label;
}

QByteArray EliminationText(const DefectEntry& entry)
{
    if (entry.EliminationDate == 0) {
        return {};
    }
    return shortDateBytes(entry.EliminationDate);
}

} // namespace dorvant
