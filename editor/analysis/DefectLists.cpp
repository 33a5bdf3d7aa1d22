/*
 * Picks the entries of one kind (expired, eliminated late, or due soon) out of a stream of entries
 * and lays them out as numbered rows under station headings. DefectListCollector::add tests and
 * counts each entry as it comes. It then stores either finished rows in the table or, with
 * keepListed, the entry and its days, from which visitRows makes the rows again. Order matters,
 * since a heading depends on the station listed just before.
 */
#include "editor/analysis/DefectLists.h"

#include "editor/catalogue/DayOffCalendar.h"

namespace dorvant {

namespace {

// `dueLimit`: the last day a kind 3 entry may be due, worked out once per list.
bool qualifies(const DefectEntry& entry, DefectListKind kind, DayNumber today, DayNumber dueLimit)
{
    // An entry due today is not yet expired but due soon; one eliminated on its deadline is not
    // late.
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

DefectListCollector::DefectListCollector(DefectListKind kind, DayNumber today, int dueWithin,
                                         bool keepListed)
    : m_kind(kind), m_today(today),
      m_dueLimit(kind == DefectListKind::DueSoon
                     ? AddWorkingDays(DayOffCalendar::current(), today, dueWithin)
                     : 0),
      m_keep(keepListed)
{
}

void DefectListCollector::clear()
{
    // Only what was gathered goes; kind, day and due limit stay, so the collector can be filled
    // again.
    m_table = DefectListTable();
    m_listed.clear();
    m_days.clear();
    m_previous.clear();
}

namespace {

// A group row comes before an entry whose station differs from the previous listed one's.
bool startsGroup(const QByteArray& station, QByteArray& previous)
{
    if (station == previous) {
        return false;
    }
    previous = station;
    return true;
}

DefectListRow groupRow(const QByteArray& station)
{
    DefectListRow group;
    group.group = true;
    group.station = station;
    return group;
}

} // namespace

void DefectListCollector::add(const DefectEntry& e)
{
    // Counted before the test, so row.entry is the position among all entries added, listed or
    // not.
    const int k = m_table.entries++;
    if (!qualifies(e, m_kind, m_today, m_dueLimit)) {
        return;
    }
    // Called for listed entries only, as it changes m_previous.
    const bool group = startsGroup(e.Station.text(), m_previous);
    m_table.groups += group ? 1 : 0;
    DefectListRow row;
    row.number = ++m_table.listed;
    row.entry = k;
    if (m_kind == DefectListKind::DueSoon) {
        row.days = WorkingDaysBetween(DayOffCalendar::current(), m_today, e.Deadline);
    } else if (e.Deadline != 0) {
        const DayNumber until = m_kind == DefectListKind::Expired ? m_today : e.EliminationDate;
        row.days = static_cast<int>(until - e.Deadline);
    }
    if (m_keep) {
        m_listed.push_back(e);
        m_days.push_back(row.days);
        return;
    }
    if (group) {
        // m_previous already holds this entry's station here.
        m_table.rows.push_back(groupRow(m_previous));
    }
    m_table.rows.push_back(std::move(row));
}

void DefectListCollector::visitRows(
    const std::function<void(const DefectListRow& row, const DefectEntry* entry)>& visit) const
{
    if (!m_keep) {
        for (const DefectListRow& row : m_table.rows) {
            visit(row, nullptr);
        }
        return;
    }
    // Starts empty as m_previous does, so headings fall where add() counted them.
    QByteArray previous;
    DefectEntry e; // refilled for each row
    for (std::size_t i = 0; i < m_listed.size(); ++i) {
        m_listed.read(i, e);
        if (startsGroup(e.Station.text(), previous)) {
            visit(groupRow(previous), nullptr);
        }
        DefectListRow row;
        row.number = static_cast<int>(i) + 1;
        row.days = m_days[i];
        visit(row, &e);
    }
}

DefectListTable BuildDefectList(EntryView entries, DefectListKind kind, DayNumber today,
                                int dueWithin)
{
    DefectListCollector collector(kind, today, dueWithin, false);
    entries.forEach([&](const DefectEntry& e) { collector.add(e); });
    return std::move(collector.table());
}

} // namespace dorvant
