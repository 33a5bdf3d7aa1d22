#include "editor/storage/CompactEntryList.h"

namespace dorvant {

void CompactEntryList::push_back(const DefectEntry& e)
{
    Record record;
    record.start = m_texts.size();
    record.deadline = e.Deadline;
    record.elimination = e.EliminationDate;
    record.phraseCode = e.PhraseCode;
    record.responsibleIndex = e.ResponsibleIndex;
    const QByteArray* texts[5] = {&e.Place.text(), &e.FreeText.text(), &e.ResponsibleText.text(),
                                  &e.Station.text(), &e.SectionNo.text()};
    for (int i = 0; i < 5; ++i) {
        record.lengths[i] = static_cast<quint8>(texts[i]->size());
        m_texts += *texts[i];
    }
    m_records.push_back(record);
}

DefectEntry CompactEntryList::at(std::size_t i) const
{
    const Record& record = m_records[i];
    qint64 at = record.start;
    auto next = [&](int k) {
        const QByteArray text = m_texts.mid(at, record.lengths[k]);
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
    m_texts.clear();
}

} // namespace dorvant
