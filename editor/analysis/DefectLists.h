#pragma once

#include "common/text/Dates.h"
#include "editor/storage/CompactEntryList.h"
#include "editor/storage/DefectEntry.h"
#include "editor/storage/EntryView.h"

#include <QByteArray>

#include <deque>
#include <functional>
#include <optional>
#include <vector>

namespace dorvant {

enum class DefectListKind
{
    Expired = 1, // not eliminated, deadline passed
    Late = 2,    // eliminated after the deadline
    DueSoon = 3, // not eliminated, due today or within the next few working days
};

// How many working days ahead the list of defects coming due looks.
constexpr int DueSoonWorkingDays = 3;

struct DefectListRow
{
    // A group row names the station of the entries below it; the other fields stay unset.
    bool group = false;
    QByteArray station; // group rows only
    int number = 0;     // the running number, from 1
    int entry = -1;     // its position in the list
    // Days past the deadline (working days left for kind 3); none when the entry has no
    // deadline.
    std::optional<int> days;
};

struct DefectListTable
{
    int entries = 0;                 // N: all entries looked at
    int listed = 0;                  // Q: qualifying entries
    int groups = 0;                  // G: station group rows
    std::vector<DefectListRow> rows; // the table body in order, groups and entries
};

// The rows of a list. Kind 1 lists entries not eliminated with today past the deadline;
// kind 2 entries eliminated after the deadline, a deadline of 0 compared as a date like any
// other; kind 3 entries not eliminated and due from today up to `dueWithin` working days
// ahead (of the installed calendar). A group row comes whenever a qualifying entry's station
// differs from the previous qualifying one (starting from the empty station), then the entry
// itself.
DefectListTable BuildDefectList(EntryView entries, DefectListKind kind, DayNumber today,
                                int dueWithin = DueSoonWorkingDays);

// The same list built entry by entry, for lists never held whole. With `keepListed` it keeps
// a compact copy of each listed entry and its days instead of the rows, and visitRows makes
// the rows again from them; otherwise the table holds the rows.
class DefectListCollector
{
public:
    DefectListCollector(DefectListKind kind, DayNumber today, int dueWithin = DueSoonWorkingDays,
                        bool keepListed = true);
    // The next entry of the list.
    void add(const DefectEntry& entry);
    // The list was emptied: start again.
    void clear();
    // The counts; the rows too unless the listed entries are kept.
    const DefectListTable& table() const { return m_table; }
    DefectListTable& table() { return m_table; }
    // The last day a due-soon entry may be due.
    DayNumber dueLimit() const { return m_dueLimit; }
    // The listed entries in row order: the entry of row number n is listed().at(n - 1).
    const CompactEntryList& listed() const { return m_listed; }
    // Every row in order, with its entry for an entry row when the entries are kept (row.entry
    // is then -1).
    void visitRows(
        const std::function<void(const DefectListRow& row, const DefectEntry* entry)>& visit) const;

private:
    DefectListKind m_kind;
    DayNumber m_today;
    DayNumber m_dueLimit;
    bool m_keep;
    DefectListTable m_table;
    CompactEntryList m_listed;
    std::deque<std::optional<int>> m_days; // of each listed entry, when kept
    QByteArray m_previous;
};

} // namespace dorvant
