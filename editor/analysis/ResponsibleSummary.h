#pragma once

#include "common/text/Dates.h"
#include "editor/storage/DefectEntry.h"
#include "editor/storage/EntryView.h"

#include <QByteArray>

#include <array>
#include <string_view>
#include <unordered_map>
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
std::vector<SummaryRow> ResponsibleSummary(EntryView entries, DayNumber today);

// The same summary built entry by entry, for lists never held whole.
class SummaryCounter
{
public:
    explicit SummaryCounter(DayNumber today) : m_today(today)
    {
        // Room of its own: appending to an empty array would share the entry's text.
        m_name.reserve(2 * SummaryNameCapacity);
        m_rowOfPost.fill(NoRow);
    }
    void add(const DefectEntry& entry);
    const std::vector<SummaryRow>& rows() const { return m_rows; }

private:
    static constexpr std::size_t NoRow = std::size_t(-1);
    std::size_t rowOf(const DefectEntry& entry);

    // A plain byte hash: Qt's seeded one costs more than the rest of the count.
    struct NameHash
    {
        std::size_t operator()(const QByteArray& name) const
        {
            return std::hash<std::string_view>()(
                std::string_view(name.constData(), static_cast<std::size_t>(name.size())));
        }
    };

    DayNumber m_today;
    std::vector<SummaryRow> m_rows;
    std::unordered_map<QByteArray, std::size_t, NameHash> m_rowOf;
    // The row of each responsible index whose name is its post alone, once looked up.
    std::array<std::size_t, 256> m_rowOfPost;
    QByteArray m_name; // the name looked up, one buffer for every entry
};

} // namespace dorvant
