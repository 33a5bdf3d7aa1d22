#include "editor/analysis/ActScan.h"

#include "common/text/Cp1251.h"
#include "editor/storage/ActFile.h"

#include <QSet>

#include <iterator>

#include <sys/stat.h>

namespace dorvant {

namespace {

void count(EntryCountsResult& counts, const DefectEntry& entry, DayNumber inspection,
           DayNumber today)
{
    ++counts.total;
    switch (ClassifyEntry(entry, inspection, today)) {
    case EntryStatus::DoneInTime:
        ++counts.inTime;
        ++counts.done;
        break;
    case EntryStatus::DoneLate:
        ++counts.late;
        ++counts.done;
        break;
    case EntryStatus::Overdue:
        ++counts.overdue;
        ++counts.notDone;
        break;
    case EntryStatus::NotDone:
        ++counts.notDone;
        break;
    }
}

} // namespace

std::vector<ListedFile> ListActFiles(const QString& folder)
{
    return ListFolderFiles(folder, QStringLiteral(".cod"));
}

QStringList ActFilesOf(const QString& folder)
{
    QStringList paths;
    for (const ListedFile& file : ListActFiles(folder)) {
        paths << file.path;
    }
    return paths;
}

namespace {

void collectTree(const ListedFile& folder, QSet<QByteArray>& visited, std::vector<ListedFile>& out)
{
    struct stat info;
    if (::stat(folder.native.constData(), &info) != 0) {
        return;
    }
    // A folder reached twice (a bind mount, a hard-linked tree) is read once.
    const QByteArray id =
        QByteArray::number(quint64(info.st_dev)) + ':' + QByteArray::number(quint64(info.st_ino));
    if (visited.contains(id)) {
        return;
    }
    visited.insert(id);
    std::vector<ListedFile> files = ListFolderFiles(folder, QStringLiteral(".cod"));
    std::move(files.begin(), files.end(), std::back_inserter(out));
    for (const ListedFile& sub : ListSubfolders(folder)) {
        collectTree(sub, visited, out);
    }
}

} // namespace

std::vector<ListedFile> ListActTree(const QString& folder)
{
    QSet<QByteArray> visited;
    std::vector<ListedFile> files;
    collectTree(FolderOf(folder), visited, files);
    return files;
}

QStringList ActFilesOfTree(const QString& folder)
{
    QStringList paths;
    for (const ListedFile& file : ListActTree(folder)) {
        paths << file.path;
    }
    return paths;
}

TreeScanResult ScanActTree(const QString& folder, EntryList& list)
{
    TreeScanResult result;
    list.clear();
    for (const ListedFile& file : ListActTree(folder)) {
        result.acts << file.path;
        ActContent act;
        QString error;
        if (LoadActFile(file.native, file.path, act, error) != ActLoadResult::Loaded) {
            result.damaged.push_back({file.path, error});
            continue;
        }
        for (DefectEntry& entry : act.entries) {
            list.push_back(std::move(entry));
        }
    }
    return result;
}

EntryCountsResult MergedCounts(const EntryList& list, const std::vector<DayNumber>& actDates,
                               DayNumber today)
{
    EntryCountsResult counts;
    for (std::size_t i = 0; i < list.size(); ++i) {
        count(counts, list[i], i < actDates.size() ? actDates[i] : 0, today);
    }
    return counts;
}

ScanResult ScanActs(const QString& folder, EntryList& list, std::vector<DayNumber>& actDates,
                    DayNumber today, const ScanHooks& hooks)
{
    ScanResult result;
    list.clear();
    actDates.clear();
    const std::vector<ListedFile> files = ListActFiles(folder);
    for (const ListedFile& file : files) {
        result.acts << file.path;
    }
    const int found = static_cast<int>(result.acts.size());
    // Counted as entries come in: an entry's status does not depend on the others, so this
    // is the count from scratch after every file without reading the list again.
    EntryCountsResult counts;
    int eliminated = 0;
    for (int i = 0; i < found; ++i) {
        const QString& path = result.acts[i];
        ActContent act;
        QString error;
        if (LoadActFile(files[i].native, path, act, error) != ActLoadResult::Loaded) {
            // Damaged or unreadable alike: told, not counted.
            result.damaged.push_back({path, error});
            if (hooks.progress) {
                hooks.progress(i + 1, found);
            }
            continue;
        }
        DayNumber inspection = 0;
        tryParseShortDate(fromCp1251(act.header.InspectionDate), inspection);
        for (DefectEntry& entry : act.entries) {
            count(counts, entry, inspection, today);
            eliminated += entry.EliminationDate != 0 ? 1 : 0;
            list.push_back(std::move(entry));
            actDates.push_back(inspection);
        }
        if (hooks.actRead) {
            hooks.actRead(path, act.header);
        }
        if (!list.empty() && eliminated == static_cast<int>(list.size())) {
            result.workedOut << path;
            if (hooks.workedOut) {
                hooks.workedOut(path, act.header);
            }
            list.clear();
            actDates.clear();
            counts = EntryCountsResult();
            eliminated = 0;
        }
        if (hooks.progress) {
            hooks.progress(i + 1, found);
        }
    }
    result.counts = counts;
    return result;
}

} // namespace dorvant
