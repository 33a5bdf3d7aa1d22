#include "editor/analysis/DefectLists.h"

#include "editor/catalogue/DayOffCalendar.h"

namespace dorvant {

namespace {

// `dueLimit`: the last day a kind 3 entry may be due, worked out once per list.
bool qualifies(const DefectEntry& entry, DefectListKind kind, DayNumber today, DayNumber dueLimit)
{
    switch (kind) {
    case DefectListKind::Expired:
        return entry.EliminationDate == 0 && today > entry.Deadline;
    case DefectListKind::Late:
        return entry.EliminationDate != 0 && entry.Deadline < entry.EliminationDate;
    case DefectListKind::DueSoon:
        return entry.EliminationDate == 0 && entry.Deadline >= today && entry.Deadline <= dueLimit;
    }
    return false;
}

} // namespace

DefectListTable BuildDefectList(const EntryList& entries, DefectListKind kind, DayNumber today,
                                int dueWithin)
{
    DefectListTable table;
    table.entries = static_cast<int>(entries.size());
    const DayNumber dueLimit = kind == DefectListKind::DueSoon
                                   ? AddWorkingDays(DayOffCalendar::current(), today, dueWithin)
                                   : 0;
    QByteArray previous;
    for (int k = 0; k < table.entries; ++k) {
        const DefectEntry& e = entries[static_cast<std::size_t>(k)];
        if (!qualifies(e, kind, today, dueLimit)) {
            continue;
        }
        if (e.Station.text() != previous) {
            previous = e.Station.text();
            DefectListRow group;
            group.group = true;
            group.station = previous;
            table.rows.push_back(std::move(group));
            ++table.groups;
        }
        DefectListRow row;
        row.number = ++table.listed;
        row.entry = k;
        if (kind == DefectListKind::DueSoon) {
            row.days = WorkingDaysBetween(DayOffCalendar::current(), today, e.Deadline);
        } else if (e.Deadline != 0) {
            const DayNumber until = kind == DefectListKind::Expired ? today : e.EliminationDate;
            row.days = static_cast<int>(until - e.Deadline);
        }
        table.rows.push_back(std::move(row));
    }
    return table;
}

} // namespace dorvant
