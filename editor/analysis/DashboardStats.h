#pragma once

#include "common/text/Dates.h"
#include "editor/analysis/ActScan.h"
#include "editor/storage/DefectEntry.h"

#include <QByteArray>
#include <QHash>
#include <QString>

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

// All months from the month of the oldest act's inspection date.
constexpr int AllMonths = 0;
// Every entry counted, whatever its act's date: the documents chart the entries of their
// tables.
constexpr int EveryEntry = -1;

struct DashboardStats
{
    DayNumber today = 0;
    // What was asked: a number of months up to today's, AllMonths or EveryEntry.
    int period = 12;
    std::vector<DashboardMonth> months;         // oldest first, up to today's month
    std::vector<DashboardPerson> responsible;   // most entries first, then by name
    std::vector<DashboardPlace> repeatedPlaces; // at most DashboardPlaceCount
    OverdueAges overdueAges{};
    int entries = 0; // counted in the period
};

// "за 12 месяцев: апрель 2023 – март 2024" (empty for EveryEntry): what every chart's title
// says.
QString DashboardPeriodText(const DashboardStats& stats);

// A text as a hash key hashed by the standard library: Qt's byte-array hash is the larger
// part of counting an entry where Qt is built without AES instructions.
struct FastKey
{
    QByteArray bytes;
    bool operator==(const FastKey& other) const { return bytes == other.bytes; }
};
size_t qHash(const FastKey& key, size_t seed = 0);

// Counts the dashboard entry by entry, every number under the month of its act's
// inspection, so that any period is cut from one reading: what it keeps grows with the
// months, the people and the distinct defects, never with the entries.
class DashboardCounter
{
public:
    explicit DashboardCounter(DayNumber today);
    // An act inspected on `inspection`, also one without entries: all time begins with the
    // oldest.
    void addAct(DayNumber inspection);
    // An entry of an act inspected on `inspection`, in the repeat search's order.
    void add(const DefectEntry& entry, DayNumber inspection);
    // The entries of acts inspected in the last `months` calendar months up to today's (the
    // whole of today's month), in all months (AllMonths), or every entry (EveryEntry).
    DashboardStats result(int months) const;

private:
    struct DefectCount
    {
        int defect;
        int count;
    };
    // What the entries of acts inspected in one month add up to.
    struct InspectionMonth
    {
        int entries = 0;
        std::vector<std::array<int, 4>> people; // by person: in time, late, not yet, overdue
        OverdueAges ages{};
        std::map<int, int> eliminated;   // by the month of elimination
        std::map<int, int> overdueDelta; // overdue at a month's end changes by this
        // Entries by defect, open addressing (defect -1: free): one month's table is small
        // and its act's entries find it in the cache.
        std::vector<DefectCount> defects;
        std::size_t defectsUsed = 0;
        void addDefect(int defect);
    };
    // The distinct defects, keyed as the repeat search compares, in a table of our own (open
    // addressing over dense records, the keys side by side in one buffer): a hash node and a
    // key each cost more time and memory than the defect itself.
    struct Defect
    {
        std::size_t keyAt; // in m_keys
        quint32 hash;
        int keySize;
        int place; // in m_places
    };

    InspectionMonth& monthOfInspection(DayNumber inspection);
    int defectOf(const DefectEntry& entry);
    void growDefects();

    DayNumber m_today;
    int m_todayMonth;
    int m_oldestMonth;
    std::map<int, InspectionMonth> m_byInspection; // by year * 12 + month - 1
    DayNumber m_lastInspection = -1;
    int m_lastMonth = 0;
    InspectionMonth* m_last = nullptr;
    std::vector<QByteArray> m_people;
    QHash<FastKey, std::size_t> m_personOf;
    std::vector<qint32> m_slots; // an index into m_defects, -1 free
    std::vector<Defect> m_defects;
    std::vector<char> m_keys;
    std::vector<std::pair<QByteArray, QByteArray>> m_places; // station, place
    QHash<FastKey, int> m_placeOf;
    QByteArray m_buffer;
};

// The stats of a list already read, each entry against its act's date in `actDates` (the
// documents chart every entry their tables list). `months` as DashboardCounter::result.
DashboardStats DashboardOfList(EntryView entries, const std::vector<DayNumber>& actDates,
                               DayNumber today, int months = EveryEntry);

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
