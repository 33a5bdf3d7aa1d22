#include "editor/analysis/ResponsibleSummary.h"

#include "editor/storage/EntryRules.h"

namespace dorvant {

void SummaryCounter::add(const DefectEntry& entry)
{
    m_name.resize(0);
    AppendResponsibleLabel(m_name, entry);
    m_name.truncate(SummaryNameCapacity);
    auto found = m_rowOf.find(m_name);
    if (found == m_rowOf.end()) {
        // A copy of its own: the look-up buffer is refilled for the next entry.
        const QByteArray name(m_name.constData(), m_name.size());
        found = m_rowOf.emplace(name, m_rows.size()).first;
        m_rows.push_back(SummaryRow{name, 0, 0, 0});
    }
    SummaryRow& row = m_rows[found->second];
    if (entry.EliminationDate != 0) {
        ++row.EliminatedCount;
    } else {
        ++row.NotEliminatedCount;
        if (m_today > entry.Deadline) {
            ++row.ExpiredCount;
        }
    }
}

std::vector<SummaryRow> ResponsibleSummary(const EntryList& entries, DayNumber today)
{
    SummaryCounter counter(today);
    for (const DefectEntry& entry : entries) {
        counter.add(entry);
    }
    return counter.rows();
}

} // namespace dorvant
