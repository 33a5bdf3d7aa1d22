#include "editor/database/ActSync.h"

#include "common/platform/PathInfo.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QHash>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>
#include <utility>

namespace dorvant {

namespace {

QByteArray withSlash(QByteArray path)
{
    if (!path.endsWith('/')) {
        path += '/';
    }
    return path;
}

QString withSlash(QString path)
{
    if (!path.endsWith(QLatin1Char('/'))) {
        path += QLatin1Char('/');
    }
    return path;
}

} // namespace

namespace {

// Acts are written in transactions of a few hundred: each act is whole or absent after an
// interruption, and the database is not flushed once per act. The report counts an act
// loaded or removed only once its transaction is committed.
class Batch
{
public:
    Batch(ActStore& store, qint64 unitId, SyncReport& report)
        : m_store(store), m_unitId(unitId), m_report(report)
    {
    }
    ~Batch()
    {
        if (m_open) {
            m_store.rollback();
        }
    }
    // Before each change.
    bool open()
    {
        if (m_open) {
            return true;
        }
        m_open = m_store.begin();
        m_changes = 0;
        return m_open;
    }
    // After each change; `loaded` and `removed` count what it did, `weight` how much it
    // wrote (an act's pictures count one each).
    bool changed(int loaded = 0, int removed = 0, int weight = 1)
    {
        m_loaded += loaded;
        m_removed += removed;
        m_changes += weight;
        return m_changes < kChanges || commit();
    }
    bool commit()
    {
        if (!m_open) {
            return true;
        }
        if (!m_store.countChange(m_unitId)) {
            return false; // still open: rolled back at the end
        }
        m_open = false;
        if (!m_store.commit()) {
            return false;
        }
        m_report.loaded += std::exchange(m_loaded, 0);
        m_report.removed += std::exchange(m_removed, 0);
        return true;
    }

private:
    static constexpr int kChanges = 200;
    ActStore& m_store;
    qint64 m_unitId;
    SyncReport& m_report;
    bool m_open = false;
    int m_changes = 0;
    int m_loaded = 0;  // in the open transaction
    int m_removed = 0; // in the open transaction
};

// Whether the planner's statistics are worth refreshing after `changed` acts of `acts`
// were stored or removed: a first load, or as PostgreSQL's own autoanalyze judges, a tenth of
// the rows and some more. A few changed acts leave the plans as they are and cost no ANALYZE.
bool statisticsStale(std::size_t changed, std::size_t acts, bool firstLoad)
{
    return changed > 0 && (firstLoad || changed >= 20 + acts / 10);
}

} // namespace

namespace {

// One act file on its way into the database.
struct PendingAct
{
    enum Step
    {
        Unchanged, // same size and time: nothing read
        Touch,     // same bytes, new time
        Put,       // new, changed or damaged: stored again
        StillDamaged,
    };
    ActRecord act;
    const StoredActFile* before = nullptr;
    Step step = Put;
    ActContent content;
    PhotoPlan photos;
};

// The entries of an act whose file was not read (its photo folder changed): for matching
// its pictures to its defects; none when it cannot be read.
void readEntries(const ListedFile& file, PendingAct& p)
{
    QByteArray bytes;
    QString error;
    ActContent content;
    if (ReadActFileBytes(file.native, file.path, bytes, error) == ActLoadResult::Loaded &&
        ReadActBytes(bytes, file.path, content, error)) {
        p.content = std::move(content);
    }
}

// What becomes of the act's photo folder, decided beside the reading of the act.
void planPhotos(const ListedFile& file, PendingAct& p, const StoredPhotoFolder* stored,
                const KnownPhotoFiles& known, const PhotoPreparer& preparer)
{
    QByteArray signature;
    if (!PhotoFolderSignature(file.path, signature)) {
        // A replaced act's photos go with it.
        p.photos.step = stored && p.step != PendingAct::Put ? PhotoPlan::Remove : PhotoPlan::None;
        return;
    }
    if (p.step != PendingAct::Put && stored && stored->signature == signature) {
        p.photos.step = PhotoPlan::Same;
        p.photos.folder = *stored;
        return;
    }
    if (p.step == PendingAct::Unchanged || p.step == PendingAct::Touch) {
        readEntries(file, p);
    }
    PlanPhotoFolder(file.path, p.content.entries, signature, known, preparer, p.photos);
}

// Runs `work(i)` for i below `count` on every core.
void onEveryCore(std::size_t count, const std::function<void(std::size_t)>& work)
{
    std::atomic<std::size_t> next{0};
    const auto run = [&] {
        for (std::size_t i = next++; i < count; i = next++) {
            work(i);
        }
    };
    const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 8);
    std::vector<std::thread> pool;
    for (std::size_t t = 1; t < threads && t < count; ++t) {
        pool.emplace_back(run);
    }
    run();
    for (std::thread& thread : pool) {
        thread.join();
    }
}

bool sameFile(const StoredActFile* before, const ActRecord& act)
{
    return before && before->size == act.size && before->modifiedNs == act.modifiedNs;
}

// Reads, checks and parses the act unless its size and time say it is the stored one: the
// part of a sync that needs no database, done for some acts while the others are written.
void readPending(const ListedFile& file, PendingAct& p)
{
    ActRecord& act = p.act;
    if (sameFile(p.before, act) && p.before->error.isNull()) {
        p.step = PendingAct::Unchanged;
        return;
    }
    QByteArray bytes;
    if (ReadActFileBytes(file.native, file.path, bytes, act.error) == ActLoadResult::Loaded) {
        act.digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
        if (p.before && p.before->error.isNull() && p.before->digest == act.digest) {
            p.step = PendingAct::Touch;
            return;
        }
        if (!ReadActBytes(bytes, file.path, p.content, act.error)) {
            p.content = ActContent();
        }
    }
    if (!act.error.isNull()) {
        // Told again at every sync while it stays damaged, stored once.
        p.step = sameFile(p.before, act) && p.before->error == act.error ? PendingAct::StillDamaged
                                                                         : PendingAct::Put;
        return;
    }
    act.header = p.content.header;
    p.step = PendingAct::Put;
}

} // namespace

