#include "editor/analysis/ResponsibleSummary.h"

#include "editor/storage/EntryRules.h"

#include <QHash>

namespace dorvant {

std::vector<SummaryRow> ResponsibleSummary(const EntryList& entries, DayNumber today)
{
    std::vector<SummaryRow> rows;
    QHash<QByteArray, std::size_t> rowOf;
    for (const DefectEntry& entry : entries) {
        const QByteArray name = ResponsibleLabel(entry).left(SummaryNameCapacity);
        auto found = rowOf.constFind(name);
        if (found == rowOf.constEnd()) {
            found = rowOf.insert(name, rows.size());
            rows.push_back(SummaryRow{name, 0, 0, 0});
        }
        SummaryRow& row = rows[*found];
        if (entry.EliminationDate != 0) {
            ++row.EliminatedCount;
        } else {
            ++row.NotEliminatedCount;
            if (today > entry.Deadline) {
                ++row.ExpiredCount;
            }
        }
    }
    return rows;
}

} // namespace dorvant
