#include "editor/analysis/DefectLists.h"

#include "editor/catalogue/DayOffCalendar.h"

namespace dorvant {

bool QualifiesForList(const DefectEntry& entry, DefectListKind kind, DayNumber today, int dueWithin)
{
    switch (kind) {
    case DefectListKind::Expired:
        return entry.EliminationDate == 0 && today > entry.Deadline;
    case DefectListKind::Late:
        return entry.EliminationDate != 0 && entry.Deadline < entry.EliminationDate;
    case DefectListKind::DueSoon:
        return entry.EliminationDate == 0 && entry.Deadline >= today &&
               entry.Deadline <= AddWorkingDays(DayOffCalendar::current(), today, dueWithin);
    }
    return false;
}

DefectListTable BuildDefectList(const EntryList& entries, DefectListKind kind, DayNumber today,
                                int dueWithin)
{
    DefectListTable table;
    table.entries = static_cast<int>(entries.size());
    QByteArray previous;
    for (int k = 0; k < table.entries; ++k) {
        const DefectEntry& e = entries[static_cast<std::size_t>(k)];
        if (!QualifiesForList(e, kind, today, dueWithin)) {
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
        row.station = e.Station.text();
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
