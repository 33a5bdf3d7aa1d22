#pragma once

#include "common/text/Dates.h"
#include "editor/analysis/ActScan.h"
#include "editor/storage/EntryRules.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

namespace dorvant {

class PhraseTable;

// One line of the register of all defects: an entry with the act it belongs to.
struct RegisterRow
{
    QString actFile; // relative to the acts folder, "/" between folders
    DayNumber inspection = 0;
    QByteArray section; // Windows-1251, as every text below
    QByteArray station;
    QByteArray foreman;
    int number = 0; // in its act, from 1
    QByteArray place;
    QByteArray defectText;
    DayNumber deadline = 0; // 0: none
    QByteArray responsible;
    DayNumber eliminated = 0; // 0: not eliminated
    EntryStatus status = EntryStatus::NotDone;
    std::optional<int> daysLate; // days past the deadline, for late and overdue entries
};

struct DefectRegister
{
    std::vector<RegisterRow> rows;
    EntryList entries; // the same entries, for the summary per person
    std::vector<DamagedAct> damaged;
};

// Every entry of every act under `folder`, in the order of the repeat search (a folder's
// files, then its sub-folders, depth first), measured against `today`.
DefectRegister BuildDefectRegister(const QString& folder, const PhraseTable& phrases,
                                   DayNumber today);

// "в срок", "не в срок", "не выполнено", "просрочено".
QString StatusWord(EntryStatus status);

} // namespace dorvant
