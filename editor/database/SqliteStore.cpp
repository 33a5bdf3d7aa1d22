// The acts database in a SQLite file (its C library): opening it safely, transactions,
// statements and their rows, and loading acts by prepared inserts.
#include "editor/database/Schema.h"
#include "editor/database/SearchText.h"
#include "editor/database/StoreCommon.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QStringList>
#include <QThread>

#include <algorithm>
#include <atomic>

#include <sqlite3.h>

#include <cstring>
#include <map>
#include <memory>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dorvant {

namespace {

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
    const bool write = mode != StoreMode::Read;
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
    void bind(int i, const QString& text)
    {
        const QByteArray utf8 = text.toUtf8();
        sqlite3_bind_text(m_stmt, i, utf8.constData(), int(utf8.size()), SQLITE_TRANSIENT);
    }
    QString text(int i) const
    {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i)),
                                 sqlite3_column_bytes(m_stmt, i));
    }

private:
    sqlite3_stmt* m_stmt = nullptr;
};

class SqliteRow final : public SqlRow
{
public:
    explicit SqliteRow(sqlite3_stmt* stmt) : m_stmt(stmt) {}
    bool isNull(int i) const override { return sqlite3_column_type(m_stmt, i) == SQLITE_NULL; }
    qint64 integer(int i) const override { return sqlite3_column_int64(m_stmt, i); }
    QByteArray bytes(int i) const override
    {
        return QByteArray(static_cast<const char*>(sqlite3_column_blob(m_stmt, i)),
                          sqlite3_column_bytes(m_stmt, i));
    }
    QByteArrayView view(int i, QByteArray&) const override
    {
        return QByteArrayView(static_cast<const char*>(sqlite3_column_blob(m_stmt, i)),
                              sqlite3_column_bytes(m_stmt, i));
    }
    QString text(int i) const override
    {
        return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, i)),
                                 sqlite3_column_bytes(m_stmt, i));
    }

private:
    sqlite3_stmt* m_stmt;
};

// The search's words as the FTS5 query of their stems, a SQL function so that the search is
// written once for both back ends.
void textFunction(sqlite3_context* context, int, sqlite3_value** values,
                  QString (*apply)(const QString&))
{
    const QString in =
        QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(values[0])),
                          sqlite3_value_bytes(values[0]));
    const QByteArray out = apply(in).toUtf8();
    sqlite3_result_text(context, out.constData(), int(out.size()), SQLITE_TRANSIENT);
}

class SqliteStore final : public ActStore
{
public:
    ~SqliteStore() override
    {
        m_statements.clear();
        sqlite3_close_v2(m_db);
    }

