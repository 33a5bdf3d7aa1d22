/*
 * Counts defects per responsible person in one pass. Each entry is turned into a row index, by its
 * post index when that alone gives the label, else by a hash of the cut label, and its counters go
 * to that row. Rows are only appended, so stored indexes stay valid while the vector grows.
 */
#include "editor/analysis/ResponsibleSummary.h"

#include "editor/storage/EntryRules.h"

namespace dorvant {

std::size_t SummaryCounter::rowOf(const DefectEntry& entry)
{
    const bool post = responsibleLabelOfIndexAlone(entry.ResponsibleIndex);
    if (post && m_rowOfPost[entry.ResponsibleIndex] != NoRow) {
        return m_rowOfPost[entry.ResponsibleIndex];
    }
    m_name.resize(0);
    AppendResponsibleLabel(m_name, entry);
    m_name.truncate(SummaryNameCapacity);
    // The name is cut before the look-up, so labels that agree in their first 150 bytes share one
    // row.
    auto found = m_rowOf.find(m_name);
    if (found == m_rowOf.end()) {
        // A copy of its own: the look-up buffer is refilled for the next entry.
        const QByteArray name(m_name.constData(), m_name.size());
        found = m_rowOf.emplace(name, m_rows.size()).first;
        m_rows.push_back(SummaryRow{name, 0, 0, 0});
    }
    if (post) {
        m_rowOfPost[entry.ResponsibleIndex] = found->second;
    }
    return found->second;
}

void SummaryCounter::add(const DefectEntry& entry)
{
    SummaryRow& row = m_rows[rowOf(entry)];
    if (entry.EliminationDate != 0) {
        ++row.EliminatedCount;
    } else {
        ++row.NotEliminatedCount;
        if (m_today > entry.Deadline) {
            ++row.ExpiredCount;
        }
    }
}

std::vector<SummaryRow> ResponsibleSummary(EntryView entries, DayNumber today)
{
    SummaryCounter counter(today);
    entries.forEach([&](const DefectEntry& entry) { counter.add(entry); });
    return counter.rows();
}

} // namespace dorvant
