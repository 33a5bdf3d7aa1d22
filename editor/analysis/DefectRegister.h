#pragma once

#include "common/text/Dates.h"
#include "editor/analysis/ActScan.h"
#include "editor/storage/ActFile.h"
#include "editor/storage/EntryRules.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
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
    // Pictures of the defect taken before and after its elimination, and the act's photo
    // folder relative to the acts folder (empty without pictures).
    int photosBefore = 0;
    int photosAfter = 0;
    QString photoFolder;
};

// The rows of one act, measured against `today`, in place of what `rows` held.
void RegisterRowsOf(const QString& actFile, const ActContent& act, const PhraseTable& phrases,
                    DayNumber today, std::vector<RegisterRow>& rows);

// Every act under `folder` in the order of the repeat search (a folder's files, then its
// sub-folders, depth first), handed over one at a time with its rows, so that no register
// is ever held whole. Returns the acts that could not be read; what could not be read of
// the acts' photo folders goes to `photoProblems` (one line each), the act still counted.
using RegisterSink = std::function<void(const std::vector<RegisterRow>&, const ActContent&)>;
std::vector<DamagedAct> ReadRegister(const QString& folder, const PhraseTable& phrases,
                                     DayNumber today, const RegisterSink& sink,
                                     QStringList* photoProblems = nullptr);

// The whole register in memory, for small folders and tests.
struct DefectRegister
{
    std::vector<RegisterRow> rows;
    EntryList entries;
    std::vector<DamagedAct> damaged;
};
DefectRegister BuildDefectRegister(const QString& folder, const PhraseTable& phrases,
                                   DayNumber today);

// "в срок", "не в срок", "не выполнено", "просрочено".
QString StatusWord(EntryStatus status);

} // namespace dorvant
