// The acts database in a SQLite file (its C library): every statement of this back end.
#include "editor/database/StoreCommon.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>

#include <sqlite3.h>

#include <cstring>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dorvant {

namespace {

const char* const kSchema = R"(
CREATE TABLE schema_version (version INTEGER NOT NULL);
CREATE TABLE units (
    id INTEGER PRIMARY KEY,
    name TEXT NOT NULL UNIQUE
);
CREATE TABLE acts (
    id INTEGER PRIMARY KEY,
    unit_id INTEGER NOT NULL REFERENCES units(id) ON DELETE CASCADE,
    path TEXT NOT NULL,
    native_path BLOB NOT NULL,
    sort_key BLOB NOT NULL,
    archived INTEGER NOT NULL,
    size INTEGER NOT NULL,
    modified_ns INTEGER NOT NULL,
    digest BLOB NOT NULL,
    error TEXT,
    inspection_date BLOB NOT NULL, section_no BLOB NOT NULL, station BLOB NOT NULL,
    foreman_name BLOB NOT NULL, chairman_name BLOB NOT NULL, chairman_post BLOB NOT NULL,
    member1_name BLOB NOT NULL, member1_post BLOB NOT NULL,
    member2_name BLOB NOT NULL, member2_post BLOB NOT NULL,
    entry_count INTEGER NOT NULL,
    open_count INTEGER NOT NULL,
    UNIQUE (unit_id, native_path)
);
CREATE INDEX acts_in_order ON acts (unit_id, sort_key);
-- No foreign key: an act's entries are removed with it, without a check per row.
CREATE TABLE entries (
    act_id INTEGER NOT NULL,
    unit_id INTEGER NOT NULL,
    position INTEGER NOT NULL,
    place BLOB NOT NULL,
    phrase_code INTEGER NOT NULL,
    free_text BLOB NOT NULL,
    deadline INTEGER NOT NULL,
    responsible_index INTEGER NOT NULL,
    responsible_text BLOB NOT NULL,
    elimination_date INTEGER NOT NULL,
    station BLOB NOT NULL,
    section_no BLOB NOT NULL,
    PRIMARY KEY (act_id, position)
) WITHOUT ROWID;
CREATE INDEX entries_open ON entries (unit_id, deadline) WHERE elimination_date = 0;
CREATE INDEX entries_late ON entries (unit_id)
    WHERE elimination_date <> 0 AND deadline < elimination_date;
INSERT INTO schema_version (version) VALUES (2);
)";

// From the first schema: the per-act counts and the unit of each entry that the lists are
// read by. (Its foreign key from entries to acts stays: SQLite cannot drop one in place.)
const char* const kMigrateTo2 = R"(
ALTER TABLE acts ADD COLUMN entry_count INTEGER NOT NULL DEFAULT 0;
ALTER TABLE acts ADD COLUMN open_count INTEGER NOT NULL DEFAULT 0;
ALTER TABLE entries ADD COLUMN unit_id INTEGER NOT NULL DEFAULT 0;
UPDATE entries SET unit_id = (SELECT unit_id FROM acts WHERE acts.id = entries.act_id);
UPDATE acts SET
    entry_count = (SELECT count(*) FROM entries WHERE act_id = acts.id),
    open_count = (SELECT count(*) FROM entries WHERE act_id = acts.id AND elimination_date = 0);
DROP INDEX IF EXISTS entries_open_by_deadline;
CREATE INDEX entries_open ON entries (unit_id, deadline) WHERE elimination_date = 0;
CREATE INDEX entries_late ON entries (unit_id)
    WHERE elimination_date <> 0 AND deadline < elimination_date;
UPDATE schema_version SET version = 2;
)";

QString ownerOf(const struct stat& info)
{
    const passwd* account = ::getpwuid(info.st_uid);
    return account ? QString::fromLocal8Bit(account->pw_name) : QString::number(info.st_uid);
}

