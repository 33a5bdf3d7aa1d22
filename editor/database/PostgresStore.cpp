// The acts database on a PostgreSQL server: transactions, rows read one at a time in binary,
// and acts loaded by COPY. The connection is PostgresConnection, the COPY rows PostgresCopy.
#include "editor/database/PostgresConnection.h"
#include "editor/database/PostgresCopy.h"
#include "editor/database/Schema.h"
#include "editor/database/SearchText.h"
#include "editor/database/StoreCommon.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace dorvant {

namespace {

// Type numbers of the columns read in binary (pg_type.oid).
constexpr Oid kBool = 16;
constexpr Oid kInt8 = 20;
constexpr Oid kInt2 = 21;
constexpr Oid kInt4 = 23;
constexpr Oid kNumeric = 1700;

qint64 bigEndian(const char* bytes, int size)
{
    quint64 value = 0;
    for (int i = 0; i < size; ++i) {
        value = (value << 8) | static_cast<unsigned char>(bytes[i]);
    }
    // Sign-extended from its width.
    const int unused = 64 - 8 * size;
    return unused == 0 ? qint64(value) : qint64(value << unused) >> unused;
}

// A whole number in numeric's binary form (what sum() of integers gives): digits of base
// 10,000, the first at 10,000^weight.
qint64 numericValue(const char* bytes, int size)
{
    if (size < 8) {
        return 0;
    }
    const auto word = [&](int i) { return bigEndian(bytes + 2 * i, 2); };
    const qint64 digits = word(0);
    qint64 weight = word(1);
    const bool negative = (word(2) & 0xFFFF) == 0x4000;
    qint64 value = 0;
    for (qint64 i = 0; i < digits && 8 + 2 * (i + 1) <= size && weight >= 0; ++i, --weight) {
        value = value * 10000 + word(int(4 + i));
    }
    for (; weight >= 0; --weight) {
        value *= 10000;
    }
    return negative ? -value : value;
}

// A row of a result, read in binary: bytea as its bytes rather than twice as many hex digits,
// numbers as they are held.
class PgRow final : public SqlRow
{
public:
    PgRow(PGresult* rows, int r) : m_rows(rows), m_r(r) {}
    bool isNull(int c) const override { return PQgetisnull(m_rows, m_r, c); }
    qint64 integer(int c) const override
    {
        const char* value = PQgetvalue(m_rows, m_r, c);
        const int size = PQgetlength(m_rows, m_r, c);
        switch (PQftype(m_rows, c)) {
        case kInt8:
        case kInt4:
        case kInt2:
        case kBool:
            return bigEndian(value, size);
        case kNumeric:
            return numericValue(value, size);
        default: // text
            return std::atoll(QByteArray(value, size).constData());
        }
    }
    QByteArray bytes(int c) const override
    {
        return QByteArray(PQgetvalue(m_rows, m_r, c), PQgetlength(m_rows, m_r, c));
    }
    QByteArrayView view(int c, QByteArray&) const override
    {
        return QByteArrayView(PQgetvalue(m_rows, m_r, c), PQgetlength(m_rows, m_r, c));
    }
    QString text(int c) const override
    {
        return QString::fromUtf8(PQgetvalue(m_rows, m_r, c), PQgetlength(m_rows, m_r, c));
    }

private:
    PGresult* m_rows;
    int m_r;
};

// "{1,2,3}": ids as one array parameter.
QByteArray arrayOf(const std::vector<qint64>& values)
{
    QByteArray out = "{";
    for (const qint64 value : values) {
        if (out.size() > 1) {
            out += ',';
        }
        out += QByteArray::number(value);
    }
    return out + '}';
}

class PostgresStore final : public ActStore
{
public:
    bool open(const QString& address, StoreMode mode)
    {
        if (!m_db.open(address)) {
            m_error = m_db.error();
            return false;
        }
        return prepareSchema(mode, QStringLiteral("база"),
                             QStringLiteral("в базе нет актов (нет таблицы schema_version): "
                                            "сначала dorvant-cli sync"));
    }

    bool begin() override
    {
        forgetPending();
        return command("BEGIN");
    }

    bool commit() override
    {
        // The entries went in while the acts were read; the acts they replace go before the
        // new acts, whose file names they hold.
        return endEntryCopy() && removePending() && touchPending() && copyActs() &&
               countPending() && command("COMMIT");
    }

    // Counted when the transaction's rows have gone in (a COPY may be open until then).
    bool countChange(qint64 unitId) override
    {
        m_counted.push_back(unitId);
        return true;
    }