bool SyncUnit(ActStore& store, const QString& unitName, const QString& folder, SyncReport& report,
              QString& error, const PhotoPreparer& photos)
{
    qint64 unitId = 0;
    std::vector<StoredActFile> stored;
    std::vector<StoredPhotoFolder> photoFolders;
    KnownPhotoFiles knownPhotos;
    if (!store.unit(unitName, true, unitId) || !store.actFiles(unitId, stored) ||
        !store.photoFolders(unitId, photoFolders) ||
        !store.photoFiles(unitId, [&](const PhotoLink& link) { knownPhotos.add(link); })) {
        error = store.error();
        return false;
    }
    QHash<qint64, const StoredPhotoFolder*> photoFolderOf;
    for (const StoredPhotoFolder& f : photoFolders) {
        photoFolderOf.insert(f.actId, &f);
    }
    QHash<QByteArray, const StoredActFile*> storedByPath;
    for (const StoredActFile& act : stored) {
        storedByPath.insert(act.nativePath, &act);
    }
    const ListedFile root = FolderOf(folder);
    const QByteArray nativeRoot = withSlash(root.native);
    const QString shownRoot = withSlash(root.path);
    const std::vector<ListedFile> files = ListActTree(folder);
    // An unmounted share looks like an empty folder: it must not empty the unit.
    if (files.empty() && !stored.empty()) {
        error = QStringLiteral("в папке «%1» нет ни одного акта, а в базе их %2: папка не "
                               "подключена? База не изменена")
                    .arg(folder)
                    .arg(stored.size());
        return false;
    }
    // What the database holds of each file, taken out of the map here: what stays in it is
    // gone from the folder.
    std::vector<const StoredActFile*> before(files.size());
    for (std::size_t i = 0; i < files.size(); ++i) {
        before[i] = storedByPath.take(files[i].native.mid(nativeRoot.size()));
    }
    Batch batch(store, unitId, report);
    const auto failed = [&] {
        error = store.error();
        return false;
    };
    report.found = static_cast<int>(files.size());
    // The acts are read in chunks, the next chunk on another thread while this one is
    // written: only two chunks are held at a time.
    constexpr std::size_t kChunk = 64;
    const auto readChunk = [&](std::size_t from) {
        std::vector<PendingAct> chunk;
        for (std::size_t i = from; i < std::min(from + kChunk, files.size()); ++i) {
            const ListedFile& file = files[i];
            PendingAct& p = chunk.emplace_back();
            ActRecord& act = p.act;
            act.nativePath = file.native.mid(nativeRoot.size());
            act.path = file.path.mid(shownRoot.size());
            act.sortKey = ActSortKey(act.path);
            act.archived = act.path.contains(QLatin1Char('/'));
            if (const PathInfo info = LookAtPath(file.native); info.ok()) {
                act.size = info.size;
                act.modifiedNs = info.modifiedNs;
            } else {
                act.size = -1;
            }
            p.before = before[i];
            act.replaces = p.before ? p.before->id : 0;
            readPending(file, p);
            planPhotos(file, p, p.before ? photoFolderOf.value(p.before->id) : nullptr, knownPhotos,
                       photos);
        }
        return chunk;
    };
    std::future<std::vector<PendingAct>> ahead;
    if (!files.empty()) {
        ahead = std::async(std::launch::async, readChunk, 0);
    }
    // Waits for the reading ahead also when a write fails.
    const auto waitAhead = qScopeGuard([&] {
        if (ahead.valid()) {
            ahead.wait();
        }
    });
    // Digests whose pictures this sync found stored or stored itself, and those that could
    // not be prepared, with the reason the document gives.
    QSet<QByteArray> storedDigests;
    QHash<QByteArray, QString> failedDigests;
    bool photoRowsChanged = false;
    // The pictures of a chunk's folders that the database lacks, prepared on every core a
    // few at a time (bounded memory) and stored outside the acts' transactions, so that no
    // write lock is held while pictures are decoded.
    const auto preparePictures = [&](const std::vector<PendingAct>& chunk) {
        std::vector<QByteArray> digests;
        QHash<QByteArray, QString> paths;
        for (const PendingAct& p : chunk) {
            if (p.photos.step != PhotoPlan::Write) {
                continue;
            }
            for (const PhotoLink& link : p.photos.links) {
                if (link.kind == PhotoLink::Linked && !link.digest.isEmpty() &&
                    !storedDigests.contains(link.digest) && !failedDigests.contains(link.digest) &&
                    !paths.contains(link.digest)) {
                    paths.insert(link.digest, QDir(p.photos.folderPath).filePath(link.file));
                    digests.push_back(link.digest);
                }
            }
        }
        std::vector<QByteArray> present;
        if (digests.empty() || !store.presentBlobs(digests, present)) {
            return digests.empty();
        }
        for (const QByteArray& digest : present) {
            storedDigests.insert(digest);
            paths.remove(digest);
        }
        std::erase_if(digests, [&](const QByteArray& d) { return !paths.contains(d); });
        if (digests.empty()) {
            return true;
        }
        if (!batch.commit()) {
            return false;
        }
        constexpr std::size_t kAtOnce = 16;
        for (std::size_t from = 0; from < digests.size(); from += kAtOnce) {
            struct Made
            {
                QString path;
                PhotoBlob blob;
                QString problem;
                bool ok = false;
            };
            std::vector<Made> made(std::min(kAtOnce, digests.size() - from));
            for (std::size_t i = 0; i < made.size(); ++i) {
                made[i].path = paths.value(digests[from + i]);
            }
            onEveryCore(made.size(), [&](std::size_t i) {
                made[i].ok =
                    photos.prepare && photos.prepare(made[i].path, made[i].blob, made[i].problem);
            });
            if (!batch.open() || !store.lockPhotos(false)) {
                return false;
            }
            for (std::size_t i = 0; i < made.size(); ++i) {
                const QByteArray& digest = digests[from + i];
                if (!made[i].ok) {
                    failedDigests.insert(digest, made[i].problem);
                    continue;
                }
                made[i].blob.digest = digest;
                if (!store.putPhotoBlob(made[i].blob)) {
                    return false;
                }
                storedDigests.insert(digest);
                ++report.photosPrepared;
            }
            if (!batch.commit()) {
                return false;
            }
        }
        return true;
    };
    // The act's folder as planned, in the act's transaction. A picture another sync's sweep
    // removed since it was found stored is prepared again here.
    const auto writePhotos = [&](qint64 actId, PhotoPlan plan) {
        std::vector<QByteArray> digests;
        for (PhotoLink& link : plan.links) {
            if (const auto failure = failedDigests.constFind(link.digest);
                !link.digest.isEmpty() && failure != failedDigests.constEnd()) {
                link.reason = *failure;
                link.digest.clear();
            }
            if (!link.digest.isEmpty()) {
                digests.push_back(link.digest);
            }
        }
        std::vector<QByteArray> present;
        if (!store.lockPhotos(false) || !store.presentBlobs(digests, present)) {
            return false;
        }
        const QSet<QByteArray> there(present.begin(), present.end());
        for (PhotoLink& link : plan.links) {
            if (link.digest.isEmpty() || there.contains(link.digest)) {
                continue;
            }
            PhotoBlob blob;
            QString problem;
            const QString path = QDir(plan.folderPath).filePath(link.file);
            if (!photos.prepare || !photos.prepare(path, blob, problem)) {
                link.reason = problem;
                link.digest.clear();
                continue;
            }
            blob.digest = link.digest;
            if (!store.putPhotoBlob(blob)) {
                return false;
            }
            ++report.photosPrepared;
        }
        photoRowsChanged = true;
        ++report.photoFolders;
        return store.putActPhotos(actId, unitId, plan.folder, plan.links);
    };
    const auto tellProblems = [&](const PhotoPlan& plan) {
        if (!plan.folder.problems.isEmpty()) {
            report.photoProblems << plan.folder.problems.split(QLatin1Char('\n'));
        }
    };
    const auto hadPhotos = [&](const StoredActFile* act) {
        return act && photoFolderOf.contains(act->id);
    };
    for (std::size_t from = 0; from < files.size(); from += kChunk) {
        const std::vector<PendingAct> chunk = ahead.get();
        if (from + kChunk < files.size()) {
            ahead = std::async(std::launch::async, readChunk, from + kChunk);
        }
        if (!preparePictures(chunk)) {
            return failed();
        }
        for (std::size_t k = 0; k < chunk.size(); ++k) {
            const PendingAct& p = chunk[k];
            const ListedFile& file = files[from + k];
            switch (p.step) {
            case PendingAct::Unchanged:
                ++report.unchanged;
                break;
            case PendingAct::StillDamaged:
                report.damaged.push_back({file.path, p.act.error});
                ++report.unchanged;
                break;
            case PendingAct::Touch:
                if (!batch.open() || !store.touchAct(p.before->id, p.act.size, p.act.modifiedNs) ||
                    !batch.changed()) {
                    return failed();
                }
                ++report.unchanged;
                break;
            case PendingAct::Put: {
                if (!p.act.error.isNull()) {
                    report.damaged.push_back({file.path, p.act.error});
                }
                qint64 id = 0;
                if (!batch.open() ||
                    (hadPhotos(p.before) && !store.removeActPhotos(p.before->id)) ||
                    !store.putAct(unitId, p.act, p.content.entries, id) ||
                    (p.photos.step == PhotoPlan::Write && !writePhotos(id, p.photos)) ||
                    !batch.changed(1, 0, 1 + int(p.photos.links.size()))) {
                    return failed();
                }
                photoRowsChanged = photoRowsChanged || hadPhotos(p.before);
                tellProblems(p.photos);
                continue;
            }
            }
            // The photo folder of an act kept as it was.
            switch (p.photos.step) {
            case PhotoPlan::None:
                break;
            case PhotoPlan::Same:
                tellProblems(p.photos);
                break;
            case PhotoPlan::Remove:
                photoRowsChanged = true;
                if (!batch.open() || !store.removeActPhotos(p.before->id) || !batch.changed()) {
                    return failed();
                }
                break;
            case PhotoPlan::Write:
                if (!batch.open() || !writePhotos(p.before->id, p.photos) ||
                    !batch.changed(0, 0, 1 + int(p.photos.links.size()))) {
                    return failed();
                }
                tellProblems(p.photos);
                break;
            }
        }
    }
    for (const StoredActFile* gone : std::as_const(storedByPath)) {
        if (!batch.open() || (hadPhotos(gone) && !store.removeActPhotos(gone->id)) ||
            !store.removeAct(gone->id) || !batch.changed(0, 1)) {
            return failed();
        }
        photoRowsChanged = photoRowsChanged || hadPhotos(gone);
    }
    if (!batch.commit() || !store.markSynced(unitId, QDateTime::currentSecsSinceEpoch())) {
        return failed();
    }
    // Pictures that no act holds any more, once the acts that held them are committed; the
    // sweep waits for other syncs' photo writes and they for it.
    if (photoRowsChanged || report.photosPrepared > 0) {
        if (!store.begin() || !store.lockPhotos(true) ||
            !store.removeOrphanBlobs(report.photosRemoved) || !store.commit()) {
            const QString kept = store.error();
            store.rollback();
            error = kept;
            return false;
        }
    }
    const std::size_t changed = std::size_t(report.loaded + report.removed);
    return !statisticsStale(changed, std::max(stored.size(), files.size()), stored.empty()) ||
           store.refreshStatistics() || failed();
}

