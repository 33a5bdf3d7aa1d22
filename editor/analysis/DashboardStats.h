#pragma once

#include "common/text/Dates.h"
#include "editor/analysis/ActScan.h"
#include "editor/storage/DefectEntry.h"

#include <QByteArray>
#include <QHash>

#include <array>
#include <functional>
#include <map>
#include <vector>

namespace dorvant {

struct DashboardMonth
{
    int year = 0;
    int month = 0; // 1..12
    int found = 0;
    int eliminated = 0;
    int overdueAtEnd = 0; // at the month's last day, or today in today's month
};

struct DashboardPerson
{
    QByteArray name; // the responsible text as the analysis report shows it (Windows-1251)
    int inTime = 0;
    int late = 0;
    int notEliminated = 0; // not eliminated and not overdue
    int overdue = 0;
    int total() const { return inTime + late + notEliminated + overdue; }
};

struct DashboardPlace
{
    QByteArray station;
    QByteArray place;
    int defects = 0; // repeated defects at this place
    int repeats = 0; // their entries
};

// Overdue entries by days past the deadline: 1-3, 4-7, 8-30, 31-90, 91 and more.
constexpr int OverdueAgeBands = 5;
using OverdueAges = std::array<int, OverdueAgeBands>;
int OverdueAgeBand(int daysPast);

constexpr int DashboardPlaceCount = 10;

struct DashboardStats
{
    DayNumber today = 0;
    std::vector<DashboardMonth> months;         // oldest first, up to today's month
    std::vector<DashboardPerson> responsible;   // most entries first, then by name
    std::vector<DashboardPlace> repeatedPlaces; // at most DashboardPlaceCount
    OverdueAges overdueAges{};
    int entries = 0;
};

// All months from the first with a finding or an elimination.
constexpr int AllMonths = 0;

// A text as a hash key hashed by the standard library: Qt's byte-array hash is the larger
// part of counting an entry where Qt is built without AES instructions.
struct FastKey
{
    QByteArray bytes;
    bool operator==(const FastKey& other) const { return bytes == other.bytes; }
};
size_t qHash(const FastKey& key, size_t seed = 0);

// Counts the dashboard entry by entry: what it keeps grows with the months, the people and
// the distinct defects, never with the entries.
class DashboardCounter
{
public:
    explicit DashboardCounter(DayNumber today);
    // An entry of an act inspected on `inspection`, in the repeat search's order.
    void add(const DefectEntry& entry, DayNumber inspection);
    // `months`: how many calendar months up to today's, or AllMonths.
    DashboardStats result(int months) const;

private:
    struct MonthCounts
    {
        int found = 0;
        int eliminated = 0;
        int overdueDelta = 0; // overdue at the end changes by this from the month before
    };
    struct RepeatCount
    {
        int count = 0;
        QByteArray station;
        QByteArray place;
    };

    DayNumber m_today;
    int m_todayMonth;
    std::map<int, MonthCounts> m_byMonth; // by year * 12 + month - 1
    std::vector<DashboardPerson> m_people;
    QHash<FastKey, std::size_t> m_personOf;
    QHash<FastKey, RepeatCount> m_defects; // keyed as the repeat search compares
    OverdueAges m_ages{};
    int m_entries = 0;
    QByteArray m_buffer;
};

// The stats of a list already read, each entry against its act's date in `actDates` (the
// documents chart the entries their tables list). `months` as DashboardCounter::result.
DashboardStats DashboardOfList(EntryView entries, const std::vector<DayNumber>& actDates,
                               DayNumber today, int months = 12);

struct DashboardScan
{
    int acts = 0; // act files found
    std::vector<DamagedAct> damaged;
    bool stopped = false; // the progress asked to stop: the counter holds a part
};

// Every act under `folder` into `counter`, in the repeat search's order (archived acts
// included), one act at a time. `progress` gets files read of files found and returns
// whether to go on.
DashboardScan CountDashboard(const QString& folder, DashboardCounter& counter,
                             const std::function<bool(int read, int found)>& progress = {});

} // namespace dorvant