    void rollback() override
    {
        const QString kept = m_error;
        if (m_copying) {
            m_copying = false;
            if (m_db.endCopy("cancelled")) {
                PgResult ignored;
                while (m_db.nextResult(ignored) && ignored) {
                }
            }
        }
        forgetPending();
        command("ROLLBACK");
        m_error = kept;
    }

    bool putAct(qint64 unitId, const ActRecord& act, const EntryList& entries, qint64& id) override
    {
        return writeAct(unitId, act, entries, id);
    }

    bool lockPhotos(bool exclusive) override
    {
        return endBulk() && (m_db.run(exclusive ? "SELECT pg_advisory_xact_lock(2903172815)"
                                                : "SELECT pg_advisory_xact_lock_shared(2903172815)",
                                      {}, PGRES_TUPLES_OK, QStringLiteral("блокировка снимков")) ||
                             lastError());
    }

    bool touchAct(qint64 actId, qint64 size, qint64 modifiedNs) override
    {
        m_touched.push_back({actId, size, modifiedNs});
        return true;
    }

    // VACUUM besides ANALYZE: it marks the loaded pages all-visible, so that the lists read
    // their covering indexes alone at once instead of after the next autovacuum.
    bool refreshStatistics() override { return command("VACUUM (ANALYZE) acts, entries"); }

    bool removeAct(qint64 actId) override
    {
        m_removed.push_back(actId);
        return true;
    }

    bool beginRead() override
    {
        // A list of a few hundred thousand rows is sorted in memory, not in files.
        return command("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY") &&
               command("SET LOCAL work_mem = '64MB'") &&
               // Compiling a plan costs more than any of these reads gains from it.
               command("SET LOCAL jit = off") &&
               // The reads go through their indexes to pages kept in memory: with the
               // defaults the planner read a unit's acts by two parallel scans of the whole
               // table and sorted them (0.24 s against 0.11 s for a unit of 1,000 acts, and
               // the workers take the cores that the web service's other requests need).
               command("SET LOCAL max_parallel_workers_per_gather = 0") &&
               command("SET LOCAL random_page_cost = 1.1");
    }
    // PostgreSQL costs the walk over the acts and their covering index too high: a unit's
    // overdue list of 100,000 rows was joined by hash and sorted in 0.37 s instead of walked
    // in 0.25 s.
    bool walkInIndexOrder(bool walk) override
    {
        return command(walk ? "SET LOCAL enable_sort = off" : "SET LOCAL enable_sort TO DEFAULT");
    }
    void endRead() override
    {
        const QString kept = m_error;
        command("COMMIT");
        m_error = kept;
    }

protected:
    Dialect dialect() const override { return Dialect::Postgres; }

    // Statements cannot run while the entries' COPY is open.
    bool endBulk() override { return !m_copying || endEntryCopy(); }

    bool run(const QByteArray& sql, const SqlParams& params, const RowVisitor* rows) override
    {
        const QString what = QStringLiteral("база");
        if (!rows) {
            return bool(m_db.run(sql.constData(), params, PGRES_COMMAND_OK, what)) || lastError();
        }
        // In one row at a time, as the server makes them: no part of the rows is stored
        // first on either side, and the program reads while the server works.
        return m_db.stream(sql.constData(), params, what, [&](PGresult* row) {
            return (*rows)(PgRow(row, 0));
        }) || lastError();
    }

    // A few hundred rows per statement.
    bool putSearchWords(const std::vector<EntryWords>& words) override
    {
        constexpr std::size_t kRows = 200;
        for (std::size_t from = 0; from < words.size(); from += kRows) {
            QByteArray sql = "UPDATE entries e SET search_text = v.w FROM (VALUES ";
            SqlParams params;
            for (std::size_t i = from; i < std::min(words.size(), from + kRows); ++i) {
                const int n = int(params.size());
                sql += (i == from ? "(" : ", (") + QByteArray("$") + QByteArray::number(n + 1) +
                       "::bigint, $" + QByteArray::number(n + 2) + "::integer, $" +
                       QByteArray::number(n + 3) + "::text)";
                params.push_back(words[i].act);
                params.push_back(words[i].position);
                params.push_back(words[i].words);
            }
            sql += ") AS v(a, p, w) WHERE e.act_id = v.a AND e.position = v.p";
            if (!m_db.run(sql.constData(), params, PGRES_COMMAND_OK, QStringLiteral("база"))) {
                return lastError();
            }
        }
        return true;
    }

    bool lockSchema() override
    {
        return command("BEGIN") && (m_db.run("SELECT pg_advisory_xact_lock(2903172814)", {},
                                             PGRES_TUPLES_OK, QStringLiteral("блокировка схемы")) ||
                                    lastError());
    }

