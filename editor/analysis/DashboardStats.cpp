/*
 * Gathers the numbers of a dashboard: found, eliminated and overdue entries by month, people by
 * status, overdue ages and the places where defects repeat. CountDashboard reads a folder's acts
 * one by one and DashboardOfList walks a list already read; both feed a DashboardCounter. The
 * counter files each entry's numbers under the month of its act's inspection, while people,
 * defects and places get indices shared by all months. Nothing is summed over months until
 * result(), which adds up the months of the asked period, so one reading can answer for several
 * periods. Months travel as single integers, and kNoMonth sorts before them.
 */
#include "editor/analysis/DashboardStats.h"

#include "common/text/Cp1251.h"
#include "editor/analysis/ResponsibleSummary.h"
#include "editor/storage/ActFile.h"
#include "editor/storage/EntryRules.h"

#include <QLocale>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string_view>

namespace dorvant {

namespace {

// The month of entries whose act has no readable inspection date: in no period.
constexpr int kNoMonth = std::numeric_limits<int>::min();

// Months are numbered without gaps, so the next month is one more, also across a year's end: March
// 2024 is 2024 * 12 + 3 - 1 = 24290. result() turns the number back into year and month.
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

// The month of every day of the table's years, by the day: several look-ups per entry.
const std::vector<quint16>& monthOfDay()
{
    static const std::vector<quint16> months = [] {
        const std::vector<DayNumber>& starts = monthStarts();
        std::vector<quint16> out(static_cast<std::size_t>(starts.back() - starts.front()));
        // A month's days end where the next one starts, so the last start, 1 December 2199, only
        // closes November and gets no days of its own.
        for (std::size_t m = 0; m + 1 < starts.size(); ++m) {
            std::fill(out.begin() + (starts[m] - starts.front()),
                      out.begin() + (starts[m + 1] - starts.front()), static_cast<quint16>(m));
        }
        return out;
    }();
    return months;
}

int monthOf(DayNumber day)
{
    const std::vector<DayNumber>& starts = monthStarts();
    // The day table stops before starts.back(), so days from 1 December 2199 on, like those before
    // 1900, take the calendar conversion instead of indexing outside it.
    if (day < starts.front() || day >= starts.back()) {
        return monthIndex(dateOf(day));
    }
    // The table counts months from January 1900; the added 1900 * 12 gives the same numbering as
    // monthIndex. A day in February 1900 gives 22800 + 1 = 22801 either way.
    return kFirstTableYear * 12 + monthOfDay()[static_cast<std::size_t>(day - starts.front())];
}

// The texts SameDefect compares, each after its length so that no two keys run together;
// written in place, as appending byte by byte costs more than the hash itself.
// The key begins with the place and the station, which name the defect's place on the chart.
qsizetype writeDefectKey(QByteArray& key, const DefectEntry& e)
{
    // Without a phrase code the free text tells defects apart, otherwise the section number does.
    // The code itself closes the key, so the two cases cannot be confused.
    const QByteArray& last = e.PhraseCode == 0 ? e.FreeText.text() : e.SectionNo.text();
    const QByteArray* parts[] = {&e.Place.text(), &e.Station.text(), &last};
    // The one byte counted here is the phrase code at the end; each text then adds its bytes and
    // two for its length, low byte first.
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
    // The length of the key's front part: two length bytes each for place and station, plus their
    // texts. defectOf cuts the key there to get the key of the place alone.
    return 4 + e.Place.text().size() + e.Station.text().size();
}

std::size_t hashOf(const char* bytes, std::size_t size)
{
    return std::hash<std::string_view>{}(std::string_view(bytes, size));
}

// Decoded before comparing, because the bytes sort differently: in Windows-1251 ё (0xB8) comes
// before А (0xC0), in Unicode after я.
bool byCodePoints(const QByteArray& a, const QByteArray& b)
{
    return fromCp1251(a) < fromCp1251(b);
}

// 1 месяц, 2 месяца, 5 месяцев, 21 месяц.
QString monthsText(int n)
{
    const int tens = n % 100;
    const int units = n % 10;
    const char* word = "месяцев";
    // The last digit picks the form except where the last two are 11 to 14: 22 gives "22 месяца",
    // but 12 and 112 keep "месяцев".
    if (tens < 11 || tens > 14) {
        if (units == 1) {
            word = "месяц";
        } else if (units >= 2 && units <= 4) {
            word = "месяца";
        }
    }
    return QStringLiteral("%1 %2").arg(n).arg(QString::fromUtf8(word));
}

} // namespace

QString DashboardPeriodText(const DashboardStats& stats)
{
    if (stats.period == EveryEntry || stats.months.empty()) {
        return {};
    }
    static const QLocale russian(QLocale::Russian, QLocale::Russia);
    // The standalone name is the nominative the title needs, "апрель 2023" and not "апреля 2023".
    const auto name = [](const DashboardMonth& m) {
        return QStringLiteral("%1 %2").arg(russian.standaloneMonthName(m.month)).arg(m.year);
    };
    const QString span =
        stats.months.size() == 1
            ? name(stats.months.front())
            : QStringLiteral("%1 – %2").arg(name(stats.months.front()), name(stats.months.back()));
    const QString length = stats.period == AllMonths
                               ? QStringLiteral("всё время")
                               : monthsText(static_cast<int>(stats.months.size()));
    return QStringLiteral("за %1: %2").arg(length, span);
}

// Must agree with operator==: only the bytes and the seed enter the hash, so equal keys hash alike
// whichever buffer holds them.
size_t qHash(const FastKey& key, size_t seed)
{
    return std::hash<std::string_view>{}(std::string_view(
               key.bytes.constData(), static_cast<std::size_t>(key.bytes.size()))) ^
           seed;
}

// Each band includes its upper bound: 7 days give band 1, 8 days band 2, 91 days band 4. The
// result indexes OverdueAges, so it must stay below OverdueAgeBands.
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

DashboardCounter::DashboardCounter(DayNumber today)
    : m_today(today), m_todayMonth(monthOf(today)), m_oldestMonth(kNoMonth)
{
}

// Counts one more entry of `defect` in this month's table by linear probing from its hashed slot.
// Sizes are 256 doubled any number of times, so size - 1 works as a mask.
void DashboardCounter::InspectionMonth::addDefect(int defect)
{
    const auto slotOf = [](int d, std::size_t mask) {
        return (static_cast<std::size_t>(d) * 0x9E3779B97F4A7C15ull >> 17) & mask;
    };
    // Grown before a fifth of the slots would cease to be free, which also covers the empty table
    // of a new month. With 256 slots that happens when 204 are used, as 205 * 5 > 1024. The free
    // slots left are what ends the probing loops.
    if ((defectsUsed + 1) * 5 > defects.size() * 4) {
        std::vector<DefectCount> old(std::max<std::size_t>(256, defects.size() * 2),
                                     DefectCount{-1, 0});
        // After the swap `old` holds the former slots. They must be placed anew, since the mask
        // has changed; their defects are distinct, so looking for a free slot is enough.
        old.swap(defects);
        const std::size_t mask = defects.size() - 1;
        for (const DefectCount& d : old) {
            if (d.defect >= 0) {
                std::size_t slot = slotOf(d.defect, mask);
                while (defects[slot].defect >= 0) {
                    slot = (slot + 1) & mask;
                }
                defects[slot] = d;
            }
        }
    }
    const std::size_t mask = defects.size() - 1;
    std::size_t slot = slotOf(defect, mask);
    while (defects[slot].defect >= 0 && defects[slot].defect != defect) {
        slot = (slot + 1) & mask;
    }
    if (defects[slot].defect < 0) {
        defects[slot].defect = defect;
        ++defectsUsed;
    }
    ++defects[slot].count;
}

// Rebuilds the slots from m_defects with the stored hashes, without touching the keys. Defect
// indices do not change, so the counts kept by month stay valid.
void DashboardCounter::growDefects()
{
    m_slots.assign(std::max<std::size_t>(1024, m_slots.size() * 2), -1);
    const std::size_t mask = m_slots.size() - 1;
    for (std::size_t i = 0; i < m_defects.size(); ++i) {
        std::size_t slot = m_defects[i].hash & mask;
        while (m_slots[slot] >= 0) {
            slot = (slot + 1) & mask;
        }
        m_slots[slot] = static_cast<qint32>(i);
    }
}

// The index of the entry's defect in m_defects, the same for every entry with an equal key. A new
// defect is recorded together with its place, which several defects may share.
int DashboardCounter::defectOf(const DefectEntry& entry)
{
    const qsizetype placeSize = writeDefectKey(m_buffer, entry);
    const auto size = static_cast<std::size_t>(m_buffer.size());
    const auto hash = static_cast<quint32>(hashOf(m_buffer.constData(), size));
    // Done before the slot is worked out, since growing moves the slots. At 1024 slots it happens
    // with 768 defects, as 769 * 4 > 3072.
    if ((m_defects.size() + 1) * 4 > m_slots.size() * 3) {
        growDefects();
    }
    const std::size_t mask = m_slots.size() - 1;
    std::size_t slot = hash & mask;
    for (; m_slots[slot] >= 0; slot = (slot + 1) & mask) {
        const Defect& d = m_defects[static_cast<std::size_t>(m_slots[slot])];
        // The hash is cut to 32 bits and different keys may share it, so only the comparison of
        // the bytes decides; hash and size spare most of those comparisons.
        if (d.hash == hash && static_cast<std::size_t>(d.keySize) == size &&
            std::memcmp(m_keys.data() + d.keyAt, m_buffer.constData(), size) == 0) {
            return m_slots[slot];
        }
    }
    // A new defect; its place is looked up once.
    m_buffer.truncate(placeSize);
    auto place = m_placeOf.constFind(FastKey{m_buffer});
    if (place == m_placeOf.constEnd()) {
        // The key gets bytes of its own, not a share of m_buffer, which would otherwise have to
        // detach at its next write. The index is the size of m_places before the place is appended
        // below.
        place = m_placeOf.insert(FastKey{QByteArray(m_buffer.constData(), placeSize)},
                                 static_cast<int>(m_places.size()));
        m_places.emplace_back(
            QByteArray(entry.Station.text().constData(), entry.Station.text().size()),
            QByteArray(entry.Place.text().constData(), entry.Place.text().size()));
    }
    // The buffer was cut down to the place, so the whole key is written again before it is stored.
    writeDefectKey(m_buffer, entry);
    const int defect = static_cast<int>(m_defects.size());
    // `slot` is the free one where the search ended; nothing since then has changed m_slots.
    m_slots[slot] = defect;
    // Recorded before the key is appended: the present size of m_keys is where the key will begin.
    m_defects.push_back({m_keys.size(), hash, static_cast<int>(size), *place});
    m_keys.insert(m_keys.end(), m_buffer.constData(), m_buffer.constData() + size);
    return defect;
}

DashboardCounter::InspectionMonth& DashboardCounter::monthOfInspection(DayNumber inspection)
{
    // The entries of one act come one after another: one look-up per act.
    if (m_last == nullptr || inspection != m_lastInspection) {
        m_lastInspection = inspection;
        m_lastMonth = inspection > 0 ? monthOf(inspection) : kNoMonth;
        // A std::map does not move its elements when others are inserted, so the pointer stays
        // good while later months are added.
        m_last = &m_byInspection[m_lastMonth];
    }
    return *m_last;
}

void DashboardCounter::addAct(DayNumber inspection)
{
    if (inspection > 0) {
        const int month = monthOf(inspection);
        // kNoMonth is the smallest int, so a plain minimum would never let go of it.
        m_oldestMonth = m_oldestMonth == kNoMonth ? month : std::min(m_oldestMonth, month);
    }
}

// Enters one entry into the month of its act's inspection: eliminations by their own month, the
// overdue run as two changes, then the person's status and the defect.
void DashboardCounter::add(const DefectEntry& entry, DayNumber inspection)
{
    InspectionMonth& counts = monthOfInspection(inspection);
    // Entries move the oldest month as well, since DashboardOfList never calls addAct.
    if (m_lastMonth != kNoMonth && (m_oldestMonth == kNoMonth || m_lastMonth < m_oldestMonth)) {
        m_oldestMonth = m_lastMonth;
    }
    ++counts.entries;
    const DayNumber eliminated = entry.EliminationDate;
    if (eliminated > 0) {
        ++counts.eliminated[monthOf(eliminated)];
    }
    // Overdue at a month's end L when I <= L, D < L and E is none or after L: the month-ends
    // from the first on or after max(I, D + 1) to the last before E form one run.
    const DayNumber from = std::max(inspection, entry.Deadline + 1);
    // Example with today in May 2024: inspected 10 January, due 20 February, eliminated 5 April.
    // `from` is 21 February, so +1 goes to February and -1 to April: overdue at the ends of
    // February and March. Eliminated on 25 February instead, the run would end in January, before
    // it starts, and nothing is entered.
    if (from <= m_today) {
        const int first = monthOf(from);
        const int last =
            eliminated == 0 || eliminated > m_today ? m_todayMonth : monthOf(eliminated) - 1;
        if (first <= last) {
            ++counts.overdueDelta[first];
            --counts.overdueDelta[last + 1];
        }
    }

    const EntryStatus status = ClassifyEntry(entry, inspection, m_today);
    // One buffer for every entry's texts: a copy is kept only for a new person or defect.
    m_buffer.resize(0);
    AppendResponsibleLabel(m_buffer, entry);
    // Labels that agree in their first SummaryNameCapacity bytes count as one person.
    m_buffer.truncate(SummaryNameCapacity);
    auto found = m_personOf.constFind(FastKey{m_buffer});
    if (found == m_personOf.constEnd()) {
        const QByteArray name(m_buffer.constData(), m_buffer.size());
        found = m_personOf.insert(FastKey{name}, m_people.size());
        m_people.push_back(name);
    }
    // A month's vector grows only when one of its entries needs it, so it may be shorter than
    // m_people; result() goes by its own size.
    if (counts.people.size() <= *found) {
        counts.people.resize(m_people.size());
    }
    std::array<int, 4>& person = counts.people[*found];
    switch (status) {
    case EntryStatus::DoneInTime:
        ++person[0];
        break;
    case EntryStatus::DoneLate:
        ++person[1];
        break;
    case EntryStatus::NotDone:
        ++person[2];
        break;
    case EntryStatus::Overdue:
        ++person[3];
        ++counts.ages[static_cast<std::size_t>(OverdueAgeBand(m_today - entry.Deadline))];
        break;
    }

    counts.addDefect(defectOf(entry));
}

// Sums the inspection months of the period, then turns the sums into rows. For 12 months with
// today in March 2024, `first` is 24290 - 12 + 1 = 24279, April 2023.
DashboardStats DashboardCounter::result(int months) const
{
    DashboardStats stats;
    stats.today = m_today;
    stats.period = months;

    // The months shown, and the inspection months whose entries count.
    int first = m_todayMonth - std::max(months, 1) + 1;
    if (months == AllMonths || months == EveryEntry) {
        // Never later than today's month, so at least one row comes out, even with no dated act or
        // only acts dated ahead.
        first = m_oldestMonth == kNoMonth ? m_todayMonth : std::min(m_oldestMonth, m_todayMonth);
    }
    // Starting from kNoMonth takes in the entries of undated acts; any other period begins above
    // it and leaves them out, AllMonths too.
    const int from = months == EveryEntry ? kNoMonth : first;
    const int to = months == EveryEntry ? std::numeric_limits<int>::max() : m_todayMonth;

    std::map<int, DashboardMonth> rows;
    std::map<int, int> overdueDelta;
    std::vector<DashboardPerson> people(m_people.size());
    for (auto at = m_byInspection.lower_bound(from); at != m_byInspection.cend() && at->first <= to;
         ++at) {
        const InspectionMonth& counts = at->second;
        stats.entries += counts.entries;
        if (at->first != kNoMonth) {
            rows[at->first].found += counts.entries;
        }
        for (const auto& [month, n] : counts.eliminated) {
            // Eliminations may fall in months outside those shown; such rows are made here but not
            // picked up below.
            rows[month].eliminated += n;
        }
        for (const auto& [month, n] : counts.overdueDelta) {
            overdueDelta[month] += n;
        }
        for (std::size_t i = 0; i < counts.people.size(); ++i) {
            people[i].inTime += counts.people[i][0];
            people[i].late += counts.people[i][1];
            people[i].notEliminated += counts.people[i][2];
            people[i].overdue += counts.people[i][3];
        }
        for (std::size_t band = 0; band < counts.ages.size(); ++band) {
            stats.overdueAges[band] += counts.ages[band];
        }
    }
    int overdue = 0;
    auto delta = overdueDelta.cbegin();
    // An undated entry's run starts from its deadline alone, so under EveryEntry it can begin
    // before the first month shown; the changes up to there form the opening value.
    for (; delta != overdueDelta.cend() && delta->first < first; ++delta) {
        overdue += delta->second;
    }
    for (int month = first; month <= m_todayMonth; ++month) {
        DashboardMonth row{month / 12, month % 12 + 1};
        if (const auto counted = rows.find(month); counted != rows.end()) {
            row.found = counted->second.found;
            row.eliminated = counted->second.eliminated;
        }
        // A running sum: +2 in February and -1 in April give 2, 2 and 1 at the ends of February,
        // March and April. A change after today's month is left unread.
        if (delta != overdueDelta.cend() && delta->first == month) {
            overdue += delta->second;
            ++delta;
        }
        row.overdueAtEnd = overdue;
        stats.months.push_back(row);
    }

    for (std::size_t i = 0; i < people.size(); ++i) {
        if (people[i].total() > 0) {
            people[i].name = m_people[i];
            stats.responsible.push_back(std::move(people[i]));
        }
    }
    std::sort(stats.responsible.begin(), stats.responsible.end(),
              [](const DashboardPerson& a, const DashboardPerson& b) {
                  if (a.total() != b.total()) {
                      return a.total() > b.total();
                  }
                  return byCodePoints(a.name, b.name);
              });

    // Repeats are formed among the period's entries only.
    std::vector<int> counts(m_defects.size());
    for (auto at = m_byInspection.lower_bound(from); at != m_byInspection.cend() && at->first <= to;
         ++at) {
        for (const DefectCount& d : at->second.defects) {
            if (d.defect >= 0) {
                counts[static_cast<std::size_t>(d.defect)] += d.count;
            }
        }
    }
    std::vector<DashboardPlace> places(m_places.size());
    for (std::size_t i = 0; i < m_defects.size(); ++i) {
        // Tested only on the period's sum: one entry in each of two months already makes a
        // repeated defect. A place whose defects have 3, 2 and 1 entries gets defects 2 and
        // repeats 5.
        if (counts[i] < 2) {
            continue;
        }
        DashboardPlace& place = places[static_cast<std::size_t>(m_defects[i].place)];
        ++place.defects;
        place.repeats += counts[i];
    }
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (places[i].defects > 0) {
            places[i].station = m_places[i].first;
            places[i].place = m_places[i].second;
            stats.repeatedPlaces.push_back(std::move(places[i]));
        }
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
    // Cut after sorting, so the places with the fewest repeats are the ones dropped.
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
        // An entry without a date beside it counts as undated, which EveryEntry still includes.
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
    // One reader for every act: its buffers are reused from act to act.
    ActFileReader reader;
    for (int i = 0; i < scan.acts; ++i) {
        const ListedFile& file = files[static_cast<std::size_t>(i)];
        QString error;
        if (reader.load(file.native, file.path, error) == ActLoadResult::Loaded) {
            const ActContent& act = reader.act();
            // 0 stands for no inspection date: addAct passes over it and add() files the entries
            // under kNoMonth.
            DayNumber inspection = 0;
            tryParseShortDate(QByteArrayView(act.header.InspectionDate), inspection);
            counter.addAct(inspection);
            for (const DefectEntry& entry : act.entries) {
                counter.add(entry, inspection);
            }
        } else {
            scan.damaged.push_back({file.path, error});
        }
        // Called for damaged files too, so `read` reaches `found` unless stopped; for a folder
        // without acts it is not called.
        if (progress && !progress(i + 1, scan.acts)) {
            scan.stopped = true;
            break;
        }
    }
    return scan;
}

} // namespace dorvant
