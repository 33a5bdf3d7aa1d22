#include "editor/storage/CompactEntryList.h"

#include <algorithm>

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
    if (m_blocks.empty() || m_blocks.back().size() + size > m_blocks.back().capacity()) {
        m_blocks.emplace_back();
        m_blocks.back().reserve(std::max(kBlockBytes, size));
    }
    QByteArray& block = m_blocks.back();
    Record record;
    record.block = static_cast<quint32>(m_blocks.size() - 1);
    record.start = static_cast<quint32>(block.size());
    record.deadline = e.Deadline;
    record.elimination = e.EliminationDate;
    record.phraseCode = e.PhraseCode;
    record.responsibleIndex = e.ResponsibleIndex;
    for (int i = 0; i < 5; ++i) {
        record.lengths[i] = static_cast<quint8>(texts[i]->size());
        block += *texts[i];
    }
    m_records.push_back(record);
}

DefectEntry CompactEntryList::at(std::size_t i) const
{
    const Record& record = m_records[i];
    const QByteArray& block = m_blocks[record.block];
    qsizetype at = record.start;
    auto next = [&](int k) {
        const QByteArray text = block.mid(at, record.lengths[k]);
        at += record.lengths[k];
        return text;
    };
    DefectEntry e;
    e.Place = next(0);
    e.FreeText = next(1);
    e.ResponsibleText = next(2);
    e.Station = next(3);
    e.SectionNo = next(4);
    e.PhraseCode = record.phraseCode;
    e.ResponsibleIndex = record.responsibleIndex;
    e.Deadline = record.deadline;
    e.EliminationDate = record.elimination;
    return e;
}

void CompactEntryList::clear()
{
    m_records.clear();
    m_blocks.clear();
}

} // namespace dorvant