    // Ours, empty or foreign; false with the message when foreign or unreadable.
    bool judge(SchemaState& state) override
    {
        SchemaLook found;
        if (!look(found)) {
            return false;
        }
        QString why;
        state = JudgeSchema(found, false, why);
        if (state == SchemaState::Foreign) {
            m_error = QStringLiteral("в схеме базы чужие таблицы (%1) с именами таблиц актов: "
                                     "база не изменена; укажите другую базу или схему")
                          .arg(why);
            return false;
        }
        return true;
    }

private:
    bool lastError()
    {
        m_error = m_db.error();
        return false;
    }

    bool command(const char* sql) { return run(sql, {}, nullptr); }

    bool writeAct(qint64 unitId, const ActRecord& act, const EntryList& list, qint64& id)
    {
        if (act.replaces != 0) {
            m_removed.push_back(act.replaces);
        }
        // Ids taken from the table's sequence a few hundred at a time, so that the act goes
        // in by COPY with its entries instead of a round trip of its own.
        if (m_ids.empty()) {
            if (m_copying && !endEntryCopy()) {
                return false;
            }
            PgResult ids = m_db.run("SELECT nextval(pg_get_serial_sequence('acts', 'id')) "
                                    "FROM generate_series(1, 256)",
                                    {}, PGRES_TUPLES_OK, QStringLiteral("запись акта"));
            if (!ids) {
                return lastError();
            }
            for (int r = PQntuples(ids.get()) - 1; r >= 0; --r) {
                m_ids.push_back(std::atoll(PQgetvalue(ids.get(), r, 0)));
            }
        }
        const qint64 actId = m_ids.back();
        m_ids.pop_back();
        id = actId;
        qint64 open = 0;
        for (const DefectEntry& e : list) {
            open += e.EliminationDate == 0 ? 1 : 0;
        }
        AppendActCopyLine(m_actLines, actId, unitId, act, qint64(list.size()), open,
                          LateEntries(act.header, list));
        if (list.empty()) {
            return true;
        }
        if (!m_copying && !beginEntryCopy()) {
            return false;
        }
        // The entries are sent while the next acts are read: the server stores them on the
        // other core meanwhile.
        qint32 position = 0;
        for (const DefectEntry& e : list) {
            AppendEntryCopyRow(m_entries, actId, unitId, position++, e);
        }
        return m_entries.size() < kSendBytes || sendEntries();
    }

    bool beginEntryCopy()
    {
        if (!m_db.run(QByteArray(QByteArray("COPY entries (") + kEntryInsertColumns +
                                 ", search_text) FROM STDIN (FORMAT binary)")
                          .constData(),
                      {}, PGRES_COPY_IN, QStringLiteral("запись актов"))) {
            return lastError();
        }
        m_copying = true;
        m_entries = EntryCopyHeader();
        return true;
    }

    bool sendEntries()
    {
        if (!m_db.putCopy(m_entries)) {
            m_error = QStringLiteral("запись актов: %1").arg(m_db.error());
            return false;
        }
        m_entries.clear();
        return true;
    }

    bool endEntryCopy()
    {
        if (!m_copying) {
            return true;
        }
        AppendEntryCopyEnd(m_entries);
        m_copying = false;
        const bool sent = sendEntries() && m_db.endCopy(nullptr);
        return copyFinished(sent);
    }

    // The COPY's result once its data is all sent (or failed to be).
    bool copyFinished(bool sent)
    {
        if (!sent && m_db.lost()) {
            return lastError();
        }
        PgResult done;
        if (!m_db.nextResult(done)) {
            m_error = QStringLiteral("запись актов: %1").arg(m_db.error());
            return false;
        }
        PgResult more;
        while (m_db.nextResult(more) && more) {
        }
        if (!sent || PQresultStatus(done.get()) != PGRES_COMMAND_OK) {
            m_error = QStringLiteral("запись актов: %1")
                          .arg(done ? QString::fromUtf8(PQresultErrorMessage(done.get())).trimmed()
                                    : m_db.serverMessage());
            if (m_error.endsWith(QLatin1String(": "))) {
                m_error += m_db.serverMessage();
            }
            return false;
        }
        return true;
    }

    bool removePending()
    {
        if (m_removed.empty()) {
            return true;
        }
        const SqlParams ids{QString::fromLatin1(arrayOf(std::exchange(m_removed, {})))};
        return (m_db.run("DELETE FROM entries WHERE act_id = ANY($1::bigint[])", ids,
                         PGRES_COMMAND_OK, QStringLiteral("удаление акта")) &&
                m_db.run("DELETE FROM acts WHERE id = ANY($1::bigint[])", ids, PGRES_COMMAND_OK,
                         QStringLiteral("удаление акта"))) ||
               lastError();
    }

