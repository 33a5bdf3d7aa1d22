#pragma once

#include "editor/storage/DefectEntry.h"

#include <QByteArray>

#include <vector>

namespace dorvant {

// Entries kept for long lists: the texts of all entries in one block and the rest in a small
// fixed record, instead of five heap strings per entry. Read back by copy.
class CompactEntryList
{
public:
    void push_back(const DefectEntry& entry);
    DefectEntry at(std::size_t i) const;
    std::size_t size() const { return m_records.size(); }
    bool empty() const { return m_records.empty(); }
    void clear();

private:
    struct Record
    {
        qint64 start = 0; // of its texts in m_texts
        DayNumber deadline = 0;
        DayNumber elimination = 0;
        quint8 lengths[5] = {}; // place, free text, responsible, station, section: all < 256
        quint8 phraseCode = 0;
        quint8 responsibleIndex = 0;
    };
    std::vector<Record> m_records;
    QByteArray m_texts;
};

} // namespace dorvant