bool ReadUnitsList(ActStore& store, const std::vector<StoredUnit>& units, const EntryFilter& filter,
                   const std::function<void(const DefectEntry&)>& visit, StoredList& list,
                   QString& error)
{
    return ReadUnitsList(
        store, units, filter, [&](const DefectEntry& e, qint64) { visit(e); }, list, error);
}

bool ReadUnitsList(ActStore& store, const std::vector<StoredUnit>& units, const EntryFilter& filter,
                   const std::function<void(const DefectEntry&, qint64 actId)>& visit,
                   StoredList& list, QString& error)
{
    if (!store.beginRead()) {
        error = store.error();
        return false;
    }
    bool started = false;
    for (const StoredUnit& unit : units) {
        QByteArray from; // the list's start in this unit: all of it once started
        bool found = true;
        qint64 count = 0;
        const bool ok = store.damagedActs(unit.id,
                                          [&](const QString& path, const QString& why) {
                                              list.damaged.push_back({path, why});
                                          }) &&
                        (started || store.firstOpenAct(unit.id, from, found)) &&
                        (!found || (store.entriesFrom(unit.id, from, count) &&
                                    store.readFiltered(unit.id, from, filter, visit)));
        if (!ok) {
            error = store.error();
            store.endRead();
            return false;
        }
        started = started || found;
        list.entries += count;
    }
    store.endRead();
    return true;
}

bool ReadUnits(ActStore& store, const std::vector<StoredUnit>& units, StoredScope scope,
               const std::function<void(ReadBackAct&)>& visit, QString& error)
{
    for (const StoredUnit& unit : units) {
        if (!store.readActs(unit.id, scope == StoredScope::Tree, visit)) {
            error = store.error();
            return false;
        }
    }
    return true;
}

} // namespace dorvant
