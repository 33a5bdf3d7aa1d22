#pragma once

#include "common/text/Dates.h"
#include "editor/storage/DefectEntry.h"

#include <QByteArray>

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

} // namespace dorvant
