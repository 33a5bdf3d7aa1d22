#include "editor/analysis/DashboardStats.h"

#include "common/text/Cp1251.h"
#include "editor/analysis/ResponsibleSummary.h"
#include "editor/storage/ActFile.h"
#include "editor/storage/EntryRules.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace dorvant {

namespace {

int monthIndex(const QDate& date)
{
    return date.year() * 12 + date.month() - 1;
}

// The first day of every month from 1900 to 2199: a day's month by a binary search instead
// of a calendar conversion, which costs more for every date of every entry.
constexpr int kFirstTableYear = 1900;
const std::vector<DayNumber>& monthStarts()
{
    static const std::vector<DayNumber> starts = [] {
        std::vector<DayNumber> out;
        for (int year = kFirstTableYear; year < 2200; ++year) {
            for (int month = 1; month <= 12; ++month) {
                out.push_back(dayNumber(QDate(year, month, 1)));
            }
        }
        return out;
    }();
    return starts;
}

int monthOf(DayNumber day)
{
    const std::vector<DayNumber>& starts = monthStarts();
    if (day < starts.front() || day >= starts.back()) {
        return monthIndex(dateOf(day));
    }
    const auto after = std::upper_bound(starts.begin(), starts.end(), day);
    return kFirstTableYear * 12 + static_cast<int>(after - starts.begin()) - 1;
}

// The texts SameDefect compares, each after its length so that no two keys run together;
// written in place, as appending byte by byte costs more than the hash itself.
void writeDefectKey(QByteArray& key, const DefectEntry& e)
{
    const QByteArray& last = e.PhraseCode == 0 ? e.FreeText.text() : e.SectionNo.text();
    const QByteArray* parts[] = {&e.Place.text(), &e.Station.text(), &last};
    qsizetype size = 1;
    for (const QByteArray* part : parts) {
        size += 2 + part->size();
    }
    key.resize(size);
    char* out = key.data();
    for (const QByteArray* part : parts) {
        *out++ = char(part->size() & 0xff);
        *out++ = char(part->size() >> 8);
        std::memcpy(out, part->constData(), static_cast<std::size_t>(part->size()));
        out += part->size();
    }
    *out = char(e.PhraseCode);
}

bool byCodePoints(const QByteArray& a, const QByteArray& b)
{
    return fromCp1251(a) < fromCp1251(b);
}

} // namespace

size_t qHash(const FastKey& key, size_t seed)
{
    return std::hash<std::string_view>{}(std::string_view(
               key.bytes.constData(), static_cast<std::size_t>(key.bytes.size()))) ^
           seed;
}

int OverdueAgeBand(int daysPast)
{
    if (daysPast <= 3) {
        return 0;
    }
    if (daysPast <= 7) {
        return 1;
    }
    if (daysPast <= 30) {
        return 2;
    }
    return daysPast <= 90 ? 3 : 4;
}

DashboardCounter::DashboardCounter(DayNumber today) : m_today(today), m_todayMonth(monthOf(today))
{
}

void DashboardCounter::add(const DefectEntry& entry, DayNumber inspection)
{
    ++m_entries;
    if (inspection > 0) {
        ++m_byMonth[monthOf(inspection)].found;
    }
    const DayNumber eliminated = entry.EliminationDate;
    if (eliminated > 0) {
        ++m_byMonth[monthOf(eliminated)].eliminated;
    }
    // Overdue at a month's end L when I <= L, D < L and E is none or after L: the month-ends
    // from the first on or after max(I, D + 1) to the last before E form one run.
    const DayNumber from = std::max(inspection, entry.Deadline + 1);
    if (from <= m_today) {
        const int first = monthOf(from);
        const int last =
            eliminated == 0 || eliminated > m_today ? m_todayMonth : monthOf(eliminated) - 1;
        if (first <= last) {
            ++m_byMonth[first].overdueDelta;
            --m_byMonth[last + 1].overdueDelta;
        }
    }

    const EntryStatus status = ClassifyEntry(entry, inspection, m_today);
    // One buffer for every entry's texts: a copy is kept only for a new person or defect.
    m_buffer.resize(0);
    AppendResponsibleLabel(m_buffer, entry);
    m_buffer.truncate(SummaryNameCapacity);
    auto found = m_personOf.constFind(FastKey{m_buffer});
    if (found == m_personOf.constEnd()) {
        const QByteArray name(m_buffer.constData(), m_buffer.size());
        found = m_personOf.insert(FastKey{name}, m_people.size());
        m_people.push_back(DashboardPerson{name});
    }
    DashboardPerson& person = m_people[*found];
    switch (status) {
    case EntryStatus::DoneInTime:
        ++person.inTime;
        break;
    case EntryStatus::DoneLate:
        ++person.late;
        break;
    case EntryStatus::NotDone:
        ++person.notEliminated;
        break;
    case EntryStatus::Overdue:
        ++person.overdue;
        ++m_ages[static_cast<std::size_t>(OverdueAgeBand(m_today - entry.Deadline))];
        break;
    }

    writeDefectKey(m_buffer, entry);
    auto repeat = m_defects.find(FastKey{m_buffer});
    if (repeat == m_defects.end()) {
        repeat = m_defects.insert(FastKey{QByteArray(m_buffer.constData(), m_buffer.size())},
                                  RepeatCount{0, entry.Station.text(), entry.Place.text()});
    }
    ++repeat->count;
}

