#pragma once

#include "editor/storage/DefectEntry.h"

#include <QByteArray>

#include <deque>
#include <vector>

namespace dorvant {

// Entries kept for long lists: the texts of all entries in one block and the rest in a small
// fixed record, instead of five heap strings per entry. Read back by copy.
class CompactEntryList
{
public:
    void push_back(const DefectEntry& entry);
    DefectEntry at(std::size_t i) const;
    // The same into `out`, every field of it, reusing its texts' buffers.
    void read(std::size_t i, DefectEntry& out) const;
    // The one field the window changes in a list it only shows (an entry made due today).
    void setDeadline(std::size_t i, DayNumber deadline) { m_records[i].deadline = deadline; }
    std::size_t size() const { return m_records.size(); }
    bool empty() const { return m_records.empty(); }
    void clear();

private:
    struct Record
    {
        quint32 block = 0; // of its texts in m_blocks
        quint32 start = 0; // in that block
        DayNumber deadline = 0;
        DayNumber elimination = 0;
        quint8 lengths[5] = {}; // place, free text, responsible, station, section: all < 256
        quint8 phraseCode = 0;
        quint8 responsibleIndex = 0;
    };
    // Grown by pieces, never copied whole: a long list has no peak of twice its size.
    std::deque<Record> m_records;
    std::vector<QByteArray> m_blocks;
};

} // namespace dorvant
