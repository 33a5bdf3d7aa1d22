#pragma once

#include "editor/storage/DefectEntry.h"

#include <QByteArray>
#include <QHash>

#include <deque>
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

class PhraseTable;

// The same search over entries that come one at a time and are not kept: one record per
// distinct defect, with the deadline and defect text of each occurrence.
class RepeatCounter
{
public:
    explicit RepeatCounter(const PhraseTable& phrases) : m_phrases(phrases) {}
    // `tag` is kept with the occurrence for the caller (the web service: its act).
    void add(const DefectEntry& entry, qint64 tag = 0);

    struct Occurrence
    {
        qint64 tag = 0;
        DayNumber deadline = 0;
        QByteArray text; // DefectText
    };
    struct Defect
    {
        DefectEntry entry; // the first occurrence: station and the fields compared
        std::vector<Occurrence> occurrences;
    };
    // Every distinct defect in the order of its first occurrence.
    const std::deque<Defect>& defects() const { return m_defects; }

private:
    struct Key
    {
        const DefectEntry* entry;
        bool operator==(const Key& other) const { return SameDefect(*entry, *other.entry); }
    };
    friend size_t qHash(const Key& key, size_t seed);

    const PhraseTable& m_phrases;
    std::deque<Defect> m_defects; // stable addresses for the keys
    QHash<Key, Defect*> m_byKey;
};

} // namespace dorvant
