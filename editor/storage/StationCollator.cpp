/*
 * Gives a case-blind, byte-wise order of Windows-1251 texts and sorts the act's entries by station
 * with it.
 */
#include "editor/storage/StationCollator.h"

#include "common/text/Cp1251.h"

#include <algorithm>

namespace dorvant {

int StationCollator::compare(const QByteArray& a, const QByteArray& b)
{
    const qsizetype common = std::min(a.size(), b.size());
    for (qsizetype i = 0; i < common; ++i) {
        // Cyrillic codes lie above 127; as signed chars they would be negative and sort before
        // Latin.
        const auto ca = static_cast<unsigned char>(upperCp1251(a[i]));
        const auto cb = static_cast<unsigned char>(upperCp1251(b[i]));
        if (ca != cb) {
            return ca < cb ? -1 : 1;
        }
    }
    if (a.size() == b.size()) {
        return 0;
    }
    return a.size() < b.size() ? -1 : 1;
}

void SortEntriesByStation(EntryList& list, bool descending)
{
    std::stable_sort(list.begin(), list.end(),
                     [descending](const DefectEntry& x, const DefectEntry& y) {
                         const int order = StationCollator::compare(x.Station, y.Station);
                         // Equal stations yield false in both directions, as a strict ordering
                         // requires.
                         return descending ? order > 0 : order < 0;
                     });
}

} // namespace dorvant
