/*
 * Grows, cleans and searches the in-memory lists of people, stations and additional defects. The
 * caller owns the lists and passes them to each function; nothing is kept between calls. Most
 * look-ups run CapitaliseFirst on the typed text and then compare it exactly with the stored one,
 * so they depend on records being stored with a capital. The learning functions compare their
 * texts as given.
 */
#include "editor/storage/LearnedLists.h"

#include "common/text/Cp1251.h"
#include "editor/catalogue/CapitaliseFirst.h"
#include "editor/catalogue/Deadlines.h"
#include "editor/storage/StationCollator.h"

#include <algorithm>

namespace dorvant {

namespace {

// Only an empty name or exactly one space counts; two spaces are already a name.
bool isNameless(const QByteArray& name)
{
    return name.isEmpty() || name == " ";
}

void learnPerson(PeopleList& people, const QByteArray& name, const QByteArray& post)
{
    // The name field is compared as it is, so a nameless member is always appended.
    if (!isNameless(name)) {
        // Only the name decides. A known person keeps the stored post even when the act gives
        // another one.
        const bool known = std::any_of(people.begin(), people.end(), [&](const PersonRecord& p) {
            return p.Name.text() == name;
        });
        if (known) {
            return;
        }
    }
    people.push_back(PersonRecord{name, post});
}

quint16 termDays(DayNumber deadline, DayNumber inspection)
{
    // A deadline 7 days after the inspection gives 7, and one before it gives 0. The upper limit
    // keeps the cast from wrapping: 65536 days would otherwise be stored as 0.
    return static_cast<quint16>(std::clamp(deadline - inspection, 0, 0xFFFF));
}

} // namespace

void LearnCommission(PeopleList& people, StationList& stations, const CommissionTexts& texts)
{
    // The members are learned one after the other, so the second check already sees the first
    // record: the same name in both places adds one record.
    learnPerson(people, texts.Member1Name, texts.Member1Post);
    learnPerson(people, texts.Member2Name, texts.Member2Post);
    // The foreman is not part of the comparison, so a new foreman of a known section and station
    // is not recorded.
    const bool known = std::any_of(stations.begin(), stations.end(), [&](const StationRecord& s) {
        return s.Section.text() == texts.SectionNo && s.Station.text() == texts.Station;
    });
    if (!known) {
        stations.push_back(StationRecord{texts.ForemanName, texts.SectionNo, texts.Station});
    }
}

QByteArray NormalisedExtraDefect(const QByteArray& typed)
{
    QByteArray text = CapitaliseFirst(typed);
    if (!text.endsWith('.')) {
        text.append('.');
    }
    return text;
}

std::optional<QByteArray> LearnExtraDefect(ExtraDefectList& defects, const QByteArray& typed,
                                           DayNumber deadline, DayNumber inspection)
{
    const quint16 days = termDays(deadline, inspection);
    // The look-up uses the text as typed, not as stored: a typed text that differs from
    // a learned one only by the capital or the full stop makes a second record.
    bool found = false;
    // The loop runs on after a match, so every record of this text takes the new term.
    for (ExtraDefectRecord& record : defects) {
        if (record.Text.text() == typed) {
            found = true;
            record.Days = days;
        }
    }
    // Tested after the loop: an empty text may renew the term of an empty record but never adds
    // one.
    if (found || typed.isEmpty()) {
        return std::nullopt;
    }
    // "навести порядок" is stored and returned as "Навести порядок.".
    const QByteArray normalised = NormalisedExtraDefect(typed);
    defects.push_back(ExtraDefectRecord{CapitaliseFirst(normalised), days});
    return normalised;
}

int RemoveExtraDefect(ExtraDefectList& defects, const QByteArray& typed)
{
    // No full stop is added here, unlike in NormalisedExtraDefect: a record stored with one is
    // removed only when the stop is typed too.
    const QByteArray text = CapitaliseFirst(typed);
    return static_cast<int>(std::erase_if(
        defects, [&](const ExtraDefectRecord& record) { return record.Text.text() == text; }));
}

void RemoveNamelessPeople(PeopleList& people)
{
    std::erase_if(people, [](const PersonRecord& p) { return isNameless(p.Name); });
}

void RemoveRepeatedStations(StationList& stations)
{
    if (stations.size() <= 2) {
        return;
    }
    // The size is read again on each pass because the list shrinks. The search starts after `i`,
    // so the kept record survives: A, B, A, B becomes A, B, B on the first pass and A, B on the
    // second.
    for (std::size_t i = 0; i + 1 < stations.size(); ++i) {
        const StationRecord kept = stations[i];
        const auto repeat = [&](const StationRecord& s) {
            return s.Station == kept.Station && s.Section == kept.Section;
        };
        stations.erase(std::remove_if(stations.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                                      stations.end(), repeat),
                       stations.end());
    }
}

std::optional<QByteArray> PostOfPerson(const PeopleList& people, const QByteArray& typedName)
{
    const QByteArray name = CapitaliseFirst(typedName);
    // Stays empty when nobody has the name, which differs from a person found with an empty post.
    std::optional<QByteArray> post;
    for (const PersonRecord& person : people) {
        if (person.Name.text() == name) {
            post = person.Post.text();
        }
    }
    return post;
}

const StationRecord* StationByName(const StationList& stations, const QByteArray& typedStation)
{
    const QByteArray name = CapitaliseFirst(typedStation);
    // The result points into the caller's list, or is null without a match. Adding, removing or
    // sorting records can make it invalid, so use it before the list changes.
    const StationRecord* match = nullptr;
    for (const StationRecord& record : stations) {
        if (record.Station.text() == name) {
            match = &record;
        }
    }
    return match;
}

std::vector<const StationRecord*> StationsOfSection(const StationList& stations,
                                                    const QByteArray& section)
{
    // The section is compared as given, without capitalising. The pointers keep list order and
    // last only until the list changes.
    std::vector<const StationRecord*> matches;
    for (const StationRecord& record : stations) {
        if (record.Section.text() == section) {
            matches.push_back(&record);
        }
    }
    return matches;
}

std::optional<QByteArray> TermItemOfExtraDefect(const ExtraDefectList& defects,
                                                const QByteArray& typed)
{
    const QByteArray text = CapitaliseFirst(typed);
    std::optional<QByteArray> item;
    for (const ExtraDefectRecord& record : defects) {
        if (record.Text.text() == text) {
            // A record whose days have no item leaves the earlier proposal standing, so the result
            // comes from the last matching record that has one.
            if (std::optional<QByteArray> proposed = TermItemOfDays(record.Days)) {
                item = proposed;
            }
        }
    }
    return item;
}

void SortExtraDefects(ExtraDefectList& defects)
{
    std::stable_sort(defects.begin(), defects.end(),
                     [](const ExtraDefectRecord& a, const ExtraDefectRecord& b) {
                         return StationCollator::compare(a.Text, b.Text) < 0;
                     });
}

std::optional<QByteArray> TermItemOfDays(int days)
{
    // If two terms had the same number of days, the first in the table would be returned.
    for (const Term& term : TermTable()) {
        if (term.days == days) {
            return cp(term.item);
        }
    }
    return std::nullopt;
}

} // namespace dorvant
