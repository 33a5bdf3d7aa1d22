#pragma once

#include "editor/analysis/RepeatSearch.h"

#include <vector>

// The search as first described: every remaining entry against every later one, each
// occurrence written out and removed from the list.
inline dorvant::RepeatSearchResult quadraticRepeats(const dorvant::EntryList& entries)
{
    std::vector<int> left(entries.size());
    for (std::size_t i = 0; i < left.size(); ++i) {
        left[i] = static_cast<int>(i);
    }
    dorvant::RepeatSearchResult result;
    for (std::size_t p = 0; p < left.size(); ++p) {
        std::vector<int> group{left[p]};
        for (std::size_t q = p + 1; q < left.size();) {
            if (SameDefect(entries[static_cast<std::size_t>(left[p])],
                           entries[static_cast<std::size_t>(left[q])])) {
                group.push_back(left[q]);
                left.erase(left.begin() + static_cast<std::ptrdiff_t>(q));
            } else {
                ++q;
            }
        }
        if (group.size() >= 2) {
            result.groups.push_back(group);
        }
    }
    result.distinct = static_cast<int>(left.size());
    return result;
}

