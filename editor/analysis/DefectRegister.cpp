#include "editor/analysis/DefectRegister.h"

#include "editor/storage/ActFile.h"

#include <QDir>

namespace dorvant {

DefectRegister BuildDefectRegister(const QString& folder, const PhraseTable& phrases,
                                   DayNumber today)
{
    DefectRegister reg;
    const QDir root(folder);
    for (const QString& path : ActFilesOfTree(folder)) {
        ActContent act;
        QString error;
        const ActLoadResult loaded = LoadActFile(path, act, error);
        if (loaded == ActLoadResult::Damaged) {
            reg.damaged.push_back({path, error});
            continue;
        }
        if (loaded != ActLoadResult::Loaded) {
            continue;
        }
        const QString actFile = root.relativeFilePath(path);
        DayNumber inspection = 0;
        tryParseShortDate(QString::fromLatin1(act.header.InspectionDate), inspection);
        int number = 0;
        for (DefectEntry& e : act.entries) {
            RegisterRow row;
            row.actFile = actFile;
            row.inspection = inspection;
            row.section = act.header.SectionNo;
            row.station = e.Station.text();
            row.foreman = act.header.ForemanName;
            row.number = ++number;
            row.place = e.Place.text();
            row.defectText = DefectText(e, phrases);
            row.deadline = e.Deadline;
            row.responsible = ResponsibleLabel(e);
            row.eliminated = e.EliminationDate;
            row.status = ClassifyEntry(e, inspection, today);
            if (row.status == EntryStatus::Overdue && e.Deadline != 0) {
                row.daysLate = today - e.Deadline;
            } else if (row.status == EntryStatus::DoneLate && e.Deadline != 0) {
                row.daysLate = e.EliminationDate - e.Deadline;
            }
            reg.rows.push_back(std::move(row));
            reg.entries.push_back(std::move(e));
        }
    }
    return reg;
}

QString StatusWord(EntryStatus status)
{
    switch (status) {
    case EntryStatus::DoneInTime:
        return QStringLiteral("в срок");
    case EntryStatus::DoneLate:
        return QStringLiteral("не в срок");
    case EntryStatus::NotDone:
        return QStringLiteral("не выполнено");
    case EntryStatus::Overdue:
        return QStringLiteral("просрочено");
    }
    return {};
}

} // namespace dorvant
