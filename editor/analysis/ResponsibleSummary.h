#pragma once

#include "common/text/Dates.h"
#include "editor/storage/DefectEntry.h"

#include <QByteArray>
#include <QHash>

#include <vector>

namespace dorvant {

// One person responsible for defects, over a merged list of acts.
struct SummaryRow
{
    QByteArray PersonName; // the entries' ResponsibleLabel, cut to 150 bytes
    int EliminatedCount = 0;
    int NotEliminatedCount = 0;
    int ExpiredCount = 0; // not eliminated and past the deadline
};

constexpr int SummaryNameCapacity = 150;

// A row per distinct responsible person (compared byte for byte), in the order each first
// occurs in `entries`.
std::vector<SummaryRow> ResponsibleSummary(const EntryList& entries, DayNumber today);

// The same summary built entry by entry, for lists never held whole.
class SummaryCounter
{
public:
    explicit SummaryCounter(DayNumber today) : m_today(today) {}
    void add(const DefectEntry& entry);
    const std::vector<SummaryRow>& rows() const { return m_rows; }

private:
    DayNumber m_today;
    std::vector<SummaryRow> m_rows;
    QHash<QByteArray, std::size_t> m_rowOf;
};

} // namespace dorvant
