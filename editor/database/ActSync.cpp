#include "editor/database/ActSync.h"

#include <QCryptographicHash>
#include <QHash>

#include <sys/stat.h>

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
// interruption, and the database is not flushed once per act.
class Batch
{
public:
    explicit Batch(ActStore& store) : m_store(store) {}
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
    // After each change.
    bool changed() { return ++m_changes < kChanges || commit(); }
    bool commit()
    {
        if (!m_open) {
            return true;
        }
        m_open = false;
        return m_store.commit();
    }

private:
    static constexpr int kChanges = 200;
    ActStore& m_store;
    bool m_open = false;
    int m_changes = 0;
};

} // namespace

bool SyncUnit(ActStore& store, const QString& unitName, const QString& folder, SyncReport& report,
              QString& error)
{
    qint64 unitId = 0;
    std::vector<StoredActFile> stored;
    if (!store.unit(unitName, true, unitId) || !store.actFiles(unitId, stored)) {
        error = store.error();
        return false;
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
    Batch batch(store);
    const auto failed = [&] {
        error = store.error();
        return false;
    };
    report.found = static_cast<int>(files.size());
    for (const ListedFile& file : files) {
        ActRecord act;
        act.nativePath = file.native.mid(nativeRoot.size());
        act.path = file.path.mid(shownRoot.size());
        act.sortKey = ActSortKey(act.path);
        act.archived = act.path.contains(QLatin1Char('/'));
        struct stat info;
        if (::stat(file.native.constData(), &info) == 0) {
            act.size = info.st_size;
            act.modifiedNs = qint64(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
        } else {
            act.size = -1;
        }
        const StoredActFile* before = storedByPath.take(act.nativePath);
        act.replaces = before ? before->id : 0;
        if (before && before->size == act.size && before->modifiedNs == act.modifiedNs &&
            before->error.isNull()) {
            ++report.unchanged;
            continue;
        }
        QByteArray bytes;
        ActContent content;
        const ActLoadResult read = ReadActFileBytes(file.native, file.path, bytes, act.error);
        if (read == ActLoadResult::Loaded) {
            act.digest = QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
            if (before && before->error.isNull() && before->digest == act.digest) {
                if (!batch.open() || !store.touchAct(before->id, act.size, act.modifiedNs) ||
                    !batch.changed()) {
                    return failed();
                }
                ++report.unchanged;
                continue;
            }
            if (!ReadActBytes(bytes, file.path, content, act.error)) {
                content = ActContent();
            }
        }
        if (!act.error.isNull()) {
            report.damaged.push_back({file.path, act.error});
            // Told again at every sync while it stays damaged, stored once.
            if (before && before->size == act.size && before->modifiedNs == act.modifiedNs &&
                before->error == act.error) {
                ++report.unchanged;
                continue;
            }
        } else {
            act.header = content.header;
        }
        if (!batch.open() || !store.putAct(unitId, act, content.entries) || !batch.changed()) {
            return failed();
        }
        ++report.loaded;
    }
    for (const StoredActFile* gone : std::as_const(storedByPath)) {
        if (!batch.open() || !store.removeAct(gone->id) || !batch.changed()) {
            return failed();
        }
        ++report.removed;
    }
    if (!batch.commit()) {
        return failed();
    }
    return report.loaded + report.removed == 0 || store.refreshStatistics() || failed();
}

bool ReadUnitsList(ActStore& store, const std::vector<StoredUnit>& units, const EntryFilter& filter,
                   const std::function<void(const DefectEntry&)>& visit, StoredList& list,
                   QString& error)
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
