#pragma once

#include "editor/storage/CompactEntryList.h"
#include "editor/storage/DefectEntry.h"

#include <cstddef>

namespace dorvant {

// A list of entries read by position, held whole (EntryList) or compactly
// (CompactEntryList): the readers of a list need not know which. Views the list, which must
// outlive it.
class EntryView
{
public:
    EntryView(const EntryList& list) : m_list(&list) {}
    EntryView(const CompactEntryList& list) : m_compact(&list) {}

    std::size_t size() const { return m_list ? m_list->size() : m_compact->size(); }
    bool empty() const { return size() == 0; }
    // The entry at `i`: the held one itself, or `scratch` filled from the compact list (its
    // texts' buffers reused from one read to the next).
    const DefectEntry& read(std::size_t i, DefectEntry& scratch) const
    {
        if (m_list) {
            return (*m_list)[i];
        }
        m_compact->read(i, scratch);
        return scratch;
    }
    DefectEntry at(std::size_t i) const
    {
        DefectEntry scratch;
        return read(i, scratch);
    }
    // Every entry in order.
    template <class Visit> void forEach(Visit&& visit) const
    {
        DefectEntry scratch;
        for (std::size_t i = 0, n = size(); i < n; ++i) {
            visit(read(i, scratch));
        }
    }

private:
    const EntryList* m_list = nullptr;
    const CompactEntryList* m_compact = nullptr;
};

} // namespace dorvant
