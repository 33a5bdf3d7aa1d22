#pragma once

#include "common/text/CountedString.h"
#include "common/text/Dates.h"

#include <QByteArray>

#include <optional>
#include <vector>

// The three lists the editor learns from the acts it writes, and the rules that grow,
// clean and consult them. Texts are Windows-1251.
namespace dorvant {

struct PersonRecord
{
    CountedString<100> Name;
    CountedString<10> Post;
    bool operator==(const PersonRecord&) const = default;
};

struct StationRecord
{
    CountedString<100> Foreman;
    CountedString<3> Section;
    CountedString<250> Station;
    bool operator==(const StationRecord&) const = default;
};

struct ExtraDefectRecord
{
    CountedString<250> Text;
    quint16 Days = 0;
    bool operator==(const ExtraDefectRecord&) const = default;
};

using PeopleList = std::vector<PersonRecord>;
using StationList = std::vector<StationRecord>;
using ExtraDefectList = std::vector<ExtraDefectRecord>;

// The header texts LearnCommission takes, after the act document has normalised them.
struct CommissionTexts
{
    QByteArray Member1Name;
    QByteArray Member1Post;
    QByteArray Member2Name;
    QByteArray Member2Post;
    QByteArray ForemanName;
    QByteArray SectionNo;
    QByteArray Station;
};

// Appends both members (a nameless one too: the next save drops it) unless a record of
// that exact name exists, and the station unless one of equal section and station exists.
void LearnCommission(PeopleList& people, StationList& stations, const CommissionTexts& texts);

// Learns the additional defect typed as `typed` whose deadline is `deadline` for an
// inspection on `inspection`. A record of exactly the typed text takes the new term;
// otherwise a new record is appended and its text is returned for the drop-down list.
std::optional<QByteArray> LearnExtraDefect(ExtraDefectList& defects, const QByteArray& typed,
                                           DayNumber deadline, DayNumber inspection);

// The typed text of an additional defect as it is stored: first letter capital, ending in ".".
QByteArray NormalisedExtraDefect(const QByteArray& typed);

// Removes every record whose text equals CapitaliseFirst of `typed`; the number removed.
int RemoveExtraDefect(ExtraDefectList& defects, const QByteArray& typed);

// The clean-ups done before every write of the settings file.
void RemoveNamelessPeople(PeopleList& people);
// Only a list of more than two records loses repeats (equal section and station); the
// first of equal records stays.
void RemoveRepeatedStations(StationList& stations);

// Look-ups of the header boxes; several matches: the last one wins.
std::optional<QByteArray> PostOfPerson(const PeopleList& people, const QByteArray& typedName);
const StationRecord* StationByName(const StationList& stations, const QByteArray& typedStation);
std::vector<const StationRecord*> StationsOfSection(const StationList& stations,
                                                    const QByteArray& section);
// The term box item the close-up of ComboBox_Dop shows: each record of the text proposes the
// item of its days in list order, and days no item stands for propose nothing.
std::optional<QByteArray> TermItemOfExtraDefect(const ExtraDefectList& defects,
                                                const QByteArray& typed);

// Sorts the additional defects by text in the order of the StationCollator; equal texts
// keep their order.
void SortExtraDefects(ExtraDefectList& defects);

// The term box item that stands for a number of days, when one does (Windows-1251): the
// term table mapped backwards.
std::optional<QByteArray> TermItemOfDays(int days);

} // namespace dorvant