DashboardStats DashboardCounter::result(int months) const
{
    DashboardStats stats;
    stats.today = m_today;
    stats.entries = m_entries;
    stats.overdueAges = m_ages;

    int first = m_todayMonth - std::max(months, 1) + 1;
    if (months == AllMonths) {
        for (const auto& [month, counts] : m_byMonth) {
            if (counts.found > 0 || counts.eliminated > 0) {
                first = std::min(month, m_todayMonth);
                break;
            }
        }
    }
    int overdue = 0;
    auto at = m_byMonth.cbegin();
    for (; at != m_byMonth.cend() && at->first < first; ++at) {
        overdue += at->second.overdueDelta;
    }
    for (int month = first; month <= m_todayMonth; ++month) {
        DashboardMonth row{month / 12, month % 12 + 1};
        if (at != m_byMonth.cend() && at->first == month) {
            row.found = at->second.found;
            row.eliminated = at->second.eliminated;
            overdue += at->second.overdueDelta;
            ++at;
        }
        row.overdueAtEnd = overdue;
        stats.months.push_back(row);
    }

    stats.responsible = m_people;
    std::sort(stats.responsible.begin(), stats.responsible.end(),
              [](const DashboardPerson& a, const DashboardPerson& b) {
                  if (a.total() != b.total()) {
                      return a.total() > b.total();
                  }
                  return byCodePoints(a.name, b.name);
              });

    std::map<std::pair<QByteArray, QByteArray>, DashboardPlace> places;
    for (const RepeatCount& repeat : m_defects) {
        if (repeat.count < 2) {
            continue;
        }
        DashboardPlace& place = places[{repeat.station, repeat.place}];
        place.station = repeat.station;
        place.place = repeat.place;
        ++place.defects;
        place.repeats += repeat.count;
    }
    for (auto& [key, place] : places) {
        stats.repeatedPlaces.push_back(std::move(place));
    }
    std::sort(stats.repeatedPlaces.begin(), stats.repeatedPlaces.end(),
              [](const DashboardPlace& a, const DashboardPlace& b) {
                  if (a.repeats != b.repeats) {
                      return a.repeats > b.repeats;
                  }
                  if (a.station != b.station) {
                      return byCodePoints(a.station, b.station);
                  }
                  return byCodePoints(a.place, b.place);
              });
    if (stats.repeatedPlaces.size() > DashboardPlaceCount) {
        stats.repeatedPlaces.resize(DashboardPlaceCount);
    }
    return stats;
}

DashboardStats DashboardOfList(EntryView entries, const std::vector<DayNumber>& actDates,
                               DayNumber today, int months)
{
    DashboardCounter counter(today);
    DefectEntry scratch;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        counter.add(entries.read(i, scratch), i < actDates.size() ? actDates[i] : 0);
    }
    return counter.result(months);
}

DashboardScan CountDashboard(const QString& folder, DashboardCounter& counter,
                             const std::function<bool(int read, int found)>& progress)
{
    DashboardScan scan;
    const std::vector<ListedFile> files = ListActTree(folder);
    scan.acts = static_cast<int>(files.size());
    for (int i = 0; i < scan.acts; ++i) {
        const ListedFile& file = files[static_cast<std::size_t>(i)];
        ActContent act;
        QString error;
        if (LoadActFile(file.native, file.path, act, error) == ActLoadResult::Loaded) {
            DayNumber inspection = 0;
            tryParseShortDate(fromCp1251(act.header.InspectionDate), inspection);
            for (const DefectEntry& entry : act.entries) {
                counter.add(entry, inspection);
            }
        } else {
            scan.damaged.push_back({file.path, error});
        }
        if (progress && !progress(i + 1, scan.acts)) {
            scan.stopped = true;
            break;
        }
    }
    return scan;
}

} // namespace dorvant
