#include "editor/analysis/ActScan.h"

#include "common/text/Cp1251.h"
#include "editor/storage/ActFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSet>

#include <algorithm>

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

QStringList ActFilesOf(const QString& folder)
{
    const QDir dir(folder);
    QStringList names = dir.entryList({QStringLiteral("*.cod")},
                                      QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    std::sort(names.begin(), names.end());
    QStringList paths;
    paths.reserve(names.size());
    for (const QString& name : names) {
        paths << dir.filePath(name);
    }
    return paths;
}

namespace {

void collectTree(const QString& folder, QSet<QString>& visited, QStringList& out)
{
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    if (canonical.isEmpty() || visited.contains(canonical)) {
        return;
    }
    visited.insert(canonical);
    out += ActFilesOf(folder);
    const QDir dir(folder);
    QStringList folders =
        dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks, QDir::NoSort);
    std::sort(folders.begin(), folders.end());
    for (const QString& name : folders) {
        collectTree(dir.filePath(name), visited, out);
    }
}

} // namespace

QStringList ActFilesOfTree(const QString& folder)
{
    QSet<QString> visited;
    QStringList files;
    collectTree(folder, visited, files);
    return files;
}

TreeScanResult ScanActTree(const QString& folder, EntryList& list)
{
    TreeScanResult result;
    list.clear();
    result.acts = ActFilesOfTree(folder);
    for (const QString& path : result.acts) {
        ActContent act;
        QString error;
        switch (LoadActFile(path, act, error)) {
        case ActLoadResult::Damaged:
            result.damaged.push_back({path, error});
            break;
        case ActLoadResult::CannotOpen:
            break;
        case ActLoadResult::Loaded:
            for (DefectEntry& entry : act.entries) {
                list.push_back(std::move(entry));
            }
            break;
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
    result.acts = ActFilesOf(folder);
    const int found = static_cast<int>(result.acts.size());
    // Counted as entries come in: an entry's status does not depend on the others, so this
    // is the count from scratch after every file without reading the list again.
    EntryCountsResult counts;
    int eliminated = 0;
    for (int i = 0; i < found; ++i) {
        const QString& path = result.acts[i];
        ActContent act;
        QString error;
        switch (LoadActFile(path, act, error)) {
        case ActLoadResult::Damaged:
            result.damaged.push_back({path, error});
            [[fallthrough]];
        case ActLoadResult::CannotOpen:
            if (hooks.progress) {
                hooks.progress(i + 1, found);
            }
            continue;
        case ActLoadResult::Loaded:
            break;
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
