#pragma once

#include "editor/storage/DefectEntry.h"

#include <QByteArray>

namespace dorvant {

// The order of station names and learned defect texts: both texts upper-cased
// (Cyrillic included), then compared byte by byte as Windows-1251 codes; a text that is
// the beginning of a longer one comes first. So Latin letters and digits precede Cyrillic,
// and Ё (0xA8) precedes every other Cyrillic capital.
class StationCollator
{
public:
    // Negative, zero or positive like strcmp.
    static int compare(const QByteArray& a, const QByteArray& b);
    bool operator()(const QByteArray& a, const QByteArray& b) const { return compare(a, b) < 0; }
};

// Sorts by Station; entries with equal stations keep their order in both directions, so
// sorting twice never shuffles the numbers of equal rows.
void SortEntriesByStation(EntryList& list, bool descending);

} // namespace dorvant
