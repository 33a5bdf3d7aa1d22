#pragma once

#include "editor/storage/DefectEntry.h"

#include <vector>

namespace dorvant {

// The same defect found again: same place, phrase code and station, and the same section
// for a catalogue phrase or the same free text for code 0 (texts byte for byte).
bool SameDefect(const DefectEntry& a, const DefectEntry& b);

struct RepeatSearchResult
{
    // The positions of each repeated defect's occurrences in list order; groups in the order
    // of their first entries; only defects found at least twice.
    std::vector<std::vector<int>> groups;
    // Distinct defects of the list: every entry that is not a later occurrence of another.
    int distinct = 0;
};

// Groups the list in one pass through a hash keyed as SameDefect compares.
RepeatSearchResult FindRepeats(const EntryList& entries);

} // namespace dorvant
