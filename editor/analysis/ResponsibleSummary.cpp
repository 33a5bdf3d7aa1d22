#include "editor/analysis/ResponsibleSummary.h"

#include "editor/storage/EntryRules.h"

namespace dorvant {

void SummaryCounter::add(const DefectEntry& entry)
{
    const QByteArray name = ResponsibleLabel(entry).left(SummaryNameCapacity);
    auto found = m_rowOf.constFind(name);
    if (found == m_rowOf.constEnd()) {
        found = m_rowOf.insert(name, m_rows.size());
        m_rows.push_back(SummaryRow{name, 0, 0, 0});
    }
    SummaryRow& row = m_rows[*found];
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