    bool touchPending()
    {
        if (m_touched.empty()) {
            return true;
        }
        std::vector<qint64> ids, sizes, times;
        for (const Touch& t : std::exchange(m_touched, {})) {
            ids.push_back(t.id);
            sizes.push_back(t.size);
            times.push_back(t.modifiedNs);
        }
        const SqlParams p{QString::fromLatin1(arrayOf(ids)), QString::fromLatin1(arrayOf(sizes)),
                          QString::fromLatin1(arrayOf(times))};
        return bool(m_db.run("UPDATE acts a SET size = t.size, modified_ns = t.modified_ns "
                             "FROM unnest($1::bigint[], $2::bigint[], $3::bigint[]) "
                             "AS t(id, size, modified_ns) WHERE a.id = t.id",
                             p, PGRES_COMMAND_OK, QStringLiteral("запись акта"))) ||
               lastError();
    }

    bool copyActs()
    {
        if (m_actLines.isEmpty()) {
            return true;
        }
        if (!m_db.run(("COPY acts (id, " + ActInsertColumns() + ") FROM STDIN").constData(), {},
                      PGRES_COPY_IN, QStringLiteral("запись актов"))) {
            return lastError();
        }
        const QByteArray lines = std::exchange(m_actLines, QByteArray());
        const bool sent = m_db.putCopy(lines) && m_db.endCopy(nullptr);
        return copyFinished(sent);
    }

    void forgetPending()
    {
        m_copying = false;
        m_entries.clear();
        m_actLines.clear();
        m_removed.clear();
        m_touched.clear();
        m_counted.clear();
    }

    bool countPending()
    {
        for (const qint64 unitId : std::exchange(m_counted, {})) {
            if (!ActStore::countChange(unitId)) {
                return false;
            }
        }
        return true;
    }

    // What the schema the address leads to holds of our names, read without changing it.
    bool look(SchemaLook& out)
    {
        // One statement, so one snapshot: a schema being made beside it is seen whole or not.
        QByteArray names = "{", columns = "{";
        for (int i = 0; i < kOwnTableCount; ++i) {
            names += QByteArray(i ? "," : "") + kOwnTables[i].name;
            columns += QByteArray(i ? "," : "") + kOwnTables[i].column;
        }
        // Only tables of the first schema of the search path: the one CREATE TABLE uses.
        PgResult found =
            m_db.run("SELECT t.name, c.relkind = 'r' AND EXISTS (SELECT 1 FROM pg_attribute "
                     "a WHERE a.attrelid = c.oid AND a.attname = t.col AND NOT "
                     "a.attisdropped) FROM unnest($1::text[], $2::text[]) AS t(name, col) "
                     "JOIN pg_class c ON c.relname = t.name AND c.relnamespace = "
                     "(SELECT oid FROM pg_namespace WHERE nspname = current_schema())",
                     {QString::fromLatin1(names + '}'), QString::fromLatin1(columns + '}')},
                     PGRES_TUPLES_OK, QStringLiteral("база"));
        if (!found) {
            return lastError();
        }
        for (int r = 0; r < PQntuples(found.get()); ++r) {
            for (int i = 0; i < kOwnTableCount; ++i) {
                if (qstrcmp(PQgetvalue(found.get(), r, 0), kOwnTables[i].name) == 0) {
                    out.exists[i] = true;
                    out.hasColumn[i] = PQgetvalue(found.get(), r, 1)[0] == 't';
                }
            }
        }
        return true;
    }

    struct Touch
    {
        qint64 id, size, modifiedNs;
    };
    static constexpr qsizetype kSendBytes = 256 << 10;
    PgConnection m_db;
    bool m_copying = false;        // the entries' COPY is open
    std::vector<qint64> m_counted; // units whose change count the commit moves
    QByteArray m_entries;          // COPY data of entries not sent yet
    QByteArray m_actLines;         // COPY lines of the acts of this transaction
    std::vector<qint64> m_removed; // acts removed at commit
    std::vector<Touch> m_touched;  // acts whose file time changes at commit
    std::vector<qint64> m_ids;     // act ids taken from the sequence, not used yet
};

} // namespace

std::unique_ptr<ActStore> OpenPostgresStore(const QString& address, StoreMode mode, QString& error)
{
    auto store = std::make_unique<PostgresStore>();
    if (!store->open(address, mode)) {
        error = store->error();
        return nullptr;
    }
    return store;
}

} // namespace dorvant