    bool open(const QString& path, StoreMode mode)
    {
        if (mode != StoreMode::Write && !QFileInfo(path).isFile()) {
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
                          (mode == StoreMode::Read    ? SQLITE_OPEN_READONLY
                           : mode == StoreMode::Serve ? SQLITE_OPEN_READWRITE
                                                      : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
        const QByteArray uri = "file:" + QFile::encodeName(path).toPercentEncoding("/") +
                               (mode == StoreMode::Read    ? "?mode=ro"
                                : mode == StoreMode::Serve ? "?mode=rw"
                                                           : "?mode=rwc");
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
        const int deterministic = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
        if (!plain("PRAGMA foreign_keys = ON") ||
            sqlite3_create_function(
                m_db, "dorvant_match", 1, deterministic, nullptr,
                [](sqlite3_context* c, int n, sqlite3_value** v) {
                    textFunction(c, n, v, Fts5WordsQuery);
                },
                nullptr, nullptr) != SQLITE_OK) {
            return failed(QStringLiteral("база «%1»").arg(path));
        }
        if (!checkSchema(path, mode)) {
            return false;
        }
        // Only once the file is known to be ours. WAL: a reader never waits for a sync, and a
        // commit needs no rewrite of the file. A page cache large enough that a sync's
        // transaction is not spilled before its commit.
        if (mode == StoreMode::Write &&
            (!toWriteAheadLog() || !plain("PRAGMA synchronous = NORMAL") ||
             !plain("PRAGMA journal_size_limit = 67108864") ||
             !plain("PRAGMA cache_size = -65536"))) {
            return failed(QStringLiteral("база «%1»").arg(path));
        }
        // The web service keeps a connection per serving thread (64): a small cache each, the
        // operating system's page cache is shared by all of them.
        if (mode == StoreMode::Serve && !plain("PRAGMA cache_size = -256")) {
            return failed(QStringLiteral("база «%1»").arg(path));
        }
        return true;
    }

    bool begin() override
    {
        return plain("BEGIN IMMEDIATE") || failed(QStringLiteral("начало записи"));
    }

    bool commit() override
    {
        if (plain("COMMIT")) {
            return true;
        }
        failed(QStringLiteral("запись актов"));
        plain("ROLLBACK");
        return false;
    }

    void rollback() override { plain("ROLLBACK"); }

    // Each act and its entries by prepared inserts, a few hundred acts per transaction;
    // the entries' words into the search table from the rows just written.
    bool putAct(qint64 unitId, const ActRecord& act, const EntryList& list, qint64& id) override
    {
        if (act.replaces != 0 && !removeAct(act.replaces)) {
            return false;
        }
        const qint64 open = std::count_if(
            list.begin(), list.end(), [](const DefectEntry& e) { return e.EliminationDate == 0; });
        SqlParams values{unitId,
                         act.path,
                         SqlValue::blob(act.nativePath),
                         SqlValue::blob(act.sortKey),
                         qint64(act.archived ? 1 : 0),
                         act.size,
                         act.modifiedNs,
                         SqlValue::blob(act.digest),
                         SqlValue::textOrNull(act.error)};
        for (int i = 0; i < ActHeader::FieldCount; ++i) {
            values.push_back(SqlValue::blob(act.header.field(i)));
        }
        values.push_back(qint64(list.size()));
        values.push_back(open);
        values.push_back(qint64(InspectionDay(act.header)));
        values.push_back(LateEntries(act.header, list));
        static const QByteArray insertAct =
            "INSERT INTO acts (" + ActInsertColumns() + ") VALUES (?" +
            QByteArray(", ?").repeated(kActInsertColumnCount - 1) + ")";
        if (!run(insertAct, values, nullptr)) {
            return failed(QStringLiteral("запись акта"), false);
        }
        const qint64 actId = sqlite3_last_insert_rowid(m_db);
        id = actId;
        static const QByteArray insertEntry =
            QByteArray("INSERT INTO entries (") + kEntryInsertColumns + ") VALUES (?" +
            QByteArray(", ?").repeated(kEntryInsertColumnCount - 1) + ")";
        qint64 position = 0;
        SqlParams row(kEntryInsertColumnCount);
        for (const DefectEntry& e : list) {
            row[0] = actId;
            row[1] = unitId;
            row[2] = position++;
            row[3] = SqlValue::blob(e.Place.text());
            row[4] = qint64(e.PhraseCode);
            row[5] = SqlValue::blob(e.FreeText.text());
            row[6] = qint64(e.Deadline);
            row[7] = qint64(e.ResponsibleIndex);
            row[8] = SqlValue::blob(e.ResponsibleText.text());
            row[9] = qint64(e.EliminationDate);
            row[10] = SqlValue::blob(e.Station.text());
            row[11] = SqlValue::blob(e.SectionNo.text());
            if (!run(insertEntry, row, nullptr) ||
                !putWords(actId, position - 1, EntrySearchText(e))) {
                return failed(QStringLiteral("запись неисправности"), false);
            }
        }
        return true;
    }

    bool touchAct(qint64 actId, qint64 size, qint64 modifiedNs) override
    {
        return exec("UPDATE acts SET size = ?, modified_ns = ? WHERE id = ?",
                    {size, modifiedNs, actId}, QStringLiteral("запись акта"));
    }

    bool refreshStatistics() override
    {
        // Under the write lock taken first: ANALYZE starts as a reader, and a reader that
        // must become a writer after another sync's commit fails at once instead of waiting.
        if (!plain("BEGIN IMMEDIATE")) {
            return failed(QStringLiteral("статистика базы"));
        }
        if (!plain("PRAGMA optimize") || !plain("COMMIT")) {
            const bool ok = failed(QStringLiteral("статистика базы"));
            plain("ROLLBACK");
            return ok;
        }
        return true;
    }

    bool removeAct(qint64 actId) override
    {
        const qint64 first = actId << 31;
        return exec("DELETE FROM entries_search WHERE rowid BETWEEN ? AND ?",
                    {first, first + 0x7fffffff}, QStringLiteral("удаление акта")) &&
               exec("DELETE FROM entries WHERE act_id = ?", {actId},
                    QStringLiteral("удаление акта")) &&
               exec("DELETE FROM acts WHERE id = ?", {actId}, QStringLiteral("удаление акта"));
    }

    bool beginRead() override { return plain("BEGIN") || failed(QStringLiteral("чтение актов")); }
    void endRead() override { plain("COMMIT"); }

protected:
    Dialect dialect() const override { return Dialect::Sqlite; }

    // Statements are prepared once and kept: a sync runs the same few per act.
    bool run(const QByteArray& sql, const SqlParams& params, const RowVisitor* rows) override
    {
        std::unique_ptr<Statement>& cached = m_statements[sql];
        if (!cached) {
            cached = std::make_unique<Statement>();
            if (!cached->prepare(m_db, sql.constData())) {
                m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
                cached.reset();
                return false;
            }
        }
        sqlite3_stmt* stmt = cached->get();
        for (int i = 0; i < int(params.size()); ++i) {
            const SqlValue& v = params[std::size_t(i)];
            switch (v.kind) {
            case SqlValue::Null:
                sqlite3_bind_null(stmt, i + 1);
                break;
            case SqlValue::Integer:
                sqlite3_bind_int64(stmt, i + 1, v.integer);
                break;
            case SqlValue::Bytes:
                // An empty blob stays a blob (not NULL): columns are NOT NULL. Not copied: the
                // values outlive the statement's steps.
                sqlite3_bind_blob(stmt, i + 1, v.bytes.constData() ? v.bytes.constData() : "",
                                  int(v.bytes.size()), SQLITE_STATIC);
                break;
            case SqlValue::Text:
                sqlite3_bind_text(stmt, i + 1, v.bytes.constData() ? v.bytes.constData() : "",
                                  int(v.bytes.size()), SQLITE_STATIC);
                break;
            }
        }
        const SqliteRow row(stmt);
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            if (rows && !(*rows)(row)) {
                rc = SQLITE_DONE;
                break;
            }
        }
        if (rc != SQLITE_DONE) {
            m_error = QString::fromUtf8(sqlite3_errmsg(m_db));
        }
        // Reset at once: a statement left open would hold its read of the database.
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
        return rc == SQLITE_DONE;
    }

    bool putSearchWords(const std::vector<EntryWords>& words) override
    {
        for (const EntryWords& w : words) {
            if (!putWords(w.act, w.position, w.words)) {
                return false;
            }
        }
        return true;
    }

    bool lockSchema() override { return plain("BEGIN IMMEDIATE") || failed(QString()); }

    // Ours, empty or foreign; false with the message when foreign or unreadable.
    bool judge(SchemaState& state) override
    {
        SchemaLook found;
        if (!look(found)) {
            return failed(QStringLiteral("«%1» — не база актов, файл не изменён").arg(m_path));
        }
        QString why;
        state = JudgeSchema(found, true, why);
        if (state == SchemaState::Foreign) {
            m_error = QStringLiteral("«%1» — не база актов: в ней чужие таблицы (%2); файл не "
                                     "изменён, укажите другой файл")
                          .arg(m_path, why);
            return false;
        }
        return true;
    }

private:
    // The FTS5 row of an entry: its act and position in one number.
    bool putWords(qint64 actId, qint64 position, const QString& words)
    {
        return run("INSERT INTO entries_search (rowid, words) VALUES (?, ?)",
                   {(actId << 31) | position, StemSearchWords(words)}, nullptr);
    }

    bool checkSchema(const QString& path, StoreMode mode)
    {
        m_path = path;
        return prepareSchema(
            mode, QStringLiteral("база «%1»").arg(path),
            QStringLiteral("«%1» — не база актов (нет таблицы schema_version)").arg(path));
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
            // The FTS5 table's own tables, and the web service's, are ours too.
            if (!own && !name.startsWith(QLatin1String("entries_search")) &&
                !kServiceTables.contains(name)) {
                out.otherTables << name;
            }
        }
        return rc == SQLITE_DONE;
    }

