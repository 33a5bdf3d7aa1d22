#pragma once

#include "common/text/Dates.h"
#include "editor/storage/DefectEntry.h"

#include <QStringView>

#include <vector>

namespace dorvant {

// How a text of defect numbers ("1,3-5") ended.
enum class NumbersOutcome
{
    Ignored,  // an empty text or an act without entries: nothing was read
    Normal,   // the last number ran to the end of the text
    Aborted,  // an empty, zero or oversized number, or a text that breaks the form
    TooLarge, // a number above the count of entries
};

struct NumbersParse
{
    // Every number the text marked, ascending, each once (also those marked before an
    // abort: marking is not undone).
    std::vector<int> marked;
    NumbersOutcome outcome = NumbersOutcome::Ignored;
};

// Reads the numbers typed for "Далее" in dispatcher mode, for an act of `count` entries.
// Numbers are separated by ",", "." or a blank; "n-m" is a range (empty when m < n); a
// number followed by any other character is skipped unless that character ends the text.
NumbersParse ParseEliminationNumbers(QStringView text, int count);

// Marks the entries of the given numbers (counted from 1) eliminated `today`; an entry
// eliminated before keeps its date. The number of entries that changed.
int MarkEliminated(EntryList& entries, const std::vector<int>& numbers, DayNumber today);

} // namespace dorvant