// Why this account cannot use the file as `mode` needs, before SQLite tries: the files another
// account left beside it, missing rights, or a read that would leave files that lock its
// owner out. Empty when nothing is in the way.
QString accessProblem(const QString& path, StoreMode mode)
{
    const QByteArray native = QFile::encodeName(path);
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray nativeFolder = QFile::encodeName(folder);
    const bool write = mode == StoreMode::Write;
    struct stat db;
    const bool exists = ::stat(native.constData(), &db) == 0;
    if (exists && ::access(native.constData(), write ? R_OK | W_OK : R_OK) != 0) {
        return QStringLiteral("нет прав на %1 базы «%2» (владелец %3)")
            .arg(write ? QStringLiteral("запись") : QStringLiteral("чтение"), path, ownerOf(db));
    }
    QStringList blocking;
    bool missing = false;
    for (const char* suffix : {"-wal", "-shm"}) {
        const QByteArray file = native + suffix;
        struct stat info;
        if (::stat(file.constData(), &info) != 0) {
            missing = true;
        } else if (::access(file.constData(), write ? R_OK | W_OK : R_OK) != 0) {
            blocking
                << QStringLiteral("«%1» (владелец %2)").arg(QFile::decodeName(file), ownerOf(info));
        }
    }
    if (!blocking.isEmpty()) {
        return QStringLiteral("нет прав на %1 файлов базы %2: их оставил другой пользователь; "
                              "удалите их, когда базу никто не открыл, или дайте права")
            .arg(write ? QStringLiteral("запись") : QStringLiteral("чтение"),
                 blocking.join(QStringLiteral(", ")));
    }
    const bool folderWritable = ::access(nativeFolder.constData(), W_OK | X_OK) == 0;
    if (write) {
        // A new file needs its journal, a file without its -wal and -shm needs them made.
        return folderWritable || (exists && !missing)
                   ? QString()
                   : QStringLiteral("нет прав на запись в папку «%1» базы «%2»").arg(folder, path);
    }
    // A database in WAL mode cannot be read without its -wal and -shm files: SQLite would
    // create them for this account, and the owner could then no longer write.
    char header[20] = {};
    QFile file(path);
    const bool wal = missing && file.open(QIODevice::ReadOnly) &&
                     file.read(header, sizeof header) == sizeof header &&
                     memcmp(header, "SQLite format 3", 16) == 0 && header[18] == 2;
    if (!wal) {
        return {};
    }
    if (!folderWritable) {
        return QStringLiteral("нет прав на запись в папку «%1»: без файлов «%2-wal» и «%2-shm» "
                              "базу не прочитать, а создать их здесь нельзя; их оставит "
                              "загрузка (sync) владельцем базы (%3)")
            .arg(folder, path, ownerOf(db));
    }
    if (::geteuid() != 0 && ::geteuid() != db.st_uid) {
        return QStringLiteral("рядом с базой «%1» нет файлов «%1-wal» и «%1-shm»: созданные от "
                              "имени другого пользователя, они закрыли бы базу для загрузок её "
                              "владельца (%2); их оставит его загрузка (sync)")
            .arg(path, ownerOf(db));
    }
    return {};
}

class Statement
{
public:
    Statement() = default;
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;
    ~Statement() { sqlite3_finalize(m_stmt); }

    bool prepare(sqlite3* db, const char* sql)
    {
        sqlite3_finalize(m_stmt);
        m_stmt = nullptr;
        return sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) == SQLITE_OK;
    }
    sqlite3_stmt* get() const { return m_stmt; }
    void reset()
    {
        sqlite3_reset(m_stmt);
        sqlite3_clear_bindings(m_stmt);
    }
    void bind(int i, qint64 value) { sqlite3_bind_int64(m_stmt, i, value); }
    void bind(int i, const QByteArray& blob)
    {
        // An empty blob stays a blob (not NULL): columns are NOT NULL.
        // Not copied: every caller steps the statement while the bytes are still there.
        sqlite3_bind_blob(m_stmt, i, blob.constData() ? blob.constData() : "", int(blob.size()),
                          SQLITE_STATIC);
    }
    void bind(int i, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(m_stmt, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    void bindNull(int i) { sqlite3_bind_null(m_stmt, i); }
    qint64 integer(int i) const { return sqlite3_column_int64(m_stmt, i); }
    QByteArray blob(int i) const
    {
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, i)),
                          sqlite3_column_bytes(m_stmt, i));
    }
    QString text(int i) const
    {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i)),
                                 sqlite3_column_bytes(m_stmt, i));
    }
    bool isNull(int i) const { return sqlite3_column_type(m_stmt, i) == SQLITE_NULL; }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