    // A statement without values, outside the cache.
    bool plain(const char* sql)
    {
        return sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    // The switch needs the file to itself, and SQLite answers "locked" at once rather than
    // waiting while another first sync is still making the schema: tried again for as long
    // as a lock is waited for.
    bool toWriteAheadLog()
    {
        QElapsedTimer waited;
        waited.start();
        while (!plain("PRAGMA journal_mode = WAL")) {
            const int code = sqlite3_errcode(m_db) & 0xff;
            if ((code != SQLITE_BUSY && code != SQLITE_LOCKED) || waited.elapsed() > 30000) {
                return false;
            }
            QThread::msleep(20);
        }
        return true;
    }

    // Always false: the message of what failed and SQLite's reason (`fresh`), or the reason
    // already in m_error.
    bool failed(const QString& what, bool fresh = true)
    {
        const QString reason = fresh ? QString::fromUtf8(sqlite3_errmsg(m_db)) : m_error;
        m_error = what.isEmpty() ? reason : QStringLiteral("%1: %2").arg(what, reason);
        return false;
    }

    static inline const QStringList kServiceTables = {
        QStringLiteral("accounts"),    QStringLiteral("account_units"),
        QStringLiteral("sessions"),    QStringLiteral("login_failures"),
        QStringLiteral("photo_blobs"), QStringLiteral("photo_folders"),
        QStringLiteral("act_photos"),  QStringLiteral("people"),
        QStringLiteral("reminders")};

    sqlite3* m_db = nullptr;
    QString m_path;
    std::map<QByteArray, std::unique_ptr<Statement>> m_statements;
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
