/*
 * Turns act files into register rows, one row per entry, and hands them on act by act.
 * ReadRegister walks the tree, loads each act, has RegisterRowsOf fill a row buffer shared by all
 * acts, adds the photo counts by entry position and then calls the sink. An act that fails to load
 * goes to the returned damaged list and does not reach the sink. BuildDefectRegister supplies a
 * sink that copies everything into memory.
 */
#include "editor/analysis/DefectRegister.h"

#include "editor/storage/ActFile.h"
#include "editor/storage/ActPhotos.h"

#include <QDir>
#include <QFileInfo>

namespace dorvant {

void RegisterRowsOf(const QString& actFile, const ActContent& act, const PhraseTable& phrases,
                    DayNumber today, std::vector<RegisterRow>& rows)
{
    // Clearing keeps the vector's capacity, so ReadRegister can pass the same buffer for act after
    // act without allocating anew each time.
    rows.clear();
    rows.reserve(act.entries.size());
    DayNumber inspection = 0;
    tryParseShortDate(QString::fromLatin1(act.header.InspectionDate), inspection);
    int number = 0;
    for (const DefectEntry& e : act.entries) {
        RegisterRow& row = rows.emplace_back();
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
        // A deadline of 0 means none, so daysLate stays unset instead of counting from day 0. With
        // a deadline on day 100, an overdue entry gets 4 on day 104, and one eliminated late on
        // day 102 gets 2.
        if (row.status == EntryStatus::Overdue && e.Deadline != 0) {
            row.daysLate = today - e.Deadline;
        } else if (row.status == EntryStatus::DoneLate && e.Deadline != 0) {
            row.daysLate = e.EliminationDate - e.Deadline;
        }
    }
}

std::vector<DamagedAct> ReadRegister(const QString& folder, const PhraseTable& phrases,
                                     DayNumber today, const RegisterSink& sink,
                                     QStringList* photoProblems)
{
    std::vector<DamagedAct> damaged;
    // Absolute on both sides: a folder given relative to the working folder still names
    // its acts relative to itself.
    const QDir root(QFileInfo(folder).absoluteFilePath());
    std::vector<RegisterRow> rows;
    for (const ListedFile& file : ListActTree(folder)) {
        const QString& path = file.path;
        ActContent act;
        QString error;
        const ActLoadResult loaded = LoadActFile(file.native, path, act, error);
        if (loaded != ActLoadResult::Loaded) {
            damaged.push_back({path, error});
        } else {
            RegisterRowsOf(root.relativeFilePath(QFileInfo(path).absoluteFilePath()), act, phrases,
                           today, rows);
            // Not entered when it is a link: ListPhotos tells why.
            if (const QString photos = PhotoFolderOf(path);
                QFileInfo(photos).isDir() || QFileInfo(photos).isSymLink()) {
                const PhotoListing listing = ListPhotos(path, act.entries);
                if (photoProblems) {
                    *photoProblems << listing.problems(photos);
                }
                const QString relative =
                    root.relativeFilePath(QFileInfo(photos).absoluteFilePath());
                // Row i and byEntry[i] both belong to entry i, as RegisterRowsOf adds its rows in
                // entry order.
                for (std::size_t i = 0; i < rows.size() && i < listing.byEntry.size(); ++i) {
                    for (const PhotoRecord& record : listing.byEntry[i]) {
                        ++(record.after ? rows[i].photosAfter : rows[i].photosBefore);
                    }
                    if (!listing.byEntry[i].empty()) {
                        rows[i].photoFolder = relative;
                    }
                }
            }
            // The photo counts must be in place by now. The rows are overwritten and the act is
            // gone with the next file, so a sink copies what it wants to keep.
            sink(rows, act);
        }
    }
    return damaged;
}

DefectRegister BuildDefectRegister(const QString& folder, const PhraseTable& phrases,
                                   DayNumber today)
{
    DefectRegister reg;
    reg.damaged = ReadRegister(
        folder, phrases, today, [&](const std::vector<RegisterRow>& rows, const ActContent& act) {
            // Both lists grow by the same amount per act, so rows[i] describes entries[i] across
            // the whole register, while the row's number starts again at 1 in each act.
            reg.rows.insert(reg.rows.end(), rows.begin(), rows.end());
            reg.entries.insert(reg.entries.end(), act.entries.begin(), act.entries.end());
        });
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
    // Reached only by a value outside the enumerators, which gives a null string.
    return {};
}

} // namespace dorvant