// The entry of a row that holds kEntryColumns from `first` on.
DefectEntry entryOf(const Statement& row, int first)
{
    DefectEntry e;
    e.Place = row.blob(first);
    e.PhraseCode = static_cast<quint8>(row.integer(first + 1));
    e.FreeText = row.blob(first + 2);
    e.Deadline = static_cast<DayNumber>(row.integer(first + 3));
    e.ResponsibleIndex = static_cast<quint8>(row.integer(first + 4));
    e.ResponsibleText = row.blob(first + 5);
    e.EliminationDate = static_cast<DayNumber>(row.integer(first + 6));
    e.Station = row.blob(first + 7);
    e.SectionNo = row.blob(first + 8);
    return e;
}

class SqliteStore final : public ActStore
{
public:
    ~SqliteStore() override { sqlite3_close_v2(m_db); }

    bool open(const QString& path, StoreMode mode)
    {
        if (mode == StoreMode::Read && !QFileInfo(path).isFile()) {
            m_error = QStringLiteral("база «%1» не найдена: сначала dorvant-cli sync").arg(path);
            return false;
        }
        if (const QString problem = accessProblem(path, mode); !problem.isEmpty()) {
            m_error = problem;
            return false;
        }
        // One thread uses the connection: no lock around every call. Memory statistics
        // would take a global lock per allocation.
        static const bool configured = [] {
            sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
            return true;
        }();
        Q_UNUSED(configured);
        // A query opens the file read-only: it writes nothing, and creates nothing beside it
        // that accessProblem() did not find there.
        const int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_URI |
                          (mode == StoreMode::Read ? SQLITE_OPEN_READONLY
                                                   : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        const QByteArray uri = "file:" + QFile::encodeName(path).toPercentEncoding("/") +
                               (mode == StoreMode::Read ? "?mode=ro" : "?mode=rwc");
        if (sqlite3_open_v2(uri.constData(), &m_db, flags, nullptr) != SQLITE_OK) {
            return failed(QStringLiteral("база «%1» не открывается").arg(path));
        }
        sqlite3_busy_timeout(m_db, 30000);
        if (mode == StoreMode::Write) {
            // The -wal and -shm files stay (emptied) when the last connection closes: a reader
            // of another account then finds them and never has to create its own, which
            // would lock this account out of its database.
            int persist = 1;
            sqlite3_file_control(m_db, nullptr, SQLITE_FCNTL_PERSIST_WAL, &persist);
        }
        if (!exec("PRAGMA foreign_keys = ON")) {
            return failed(QStringLiteral("база «%1»").arg(path));
        }
        if (!prepareSchema(path, mode)) {
            return false;
        }
        // Only once the file is known to be ours. WAL: a reader never waits for a sync, and a
        // commit needs no rewrite of the file. A page cache large enough that a sync's
        // transaction is not spilled before its commit.
        if (mode == StoreMode::Write &&
            (!exec("PRAGMA journal_mode = WAL") || !exec("PRAGMA synchronous = NORMAL") ||
             !exec("PRAGMA journal_size_limit = 67108864") ||
             !exec("PRAGMA cache_size = -65536"))) {
            return failed(QStringLiteral("база «%1»").arg(path));
        }
        return true;
    }

    bool unit(const QString& name, bool create, qint64& id) override
    {
        Statement find;
        if (!prepare(find, "SELECT id FROM units WHERE name = ?")) {
            return false;
        }
        find.bind(1, name);
        const int rc = sqlite3_step(find.get());
        if (rc == SQLITE_ROW) {
            id = find.integer(0);
            return true;
        }
        if (rc != SQLITE_DONE) {
            return failed(QStringLiteral("чтение подразделений"));
        }
        id = 0;
        if (!create) {
            return true;
        }
        Statement add;
        if (!prepare(add, "INSERT INTO units (name) VALUES (?)")) {
            return false;
        }
        add.bind(1, name);
        if (sqlite3_step(add.get()) != SQLITE_DONE) {
            return failed(QStringLiteral("запись подразделения"));
        }
        id = sqlite3_last_insert_rowid(m_db);
        return true;
    }

    bool units(std::vector<StoredUnit>& out) override
    {
        Statement all;
        if (!prepare(all, "SELECT id, name FROM units")) {
            return false;
        }
        int rc;
        while ((rc = sqlite3_step(all.get())) == SQLITE_ROW) {
            out.push_back({all.integer(0), all.text(1)});
        }
        return rc == SQLITE_DONE || failed(QStringLiteral("чтение подразделений"));
    }

    bool actFiles(qint64 unitId, std::vector<StoredActFile>& out) override
    {
        Statement acts;
        if (!prepare(acts, "SELECT id, native_path, size, modified_ns, digest, error FROM acts "
                           "WHERE unit_id = ?")) {
            return false;
        }
        acts.bind(1, unitId);
        int rc;
        while ((rc = sqlite3_step(acts.get())) == SQLITE_ROW) {
            out.push_back({acts.integer(0), acts.blob(1), acts.integer(2), acts.integer(3),
                           acts.blob(4), acts.isNull(5) ? QString() : acts.text(5)});
        }
        return rc == SQLITE_DONE || failed(QStringLiteral("чтение актов"));
    }

    bool begin() override
    {
        return exec("BEGIN IMMEDIATE") || failed(QStringLiteral("начало записи"));
    }

    bool commit() override
    {
        if (exec("COMMIT")) {
            return true;
        }
        failed(QStringLiteral("запись актов"));
        exec("ROLLBACK");
        return false;
    }

    void rollback() override { exec("ROLLBACK"); }

    bool putAct(qint64 unitId, const ActRecord& act, const EntryList& entries) override
    {
        return writeAct(unitId, act, entries);
    }

    bool touchAct(qint64 actId, qint64 size, qint64 modifiedNs) override
    {
        Statement touch;
        if (!prepare(touch, "UPDATE acts SET size = ?, modified_ns = ? WHERE id = ?")) {
            return false;
        }
        touch.bind(1, size);
        touch.bind(2, modifiedNs);
        touch.bind(3, actId);
        return sqlite3_step(touch.get()) == SQLITE_DONE || failed(QStringLiteral("запись акта"));
    }

    bool refreshStatistics() override
    {
        return exec("PRAGMA optimize") || failed(QStringLiteral("статистика базы"));
    }

    bool removeAct(qint64 actId) override
    {
        // Prepared once: a sync that replaces many acts removes each.
        if (!cached(m_removeEntries, "DELETE FROM entries WHERE act_id = ?") ||
            !cached(m_removeAct, "DELETE FROM acts WHERE id = ?")) {
            return false;
        }
        m_removeEntries.bind(1, actId);
        m_removeAct.bind(1, actId);
        return (sqlite3_step(m_removeEntries.get()) == SQLITE_DONE &&
                sqlite3_step(m_removeAct.get()) == SQLITE_DONE) ||
               failed(QStringLiteral("удаление акта"));
    }

    bool beginRead() override { return exec("BEGIN") || failed(QStringLiteral("чтение актов")); }
    void endRead() override { exec("COMMIT"); }

    bool damagedActs(
        qint64 unitId,
        const std::function<void(const QString& path, const QString& error)>& visit) override
    {
        Statement acts;
        if (!prepare(acts, "SELECT path, error FROM acts WHERE unit_id = ? AND archived = 0 "
                           "AND error IS NOT NULL ORDER BY sort_key")) {
            return false;
        }
        acts.bind(1, unitId);
        int rc;
        while ((rc = sqlite3_step(acts.get())) == SQLITE_ROW) {
            visit(acts.text(0), acts.text(1));
        }
        return rc == SQLITE_DONE || failed(QStringLiteral("чтение актов"));
    }

    bool firstOpenAct(qint64 unitId, QByteArray& sortKey, bool& found) override
    {
        Statement first;
        if (!prepare(first, "SELECT sort_key FROM acts WHERE unit_id = ? AND archived = 0 "
                            "AND open_count > 0 ORDER BY sort_key LIMIT 1")) {
            return false;
        }
        first.bind(1, unitId);
        const int rc = sqlite3_step(first.get());
        found = rc == SQLITE_ROW;
        sortKey = found ? first.blob(0) : QByteArray();
        return found || rc == SQLITE_DONE || failed(QStringLiteral("чтение актов"));
    }

    bool entriesFrom(qint64 unitId, const QByteArray& sortKey, qint64& count) override
    {
        Statement sum;
        if (!prepare(sum, "SELECT coalesce(sum(entry_count), 0) FROM acts WHERE unit_id = ? "
                          "AND archived = 0 AND sort_key >= ?")) {
            return false;
        }
        sum.bind(1, unitId);
        sum.bind(2, sortKey);
        if (sqlite3_step(sum.get()) != SQLITE_ROW) {
            return failed(QStringLiteral("чтение актов"));
        }
        count = sum.integer(0);
        return true;
    }

    bool readFiltered(qint64 unitId, const QByteArray& sortKey, const EntryFilter& filter,
                      const std::function<void(const DefectEntry&)>& visit) override
    {
        QByteArray sql = QByteArray("SELECT ") + kEntryColumns +
                         " FROM entries e JOIN acts a ON a.id = e.act_id WHERE e.unit_id = ? "
                         "AND a.archived = 0 AND a.sort_key >= ? AND ";
        sql += filter.eliminatedLate ? "e.elimination_date <> 0 AND e.deadline < e.elimination_date"
                                     : "e.elimination_date = 0 AND e.deadline BETWEEN ? AND ?";
        sql += " ORDER BY a.sort_key, a.id, e.position";
        Statement rows;
        if (!prepare(rows, sql.constData())) {
            return false;
        }
        rows.bind(1, unitId);
        rows.bind(2, sortKey);
        if (!filter.eliminatedLate) {
            rows.bind(3, qint64(filter.from));
            rows.bind(4, qint64(filter.to));
        }
        int rc;
        while ((rc = sqlite3_step(rows.get())) == SQLITE_ROW) {
            visit(entryOf(rows, 0));
        }
        return rc == SQLITE_DONE || failed(QStringLiteral("чтение записей"));
    }

    bool readActs(qint64 unitId, bool wholeTree,
                  const std::function<void(ReadBackAct&)>& visit) override
    {
        // Within one read transaction: a sync running beside it is not seen half done.
        if (!exec("BEGIN")) {
            return failed(QStringLiteral("чтение актов"));
        }
        const bool ok = readAll(unitId, wholeTree, visit);
        exec("COMMIT");
        return ok;
    }

private:
    bool readAll(qint64 unitId, bool wholeTree, const std::function<void(ReadBackAct&)>& visit)
    {
        Statement acts;
        Statement entries;
        QByteArray sql = "SELECT id, path, error";
        for (const char* column : kHeaderColumns) {
            sql += QByteArray(", ") + column;
        }
        sql += " FROM acts WHERE unit_id = ?";
        if (!wholeTree) {
            sql += " AND archived = 0";
        }
        sql += " ORDER BY sort_key";
        if (!prepare(acts, sql.constData()) ||
            !prepare(entries, (QByteArray("SELECT ") + kEntryColumns +
                               " FROM entries e WHERE act_id = ? ORDER BY position")
                                  .constData())) {
            return false;
        }
        acts.bind(1, unitId);
        int rc;
        ReadBackAct act;
        while ((rc = sqlite3_step(acts.get())) == SQLITE_ROW) {
            act.path = acts.text(1);
            act.error = acts.isNull(2) ? QString() : acts.text(2);
            for (int i = 0; i < ActHeader::FieldCount; ++i) {
                act.content.header.field(i) = acts.blob(3 + i);
            }
            act.content.entries.clear();
            entries.reset();
            entries.bind(1, acts.integer(0));
            int erc;
            while ((erc = sqlite3_step(entries.get())) == SQLITE_ROW) {
                act.content.entries.push_back(entryOf(entries, 0));
            }
            if (erc != SQLITE_DONE) {
                return failed(QStringLiteral("чтение записей акта"));
            }
            visit(act);
        }
        return rc == SQLITE_DONE || failed(QStringLiteral("чтение актов"));
    }

    bool writeAct(qint64 unitId, const ActRecord& act, const EntryList& list)
    {
        if (act.replaces != 0 && !removeAct(act.replaces)) {
            return false;
        }
        QByteArray sql = "INSERT INTO acts (unit_id, path, native_path, sort_key, archived, size, "
                         "modified_ns, digest, error";
        for (const char* column : kHeaderColumns) {
            sql += QByteArray(", ") + column;
        }
        sql += ", entry_count, open_count) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
               "?, ?, ?, ?, ?)";
        Statement& insert = m_insertAct;
        if (!cached(insert, sql.constData())) {
            return false;
        }
        insert.bind(1, unitId);
        insert.bind(2, act.path);
        insert.bind(3, act.nativePath);
        insert.bind(4, act.sortKey);
        insert.bind(5, qint64(act.archived ? 1 : 0));
        insert.bind(6, act.size);
        insert.bind(7, act.modifiedNs);
        insert.bind(8, act.digest);
        if (act.error.isNull()) {
            insert.bindNull(9);
        } else {
            insert.bind(9, act.error);
        }
        for (int i = 0; i < ActHeader::FieldCount; ++i) {
            insert.bind(10 + i, act.header.field(i));
        }
        insert.bind(20, qint64(list.size()));
        insert.bind(21, qint64(std::count_if(list.begin(), list.end(), [](const DefectEntry& e) {
                        return e.EliminationDate == 0;
                    })));
        if (sqlite3_step(insert.get()) != SQLITE_DONE) {
            return failed(QStringLiteral("запись акта"));
        }
        const qint64 actId = sqlite3_last_insert_rowid(m_db);
        Statement& entry = m_insertEntry;
        if (!cached(entry, "INSERT INTO entries (act_id, unit_id, position, place, phrase_code, "
                           "free_text, deadline, responsible_index, responsible_text, "
                           "elimination_date, station, section_no) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")) {
            return false;
        }
        qint64 position = 0;
        for (const DefectEntry& e : list) {
            // Every column is bound again, so the bindings need no clearing.
            sqlite3_reset(entry.get());
            entry.bind(1, actId);
            entry.bind(2, unitId);
            entry.bind(3, position++);
            entry.bind(4, e.Place.text());
            entry.bind(5, qint64(e.PhraseCode));
            entry.bind(6, e.FreeText.text());
            entry.bind(7, qint64(e.Deadline));
            entry.bind(8, qint64(e.ResponsibleIndex));
            entry.bind(9, e.ResponsibleText.text());
            entry.bind(10, qint64(e.EliminationDate));
            entry.bind(11, e.Station.text());
            entry.bind(12, e.SectionNo.text());
            if (sqlite3_step(entry.get()) != SQLITE_DONE) {
                return failed(QStringLiteral("запись неисправности"));
            }
        }
        return true;
    }

    // What the file holds, read without changing it.
    bool look(SchemaLook& out)
    {
        Statement tables;
        if (!tables.prepare(m_db, "SELECT name FROM sqlite_schema WHERE type = 'table' AND "
                                  "name NOT LIKE 'sqlite\\_%' ESCAPE '\\'")) {
            return false;
        }
        int rc;
        while ((rc = sqlite3_step(tables.get())) == SQLITE_ROW) {
            const QString name = tables.text(0);
            bool own = false;
            for (int i = 0; i < kOwnTableCount; ++i) {
                if (name == QLatin1String(kOwnTables[i].name)) {
                    own = out.exists[i] = true;
                    Statement column;
                    if (!column.prepare(m_db,
                                        "SELECT 1 FROM pragma_table_info(?) WHERE name = ?")) {
                        return false;
                    }
                    column.bind(1, name);
                    column.bind(2, QString::fromLatin1(kOwnTables[i].column));
                    out.hasColumn[i] = sqlite3_step(column.get()) == SQLITE_ROW;
                }
            }
            if (!own) {
                out.otherTables << name;
            }
        }
        return rc == SQLITE_DONE;
    }

    // Ours, empty or foreign; false with the message when foreign or unreadable.
    bool judge(const QString& path, SchemaState& state)
    {
        SchemaLook found;
        if (!look(found)) {
            return failed(QStringLiteral("«%1» — не база актов, файл не изменён").arg(path));
        }
        QString why;
        state = JudgeSchema(found, true, why);
        if (state == SchemaState::Foreign) {
            m_error = QStringLiteral("«%1» — не база актов: в ней чужие таблицы (%2); файл не "
                                     "изменён, укажите другой файл")
                          .arg(path, why);
            return false;
        }
        return true;
    }

    bool readVersion(const QString& path, qint64& found)
    {
        Statement version;
        if (!version.prepare(m_db, "SELECT max(version) FROM schema_version") ||
            sqlite3_step(version.get()) != SQLITE_ROW) {
            return failed(QStringLiteral("база «%1»: версия схемы не читается").arg(path));
        }
        found = version.integer(0);
        return true;
    }

    bool prepareSchema(const QString& path, StoreMode mode)
    {
        SchemaState state;
        if (!judge(path, state)) {
            return false;
        }
        if (state == SchemaState::Empty) {
            if (mode == StoreMode::Read) {
                m_error =
                    QStringLiteral("«%1» — не база актов (нет таблицы schema_version)").arg(path);
                return false;
            }
            return makeSchema(path);
        }
        qint64 found = 0;
        if (!readVersion(path, found)) {
            return false;
        }
        if (found > ActSchemaVersion) {
            m_error = QStringLiteral("база «%1» новее этой программы (схема %2, программа знает "
                                     "до %3): обновите программу")
                          .arg(path)
                          .arg(found)
                          .arg(ActSchemaVersion);
            return false;
        }
        if (found == ActSchemaVersion) {
            return true;
        }
        if (mode == StoreMode::Read) {
            m_error = QStringLiteral("база «%1» в старой схеме %2: её обновит первая же загрузка "
                                     "(dorvant-cli sync)")
                          .arg(path)
                          .arg(found);
            return false;
        }
        return makeSchema(path);
    }

    // Creates or upgrades the schema under the database's write lock, judged again inside
    // it: of two first syncs, the second waits here and then finds the schema made.
    bool makeSchema(const QString& path)
    {
        if (!exec("BEGIN IMMEDIATE")) {
            return failed(QStringLiteral("база «%1»: схема не создана").arg(path));
        }
        const auto abandon = [&] {
            exec("ROLLBACK");
            return false;
        };
        SchemaState state;
        if (!judge(path, state)) {
            return abandon();
        }
        const char* steps = nullptr;
        if (state == SchemaState::Empty) {
            steps = kSchema;
        } else {
            qint64 found = 0;
            if (!readVersion(path, found)) {
                return abandon();
            }
            steps = found < 2 ? kMigrateTo2 : nullptr;
        }
        if (steps && sqlite3_exec(m_db, steps, nullptr, nullptr, nullptr) != SQLITE_OK) {
            failed(QStringLiteral("база «%1»: схема не создана").arg(path));
            return abandon();
        }
        return exec("COMMIT") || failed(QStringLiteral("база «%1»").arg(path));
    }

    bool exec(const char* sql)
    {
        return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    bool prepare(Statement& statement, const char* sql)
    {
        return statement.prepare(m_db, sql) || failed(QStringLiteral("запрос к базе"));
    }

    // Always false: the message of what failed and SQLite's reason.
    bool failed(const QString& what)
    {
        m_error = QStringLiteral("%1: %2").arg(what, QString::fromUtf8(sqlite3_errmsg(m_db)));
        return false;
    }

    // Prepared once for the whole sync, reset before each use.
    bool cached(Statement& statement, const char* sql)
    {
        if (statement.get()) {
            statement.reset();
            return true;
        }
        return prepare(statement, sql);
    }

    sqlite3* m_db = nullptr;
    // Finalized after sqlite3_close_v2, which waits for them.
    Statement m_insertAct;
    Statement m_insertEntry;
    Statement m_removeEntries;
    Statement m_removeAct;
};

} // namespace

std::unique_ptr<ActStore> OpenSqliteStore(const QString& path, StoreMode mode, QString& error)
{
    auto store = std::make_unique<SqliteStore>();
    if (!store->open(path, mode)) {
        error = store->error();
        return nullptr;
    }
    return store;
}

} // namespace dorvant
