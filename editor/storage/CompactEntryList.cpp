/*
 * Packs the texts of entries end to end into large byte blocks and keeps a fixed record per entry
 * with the block, the offset and the five lengths. push_back and read must go through the texts in
 * the same order, since only the lengths say where one ends and the next begins.
 */
#include "editor/storage/CompactEntryList.h"

#include <algorithm>
#include <cstring>

namespace dorvant {

namespace {
constexpr qsizetype kBlockBytes = 1 << 20;
}

void CompactEntryList::push_back(const DefectEntry& e)
{
    const QByteArray* texts[5] = {&e.Place.text(), &e.FreeText.text(), &e.ResponsibleText.text(),
                                  &e.Station.text(), &e.SectionNo.text()};
    qsizetype size = 0;
    for (const QByteArray* text : texts) {
        size += text->size();
    }
    // An entry's texts never span two blocks: when they do not fit, the rest of the block stays
    // unused. An entry without texts still gets a block if there is none, so its record's block
    // index is valid.
    if (m_blocks.empty() || m_blocks.back().size() + size > m_blocks.back().capacity()) {
        m_blocks.emplace_back();
        m_blocks.back().reserve(std::max(kBlockBytes, size));
    }
    QByteArray& block = m_blocks.back();
    const qsizetype start = block.size();
    // One resize within the reserved block, then the bytes.
    block.resize(start + size);
    char* at = block.data() + start;
    Record record;
    record.block = static_cast<quint32>(m_blocks.size() - 1);
    record.start = static_cast<quint32>(start);
    record.deadline = e.Deadline;
    record.elimination = e.EliminationDate;
    record.phraseCode = e.PhraseCode;
    record.responsibleIndex = e.ResponsibleIndex;
    for (int i = 0; i < 5; ++i) {
        const qsizetype length = texts[i]->size();
        // Fits a quint8 because the largest text capacity is 250.
        record.lengths[i] = static_cast<quint8>(length);
        if (length != 0) {
            std::memcpy(at, texts[i]->constData(), static_cast<size_t>(length));
            at += length;
        }
    }
    m_records.push_back(record);
}

DefectEntry CompactEntryList::at(std::size_t i) const
{
    DefectEntry e;
    read(i, e);
    return e;
}

// `i` must be below size(); it is not checked. Each next() moves the view on, so the calls must
// stay in this order: with lengths 5, 0, 0, 7, 1 Station begins 5 bytes after the start and
// SectionNo 12 bytes after it.
void CompactEntryList::read(std::size_t i, DefectEntry& e) const
{
    const Record& record = m_records[i];
    QByteArrayView at = QByteArrayView(m_blocks[record.block]).sliced(record.start);
    auto next = [&](int k) {
        const QByteArrayView text = at.first(record.lengths[k]);
        at = at.sliced(record.lengths[k]);
        return text;
    };
    e.Place.assign(next(0));
    e.FreeText.assign(next(1));
    e.ResponsibleText.assign(next(2));
    e.Station.assign(next(3));
    e.SectionNo.assign(next(4));
    e.PhraseCode = record.phraseCode;
    e.ResponsibleIndex = record.responsibleIndex;
    e.Deadline = record.deadline;
    e.EliminationDate = record.elimination;
}

void CompactEntryList::clear()
{
    // Records point into the blocks by index, so both go together.
    m_records.clear();
    m_blocks.clear();
}

} // namespace dorvant
