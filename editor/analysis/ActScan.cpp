/*
 * Lists the .cod files of a folder or of its whole tree, loads them one by one and gathers their
 * entries, counts and failures. ScanActs sets up an ActScanFold over the caller's lists, and
 * ScanActsInto feeds it each file through read() or, when loading fails, damaged(). The fold
 * carries its totals from file to file and empties them when all the entries gathered so far have
 * an elimination date. The tree scan goes through VisitActTree instead, which hands entries to a
 * callback and counts nothing.
 */
#include "editor/analysis/ActScan.h"

#include "common/platform/PathInfo.h"
#include "editor/storage/ActFile.h"

#include <QSet>

#include <iterator>

namespace dorvant {

namespace {

// An overdue entry is also counted as not done, so `overdue` is a part of `notDone`, just as
// `inTime` and `late` make up `done`.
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
    const PathInfo info = LookAtPath(folder.native);
    // A folder that cannot be looked at is passed over with everything below it, and no error is
    // reported.
    if (!info.ok()) {
        return;
    }
    // A folder reached twice (a bind mount, a hard-linked tree) is read once.
    const QByteArray id = QByteArray::number(info.device) + ':' + QByteArray::number(info.node);
    // The colon keeps device 1, node 23 apart from device 12, node 3. The set is shared by the
    // whole recursion, so a folder that leads back to itself also ends here.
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
    list.clear();
    return VisitActTree(folder, [&](const DefectEntry& entry) { list.push_back(entry); });
}

EntryCountsResult MergedCounts(EntryView list, const std::vector<DayNumber>& actDates,
                               DayNumber today)
{
    EntryCountsResult counts;
    DefectEntry scratch;
    for (std::size_t i = 0; i < list.size(); ++i) {
        // The dates run parallel to the list; an entry beyond their end is classified with
        // inspection date 0.
        count(counts, list.read(i, scratch), i < actDates.size() ? actDates[i] : 0, today);
    }
    return counts;
}

ActScanFold::ActScanFold(EntryList& list, std::vector<DayNumber>& actDates, DayNumber today,
                         const ScanHooks& hooks)
    : m_list(&list), m_dates(&actDates), m_today(today), m_hooks(hooks)
{
    // Whatever the caller's lists held is dropped here. Only their addresses are kept, so both
    // must outlive the fold.
    m_list->clear();
    m_dates->clear();
}

// Here entries reach the caller only through the sink, whose `clear` must drop what `add` gathered
// if it is to agree with the counts.
ActScanFold::ActScanFold(DayNumber today, Sink sink, const ScanHooks& hooks)
    : m_today(today), m_hooks(hooks), m_sink(std::move(sink))
{
}

void ActScanFold::damaged(const QString& path, const QString& error)
{
    // Damaged or unreadable alike: told, not counted.
    m_result.acts << path;
    // The running totals stay as they are, so a damaged file does not prevent the reset in read()
    // after a later one.
    m_result.damaged.push_back({path, error});
}

void ActScanFold::read(const QString& path, ActContent& act)
{
    m_result.acts << path;
    DayNumber inspection = 0;
    tryParseShortDate(QByteArrayView(act.header.InspectionDate), inspection);
    // Counted as entries come in: an entry's status does not depend on the others, so this
    // is the count from scratch after every file without reading the list again.
    EntryCountsResult& counts = m_result.counts;
    for (DefectEntry& entry : act.entries) {
        count(counts, entry, inspection, m_today);
        m_eliminated += entry.EliminationDate != 0 ? 1 : 0;
        ++m_size;
        // The sink comes before the list because push_back moves the entry away; counting and the
        // elimination test need it whole too.
        if (m_sink.add) {
            m_sink.add(entry, inspection);
        }
        if (m_list) {
            m_list->push_back(std::move(entry));
            m_dates->push_back(inspection);
        }
    }
    if (m_hooks.actRead) {
        m_hooks.actRead(path, act.header);
    }
    // Both totals span all files since the last reset, and neither goes down in between. If the
    // first file has 3 of 3 entries eliminated, it is worked out and the totals return to 0. If
    // the second has 2 of 3, the totals stay, and a third with 4 of 4 makes 6 of 7: after one open
    // entry no later file can bring a reset. The zero test keeps a file without entries from
    // counting as worked out.
    if (m_size != 0 && m_eliminated == m_size) {
        m_result.workedOut << path;
        if (m_hooks.workedOut) {
            m_hooks.workedOut(path, act.header);
        }
        if (m_list) {
            m_list->clear();
            m_dates->clear();
        }
        if (m_sink.clear) {
            m_sink.clear();
        }
        // `counts` refers into m_result, so this resets the reported counts, while the paths in
        // `acts`, `workedOut` and `damaged` remain.
        counts = EntryCountsResult();
        m_size = 0;
        m_eliminated = 0;
    }
}

void ScanActsInto(const QString& folder, ActScanFold& fold, const ScanHooks& hooks)
{
    const std::vector<ListedFile> files = ListActFiles(folder);
    const int found = static_cast<int>(files.size());
    // Grown once: a list doubling as it goes costs more memory at its peak.
    QStringList& acts = fold.result().acts;
    acts.reserve(acts.size() + found);
    ActFileReader reader;
    for (int i = 0; i < found; ++i) {
        const ListedFile& file = files[static_cast<std::size_t>(i)];
        QString error;
        if (reader.load(file.native, file.path, error) != ActLoadResult::Loaded) {
            fold.damaged(file.path, error);
        } else {
            fold.read(file.path, reader.act());
        }
        // Called after damaged files as well, so the last call reports `found` of `found`; an
        // empty folder gives no call. Progress uses the hooks passed here, while read() uses those
        // the fold was built with.
        if (hooks.progress) {
            hooks.progress(i + 1, found);
        }
    }
}

ScanResult ScanActs(const QString& folder, EntryList& list, std::vector<DayNumber>& actDates,
                    DayNumber today, const ScanHooks& hooks)
{
    ActScanFold fold(list, actDates, today, hooks);
    ScanActsInto(folder, fold, hooks);
    // result() gives a reference into the fold, so without the move the whole result would be
    // copied.
    return std::move(fold.result());
}

TreeScanResult VisitActTree(const QString& folder,
                            const std::function<void(const DefectEntry&)>& visit)
{
    TreeScanResult result;
    const std::vector<ListedFile> files = ListActTree(folder);
    result.acts.reserve(static_cast<qsizetype>(files.size()));
    ActFileReader reader;
    for (const ListedFile& file : files) {
        // Noted before loading, so a damaged file stands in both `acts` and `damaged`.
        result.acts << file.path;
        QString error;
        if (reader.load(file.native, file.path, error) != ActLoadResult::Loaded) {
            result.damaged.push_back({file.path, error});
            continue;
        }
        for (const DefectEntry& entry : reader.act().entries) {
            visit(entry);
        }
    }
    return result;
}

} // namespace dorvant
