// The acts database on a PostgreSQL server (libpq): every statement of this back end. Entries
// go in with COPY; everything else binds its values as parameters.
#include "editor/database/StoreCommon.h"

#include <libpq-fe.h>

#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <utility>

#include <poll.h>

namespace dorvant {

namespace {

const char* const kSchema = R"(
CREATE TABLE schema_version (version INTEGER NOT NULL);
CREATE TABLE units (
    id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    name TEXT NOT NULL UNIQUE
);
CREATE TABLE acts (
    id BIGINT GENERATED ALWAYS AS IDENTITY PRIMARY KEY,
    unit_id BIGINT NOT NULL REFERENCES units(id) ON DELETE CASCADE,
    path TEXT NOT NULL,
    native_path BYTEA NOT NULL,
    sort_key BYTEA NOT NULL,
    archived BOOLEAN NOT NULL,
    size BIGINT NOT NULL,
    modified_ns BIGINT NOT NULL,
    digest BYTEA NOT NULL,
    error TEXT,
    inspection_date BYTEA NOT NULL, section_no BYTEA NOT NULL, station BYTEA NOT NULL,
    foreman_name BYTEA NOT NULL, chairman_name BYTEA NOT NULL, chairman_post BYTEA NOT NULL,
    member1_name BYTEA NOT NULL, member1_post BYTEA NOT NULL,
    member2_name BYTEA NOT NULL, member2_post BYTEA NOT NULL,
    entry_count INTEGER NOT NULL,
    open_count INTEGER NOT NULL,
    UNIQUE (unit_id, native_path)
);
CREATE INDEX acts_in_order ON acts (unit_id, sort_key);
-- No foreign key: a check per row would double the time of a COPY; an act's entries are
-- removed with it.
CREATE TABLE entries (
    act_id BIGINT NOT NULL,
    unit_id BIGINT NOT NULL,
    position INTEGER NOT NULL,
    place BYTEA NOT NULL,
    phrase_code SMALLINT NOT NULL,
    free_text BYTEA NOT NULL,
    deadline INTEGER NOT NULL,
    responsible_index SMALLINT NOT NULL,
    responsible_text BYTEA NOT NULL,
    elimination_date INTEGER NOT NULL,
    station BYTEA NOT NULL,
    section_no BYTEA NOT NULL,
    PRIMARY KEY (act_id, position)
);
CREATE INDEX entries_open ON entries (unit_id, deadline) WHERE elimination_date = 0;
CREATE INDEX entries_late ON entries (unit_id)
    WHERE elimination_date <> 0 AND deadline < elimination_date;
INSERT INTO schema_version (version) VALUES (2);
)";

// From the first schema: the per-act counts and the unit of each entry the lists are read
// by, and the foreign key of the entries gone.
const char* const kMigrateTo2 = R"(
ALTER TABLE entries DROP CONSTRAINT IF EXISTS entries_act_id_fkey;
ALTER TABLE acts ADD COLUMN entry_count INTEGER NOT NULL DEFAULT 0,
                 ADD COLUMN open_count INTEGER NOT NULL DEFAULT 0;
ALTER TABLE entries ADD COLUMN unit_id BIGINT NOT NULL DEFAULT 0;
UPDATE entries e SET unit_id = a.unit_id FROM acts a WHERE a.id = e.act_id;
UPDATE acts a SET entry_count = c.total, open_count = c.open
  FROM (SELECT act_id, count(*) AS total, count(*) FILTER (WHERE elimination_date = 0) AS open
          FROM entries GROUP BY act_id) c
 WHERE c.act_id = a.id;
DROP INDEX IF EXISTS entries_open_by_deadline;
CREATE INDEX entries_open ON entries (unit_id, deadline) WHERE elimination_date = 0;
CREATE INDEX entries_late ON entries (unit_id)
    WHERE elimination_date <> 0 AND deadline < elimination_date;
UPDATE schema_version SET version = 2;
)";

struct ResultDeleter
{
    void operator()(PGresult* r) const { PQclear(r); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Parameters of one statement: texts and bytes, all sent as text ("\x.." for bytes).
class Params
{
public:
    void add(const QByteArray& text) { m_values.push_back(text); }
    void add(const QString& text) { m_values.push_back(text.toUtf8()); }
    void add(qint64 value) { m_values.push_back(QByteArray::number(value)); }
    void addBytes(const QByteArray& bytes) { m_values.push_back("\\x" + bytes.toHex()); }
    void addNull()
    {
        m_values.push_back(QByteArray());
        m_null.push_back(m_values.size() - 1);
    }
    int count() const { return int(m_values.size()); }
    std::vector<const char*> pointers() const
    {
        std::vector<const char*> out;
        for (std::size_t i = 0; i < m_values.size(); ++i) {
            const bool null = std::find(m_null.begin(), m_null.end(), i) != m_null.end();
            out.push_back(null ? nullptr : m_values[i].constData());
        }
        return out;
    }

private:
    std::vector<QByteArray> m_values;
    std::vector<std::size_t> m_null;
};

// "\x..." as PostgreSQL prints bytea in text.
QByteArray bytesOf(const char* text, int length)
{
    if (length >= 2 && text[0] == '\\' && text[1] == 'x') {
        return QByteArray::fromHex(QByteArray::fromRawData(text + 2, length - 2));
    }
    return QByteArray(text, length);
}

// A text in COPY's text format: the characters it gives a meaning escaped.
void appendCopyText(QByteArray& line, const QString& text)
{
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        default:
            line += c;
        }
    }
}

void appendCopyBytes(QByteArray& line, const QByteArray& bytes)
{
    // In COPY's text format a backslash is doubled: "\\x" reaches bytea as "\x".
    line += "\\\\x";
    line += bytes.toHex();
}

// COPY's binary format: big-endian numbers, each field after its length.
template <typename T> void appendNumber(QByteArray& out, T value)
{
    char bytes[sizeof(T)];
    qToBigEndian<T>(value, bytes);
    out.append(bytes, sizeof(T));
}

template <typename T> void appendField(QByteArray& out, T value)
{
    appendNumber<qint32>(out, sizeof(T));
    appendNumber<T>(out, value);
}

void appendField(QByteArray& out, const QByteArray& bytes)
{
    appendNumber<qint32>(out, qint32(bytes.size()));
    out += bytes;
}

// The entry of a row that holds kEntryColumns from `first` on.
DefectEntry entryOf(PGresult* rows, int r, int first)
{
    auto bytes = [&](int c) {
        return bytesOf(PQgetvalue(rows, r, first + c), PQgetlength(rows, r, first + c));
    };
    auto number = [&](int c) { return std::atoll(PQgetvalue(rows, r, first + c)); };
    DefectEntry e;
    e.Place = bytes(0);
    e.PhraseCode = static_cast<quint8>(number(1));
    e.FreeText = bytes(2);
    e.Deadline = static_cast<DayNumber>(number(3));
    e.ResponsibleIndex = static_cast<quint8>(number(4));
    e.ResponsibleText = bytes(5);
    e.EliminationDate = static_cast<DayNumber>(number(6));
    e.Station = bytes(7);
    e.SectionNo = bytes(8);
    return e;
}

QString textOf(PGresult* rows, int r, int c)
{
    return QString::fromUtf8(PQgetvalue(rows, r, c), PQgetlength(rows, r, c));
}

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
    ~PostgresStore() override { PQfinish(m_conn); }

    bool open(const QString& address, StoreMode mode)
    {
        const QByteArray conninfo = address.toUtf8();
        char* parseError = nullptr;
        PQconninfoOption* options = PQconninfoParse(conninfo.constData(), &parseError);
        if (!options) {
            // libpq quotes the address, password and all: masked by OpenActStore.
            m_error = QStringLiteral("адрес базы не читается: %1")
                          .arg(parseError ? QString::fromUtf8(parseError).trimmed()
                                          : QStringLiteral("нет памяти"));
            PQfreemem(parseError);
            return false;
        }
        const std::unique_ptr<PQconninfoOption, void (*)(PQconninfoOption*)> owned(options,
                                                                                   PQconninfoFree);
        for (PQconninfoOption* o = options; o->keyword; ++o) {
            // Arguments are visible to every user of the machine (ps) and land in logs.
            if (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val) {
                m_error = QStringLiteral("пароль в адресе базы не принимается: укажите его в "
                                         "~/.pgpass или в переменной PGPASSWORD");
                return false;
            }
        }
        return connect(options) && prepareSchema(mode);
    }

    bool unit(const QString& name, bool create, qint64& id) override
    {
        Params p;
        p.add(name);
        Result found = run("SELECT id FROM units WHERE name = $1", p, PGRES_TUPLES_OK,
                           QStringLiteral("чтение подразделений"));
        if (!found) {
            return false;
        }
        if (PQntuples(found.get()) > 0) {
            id = QByteArray(PQgetvalue(found.get(), 0, 0)).toLongLong();
            return true;
        }
        id = 0;
        if (!create) {
            return true;
        }
        Result added = run("INSERT INTO units (name) VALUES ($1) ON CONFLICT (name) DO UPDATE "
                           "SET name = EXCLUDED.name RETURNING id",
                           p, PGRES_TUPLES_OK, QStringLiteral("запись подразделения"));
        if (!added) {
            return false;
        }
        id = QByteArray(PQgetvalue(added.get(), 0, 0)).toLongLong();
        return true;
    }

    bool units(std::vector<StoredUnit>& out) override
    {
        Result all = run("SELECT id, name FROM units", {}, PGRES_TUPLES_OK,
                         QStringLiteral("чтение подразделений"));
        if (!all) {
            return false;
        }
        for (int r = 0; r < PQntuples(all.get()); ++r) {
            out.push_back(
                {QByteArray(PQgetvalue(all.get(), r, 0)).toLongLong(),
                 QString::fromUtf8(PQgetvalue(all.get(), r, 1), PQgetlength(all.get(), r, 1))});
        }
        return true;
    }

    bool actFiles(qint64 unitId, std::vector<StoredActFile>& out) override
    {
        Params p;
        p.add(unitId);
        Result acts = run("SELECT id, native_path, size, modified_ns, digest, error FROM acts "
                          "WHERE unit_id = $1",
                          p, PGRES_TUPLES_OK, QStringLiteral("чтение актов"));
        if (!acts) {
            return false;
        }
        PGresult* r = acts.get();
        for (int i = 0; i < PQntuples(r); ++i) {
            out.push_back({QByteArray(PQgetvalue(r, i, 0)).toLongLong(),
                           bytesOf(PQgetvalue(r, i, 1), PQgetlength(r, i, 1)),
                           QByteArray(PQgetvalue(r, i, 2)).toLongLong(),
                           QByteArray(PQgetvalue(r, i, 3)).toLongLong(),
                           bytesOf(PQgetvalue(r, i, 4), PQgetlength(r, i, 4)),
                           PQgetisnull(r, i, 5)
                               ? QString()
                               : QString::fromUtf8(PQgetvalue(r, i, 5), PQgetlength(r, i, 5))});
        }
        return true;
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
               command("COMMIT");
    }

    void rollback() override
    {
        const QString kept = m_error;
        if (m_copying) {
            m_copying = false;
            if (endCopy("cancelled")) {
                Result ignored;
                while (nextResult(ignored) && ignored) {
                }
            }
        }
        forgetPending();
        command("ROLLBACK");
        m_error = kept;
    }

    bool putAct(qint64 unitId, const ActRecord& act, const EntryList& entries) override
    {
        return writeAct(unitId, act, entries);
    }

    bool touchAct(qint64 actId, qint64 size, qint64 modifiedNs) override
    {
        m_touched.push_back({actId, size, modifiedNs});
        return true;
    }

    bool refreshStatistics() override { return command("ANALYZE acts, entries"); }

    bool removeAct(qint64 actId) override
    {
        m_removed.push_back(actId);
        return true;
    }

    bool beginRead() override
    {
        // A list of a few hundred thousand rows is sorted in memory, not in files.
        return command("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY") &&
               command("SET LOCAL work_mem = '64MB'");
    }
    void endRead() override
    {
        const QString kept = m_error;
        command("COMMIT");
        m_error = kept;
    }

    bool damagedActs(
        qint64 unitId,
        const std::function<void(const QString& path, const QString& error)>& visit) override
    {
        Params p;
        p.add(unitId);
        Result rows = run("SELECT path, error FROM acts WHERE unit_id = $1 AND NOT archived "
                          "AND error IS NOT NULL ORDER BY sort_key",
                          p, PGRES_TUPLES_OK, QStringLiteral("чтение актов"));
        if (!rows) {
            return false;
        }
        for (int r = 0; r < PQntuples(rows.get()); ++r) {
            visit(textOf(rows.get(), r, 0), textOf(rows.get(), r, 1));
        }
        return true;
    }

    bool firstOpenAct(qint64 unitId, QByteArray& sortKey, bool& found) override
    {
        Params p;
        p.add(unitId);
        Result rows = run("SELECT sort_key FROM acts WHERE unit_id = $1 AND NOT archived "
                          "AND open_count > 0 ORDER BY sort_key LIMIT 1",
                          p, PGRES_TUPLES_OK, QStringLiteral("чтение актов"));
        if (!rows) {
            return false;
        }
        found = PQntuples(rows.get()) > 0;
        sortKey = found ? bytesOf(PQgetvalue(rows.get(), 0, 0), PQgetlength(rows.get(), 0, 0))
                        : QByteArray();
        return true;
    }

    bool entriesFrom(qint64 unitId, const QByteArray& sortKey, qint64& count) override
    {
        Params p;
        p.add(unitId);
        p.addBytes(sortKey);
        Result rows = run("SELECT coalesce(sum(entry_count), 0) FROM acts WHERE unit_id = $1 "
                          "AND NOT archived AND sort_key >= $2",
                          p, PGRES_TUPLES_OK, QStringLiteral("чтение актов"));
        if (!rows) {
            return false;
        }
        count = std::atoll(PQgetvalue(rows.get(), 0, 0));
        return true;
    }

    bool readFiltered(qint64 unitId, const QByteArray& sortKey, const EntryFilter& filter,
                      const std::function<void(const DefectEntry&)>& visit) override
    {
        QByteArray sql = QByteArray("DECLARE list_read NO SCROLL CURSOR FOR SELECT ") +
                         kEntryColumns +
                         " FROM entries e JOIN acts a ON a.id = e.act_id WHERE e.unit_id = $1 "
                         "AND NOT a.archived AND a.sort_key >= $2 AND ";
        Params p;
        p.add(unitId);
        p.addBytes(sortKey);
        if (filter.eliminatedLate) {
            sql += "e.elimination_date <> 0 AND e.deadline < e.elimination_date";
        } else {
            sql += "e.elimination_date = 0 AND e.deadline BETWEEN $3 AND $4";
            p.add(qint64(filter.from));
            p.add(qint64(filter.to));
        }
        sql += " ORDER BY a.sort_key, a.id, e.position";
        if (!run(sql.constData(), p, PGRES_COMMAND_OK, QStringLiteral("чтение записей"))) {
            return false;
        }
        for (;;) {
            Result rows = run("FETCH 20000 FROM list_read", {}, PGRES_TUPLES_OK,
                              QStringLiteral("чтение записей"));
            if (!rows) {
                return false;
            }
            const int count = PQntuples(rows.get());
            if (count == 0) {
                break;
            }
            for (int r = 0; r < count; ++r) {
                visit(entryOf(rows.get(), r, 0));
            }
        }
        return command("CLOSE list_read");
    }

    bool readActs(qint64 unitId, bool wholeTree,
                  const std::function<void(ReadBackAct&)>& visit) override
    {
        // Through a cursor, a few thousand rows at a time, in one read-only snapshot: a sync
        // running beside it is not seen half done, and the rows are never held whole.
        QByteArray sql = "DECLARE acts_read NO SCROLL CURSOR FOR SELECT a.id, a.path, a.error";
        for (const char* column : kHeaderColumns) {
            sql += QByteArray(", a.") + column;
        }
        sql += QByteArray(", ") + kEntryColumns +
               " FROM acts a LEFT JOIN entries e ON e.act_id = a.id WHERE a.unit_id = $1";
        if (!wholeTree) {
            sql += " AND NOT a.archived";
        }
        sql += " ORDER BY a.sort_key, a.id, e.position";
        Params p;
        p.add(unitId);
        if (!command("BEGIN ISOLATION LEVEL REPEATABLE READ READ ONLY") ||
            !run(sql.constData(), p, PGRES_COMMAND_OK, QStringLiteral("чтение актов"))) {
            rollback();
            return false;
        }
        ReadBackAct act;
        QByteArray current;
        bool have = false;
        constexpr int kEntry = 3 + ActHeader::FieldCount;
        for (;;) {
            Result rows = run("FETCH 20000 FROM acts_read", {}, PGRES_TUPLES_OK,
                              QStringLiteral("чтение актов"));
            if (!rows) {
                rollback();
                return false;
            }
            PGresult* raw = rows.get();
            const int count = PQntuples(raw);
            if (count == 0) {
                break;
            }
            for (int r = 0; r < count; ++r) {
                const char* id = PQgetvalue(raw, r, 0);
                if (!have || current != id) {
                    if (have) {
                        visit(act);
                    }
                    have = true;
                    current = id;
                    act.path = QString::fromUtf8(PQgetvalue(raw, r, 1), PQgetlength(raw, r, 1));
                    act.error = PQgetisnull(raw, r, 2) ? QString()
                                                       : QString::fromUtf8(PQgetvalue(raw, r, 2),
                                                                           PQgetlength(raw, r, 2));
                    for (int i = 0; i < ActHeader::FieldCount; ++i) {
                        act.content.header.field(i) =
                            bytesOf(PQgetvalue(raw, r, 3 + i), PQgetlength(raw, r, 3 + i));
                    }
                    act.content.entries.clear();
                }
                if (PQgetisnull(raw, r, kEntry)) {
                    continue; // an act without entries
                }
                act.content.entries.push_back(entryOf(raw, r, kEntry));
            }
        }
        if (have) {
            visit(act);
        }
        return command("COMMIT");
    }

private:
    bool writeAct(qint64 unitId, const ActRecord& act, const EntryList& list)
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
            Result ids = run("SELECT nextval(pg_get_serial_sequence('acts', 'id')) "
                             "FROM generate_series(1, 256)",
                             {}, PGRES_TUPLES_OK, QStringLiteral("запись акта"));
            if (!ids) {
                return false;
            }
            for (int r = PQntuples(ids.get()) - 1; r >= 0; --r) {
                m_ids.push_back(std::atoll(PQgetvalue(ids.get(), r, 0)));
            }
        }
        const qint64 actId = m_ids.back();
        m_ids.pop_back();
        qint64 open = 0;
        for (const DefectEntry& e : list) {
            open += e.EliminationDate == 0 ? 1 : 0;
        }
        QByteArray& line = m_actLines;
        line += QByteArray::number(actId);
        line += '\t';
        line += QByteArray::number(unitId);
        line += '\t';
        appendCopyText(line, act.path);
        line += '\t';
        appendCopyBytes(line, act.nativePath);
        line += '\t';
        appendCopyBytes(line, act.sortKey);
        line += act.archived ? "\tt\t" : "\tf\t";
        line += QByteArray::number(act.size);
        line += '\t';
        line += QByteArray::number(act.modifiedNs);
        line += '\t';
        appendCopyBytes(line, act.digest);
        line += '\t';
        if (act.error.isNull()) {
            line += "\\N";
        } else {
            appendCopyText(line, act.error);
        }
        for (int i = 0; i < ActHeader::FieldCount; ++i) {
            line += '\t';
            appendCopyBytes(line, act.header.field(i));
        }
        line += '\t';
        line += QByteArray::number(qint64(list.size()));
        line += '\t';
        line += QByteArray::number(open);
        line += '\n';
        if (list.empty()) {
            return true;
        }
        if (!m_copying && !beginEntryCopy()) {
            return false;
        }
        // The entries are sent while the next acts are read: the server stores them on the
        // other core meanwhile.
        QByteArray& chunk = m_entries;
        qint32 position = 0;
        for (const DefectEntry& e : list) {
            appendNumber<qint16>(chunk, 12);
            appendField<qint64>(chunk, actId);
            appendField<qint64>(chunk, unitId);
            appendField<qint32>(chunk, position++);
            appendField(chunk, e.Place.text());
            appendField<qint16>(chunk, e.PhraseCode);
            appendField(chunk, e.FreeText.text());
            appendField<qint32>(chunk, e.Deadline);
            appendField<qint16>(chunk, e.ResponsibleIndex);
            appendField(chunk, e.ResponsibleText.text());
            appendField<qint32>(chunk, e.EliminationDate);
            appendField(chunk, e.Station.text());
            appendField(chunk, e.SectionNo.text());
        }
        return chunk.size() < kSendBytes || sendEntries();
    }

    bool beginEntryCopy()
    {
        if (!run("COPY entries (act_id, unit_id, position, place, phrase_code, free_text, "
                 "deadline, responsible_index, responsible_text, elimination_date, station, "
                 "section_no) FROM STDIN (FORMAT binary)",
                 {}, PGRES_COPY_IN, QStringLiteral("запись актов"))) {
            return false;
        }
        m_copying = true;
        m_entries = QByteArray("PGCOPY\n\xff\r\n\0", 11);
        appendNumber<qint32>(m_entries, 0); // flags
        appendNumber<qint32>(m_entries, 0); // header extension
        return true;
    }

    bool sendEntries()
    {
        if (!putCopy(m_entries)) {
            m_error = QStringLiteral("запись актов: %1").arg(m_error);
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
        appendNumber<qint16>(m_entries, -1);
        m_copying = false;
        const bool sent = sendEntries() && endCopy(nullptr);
        return copyFinished(sent);
    }

    // The COPY's result once its data is all sent (or failed to be).
    bool copyFinished(bool sent)
    {
        if (!sent && m_lost) {
            return false;
        }
        Result done;
        if (!nextResult(done)) {
            m_error = QStringLiteral("запись актов: %1").arg(m_error);
            return false;
        }
        Result more;
        while (nextResult(more) && more) {
        }
        if (!sent || PQresultStatus(done.get()) != PGRES_COMMAND_OK) {
            m_error = QStringLiteral("запись актов: %1")
                          .arg(done ? QString::fromUtf8(PQresultErrorMessage(done.get())).trimmed()
                                    : serverMessage());
            if (m_error.endsWith(QLatin1String(": "))) {
                m_error += serverMessage();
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
        Params p;
        p.add(arrayOf(std::exchange(m_removed, {})));
        return run("DELETE FROM entries WHERE act_id = ANY($1::bigint[])", p, PGRES_COMMAND_OK,
                   QStringLiteral("удаление акта")) &&
               run("DELETE FROM acts WHERE id = ANY($1::bigint[])", p, PGRES_COMMAND_OK,
                   QStringLiteral("удаление акта"));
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
        Params p;
        p.add(arrayOf(ids));
        p.add(arrayOf(sizes));
        p.add(arrayOf(times));
        return bool(run("UPDATE acts a SET size = t.size, modified_ns = t.modified_ns "
                        "FROM unnest($1::bigint[], $2::bigint[], $3::bigint[]) "
                        "AS t(id, size, modified_ns) WHERE a.id = t.id",
                        p, PGRES_COMMAND_OK, QStringLiteral("запись акта")));
    }

    bool copyActs()
    {
        if (m_actLines.isEmpty()) {
            return true;
        }
        QByteArray sql = "COPY acts (id, unit_id, path, native_path, sort_key, archived, size, "
                         "modified_ns, digest, error";
        for (const char* column : kHeaderColumns) {
            sql += QByteArray(", ") + column;
        }
        sql += ", entry_count, open_count) FROM STDIN";
        if (!run(sql.constData(), {}, PGRES_COPY_IN, QStringLiteral("запись актов"))) {
            return false;
        }
        const QByteArray lines = std::exchange(m_actLines, QByteArray());
        const bool sent = putCopy(lines) && endCopy(nullptr);
        return copyFinished(sent);
    }

    void forgetPending()
    {
        m_copying = false;
        m_entries.clear();
        m_actLines.clear();
        m_removed.clear();
        m_touched.clear();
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
        Params p;
        p.add(names + '}');
        p.add(columns + '}');
        // Only tables of the first schema of the search path: the one CREATE TABLE uses.
        Result found = run("SELECT t.name, c.relkind = 'r' AND EXISTS (SELECT 1 FROM pg_attribute "
                           "a WHERE a.attrelid = c.oid AND a.attname = t.col AND NOT "
                           "a.attisdropped) FROM unnest($1::text[], $2::text[]) AS t(name, col) "
                           "JOIN pg_class c ON c.relname = t.name AND c.relnamespace = "
                           "(SELECT oid FROM pg_namespace WHERE nspname = current_schema())",
                           p, PGRES_TUPLES_OK, QStringLiteral("база"));
        if (!found) {
            return false;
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

    // Ours, empty or foreign; false with the message when foreign or unreadable.
    bool judge(SchemaState& state)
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

    bool readVersion(int& found)
    {
        Result version = run("SELECT max(version) FROM schema_version", {}, PGRES_TUPLES_OK,
                             QStringLiteral("версия схемы"));
        if (!version) {
            return false;
        }
        found = QByteArray(PQgetvalue(version.get(), 0, 0)).toInt();
        return true;
    }

    bool prepareSchema(StoreMode mode)
    {
        SchemaState state;
        if (!judge(state)) {
            return false;
        }
        if (state == SchemaState::Empty) {
            if (mode == StoreMode::Read) {
                m_error = QStringLiteral("в базе нет актов (нет таблицы schema_version): сначала "
                                         "dorvant-cli sync");
                return false;
            }
            return makeSchema();
        }
        int found = 0;
        if (!readVersion(found)) {
            return false;
        }
        if (found > ActSchemaVersion) {
            m_error = QStringLiteral("база новее этой программы (схема %1, программа знает до "
                                     "%2): обновите программу")
                          .arg(found)
                          .arg(ActSchemaVersion);
            return false;
        }
        if (found == ActSchemaVersion) {
            return true;
        }
        if (mode == StoreMode::Read) {
            m_error = QStringLiteral("база в старой схеме %1: её обновит первая же загрузка "
                                     "(dorvant-cli sync)")
                          .arg(found);
            return false;
        }
        return makeSchema();
    }

    // Creates or upgrades the schema in one transaction under a lock of the database's own,
    // judged again inside it: of two first syncs, the second waits here and then finds the
    // schema made.
    bool makeSchema()
    {
        if (!command("BEGIN") || !run("SELECT pg_advisory_xact_lock(2903172814)", {},
                                      PGRES_TUPLES_OK, QStringLiteral("блокировка схемы"))) {
            rollback();
            return false;
        }
        SchemaState state;
        if (!judge(state)) {
            rollback();
            return false;
        }
        const char* steps = nullptr;
        if (state == SchemaState::Empty) {
            steps = kSchema;
        } else {
            int found = 0;
            if (!readVersion(found)) {
                rollback();
                return false;
            }
            steps = found < 2 ? kMigrateTo2 : nullptr;
        }
        if (steps && !run(steps, {}, PGRES_COMMAND_OK, QStringLiteral("схема базы не создана"),
                          Protocol::Script)) {
            rollback();
            return false;
        }
        return command("COMMIT");
    }

    bool command(const char* sql)
    {
        return bool(run(sql, {}, PGRES_COMMAND_OK, QStringLiteral("база")));
    }

    enum class Protocol
    {
        Statement, // one statement, values bound
        Script,    // several statements, no values
    };

    // The result of a statement (of a script: its first failure, else its last result).
    Result run(const char* sql, const Params& params, ExecStatusType expected, const QString& what,
               Protocol protocol = Protocol::Statement)
    {
        const std::vector<const char*> values = params.pointers();
        const bool sent =
            !m_lost && (protocol == Protocol::Script
                            ? PQsendQuery(m_conn, sql)
                            : PQsendQueryParams(m_conn, sql, params.count(), nullptr, values.data(),
                                                nullptr, nullptr, 0)) == 1;
        if (!sent || !flush()) {
            m_error = QStringLiteral("%1: %2").arg(what, m_lost ? m_error : serverMessage());
            return nullptr;
        }
        Result result, failure;
        for (;;) {
            Result next;
            if (!nextResult(next)) {
                m_error = QStringLiteral("%1: %2").arg(what, m_error);
                return nullptr;
            }
            if (!next) {
                break;
            }
            const ExecStatusType status = PQresultStatus(next.get());
            if (status == PGRES_COPY_IN) {
                result = std::move(next);
                break; // the data follows; the result comes at its end
            }
            if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
                if (!failure) {
                    failure = std::move(next);
                }
            } else {
                result = std::move(next);
            }
        }
        if (failure) {
            result = std::move(failure);
        }
        if (PQresultStatus(result.get()) != expected) {
            m_error = QStringLiteral("%1: %2").arg(
                what, result ? QString::fromUtf8(PQresultErrorMessage(result.get())).trimmed()
                             : serverMessage());
            return nullptr;
        }
        return result;
    }

    // Opens the connection with the address's parameters and, where it sets none, the limits
    // that keep a lost or frozen server from hanging the program: connecting, TCP keepalives
    // and unacknowledged data, and every statement (the server ends one that runs too long,
    // the program stops waiting for an answer a while after that).
    bool connect(const PQconninfoOption* options)
    {
        std::vector<QByteArray> keywords, values;
        QByteArray serverOptions;
        auto given = [&](const char* keyword) {
            return std::find(keywords.begin(), keywords.end(), QByteArray(keyword)) !=
                   keywords.end();
        };
        for (const PQconninfoOption* o = options; o->keyword; ++o) {
            if (!o->val) {
                continue;
            }
            if (qstrcmp(o->keyword, "options") == 0) {
                serverOptions = o->val;
                continue;
            }
            keywords.emplace_back(o->keyword);
            values.emplace_back(o->val);
        }
        const std::pair<const char*, const char*> defaults[] = {
            {"connect_timeout", "10"},     {"keepalives", "1"},       {"keepalives_idle", "30"},
            {"keepalives_interval", "10"}, {"keepalives_count", "3"}, {"tcp_user_timeout", "60000"},
        };
        for (const auto& [keyword, value] : defaults) {
            if (!given(keyword)) {
                keywords.emplace_back(keyword);
                values.emplace_back(value);
            }
        }
        const int connectSeconds = std::max(
            2, values[std::find(keywords.begin(), keywords.end(), QByteArray("connect_timeout")) -
                      keywords.begin()]
                   .toInt());
        static const QRegularExpression timeout(
            QStringLiteral("statement_timeout\\s*=\\s*'?(\\d+)\\s*(ms|s|min)?"));
        const QRegularExpressionMatch set = timeout.match(QString::fromUtf8(serverOptions));
        qint64 statementMs = kStatementMs;
        if (set.hasMatch()) {
            const QString unit = set.captured(2);
            statementMs = set.captured(1).toLongLong() * (unit == QLatin1String("min") ? 60000
                                                          : unit == QLatin1String("s") ? 1000
                                                                                       : 1);
        } else {
            serverOptions =
                "-c statement_timeout=" + QByteArray::number(kStatementMs) + ' ' + serverOptions;
        }
        keywords.emplace_back("options");
        values.emplace_back(serverOptions.trimmed());
        // 0 turns the server's limit off; then only TCP's own limits stay.
        m_answerMs = statementMs > 0 ? statementMs + connectSeconds * 1000 : -1;

        std::vector<const char*> keywordPointers, valuePointers;
        for (std::size_t i = 0; i < keywords.size(); ++i) {
            keywordPointers.push_back(keywords[i].constData());
            valuePointers.push_back(values[i].constData());
        }
        keywordPointers.push_back(nullptr);
        valuePointers.push_back(nullptr);
        m_conn = PQconnectdbParams(keywordPointers.data(), valuePointers.data(), 0);
        if (PQstatus(m_conn) != CONNECTION_OK) {
            m_error = QStringLiteral("сервер базы недоступен (ожидание до %1 с, connect_timeout "
                                     "в адресе): %2")
                          .arg(connectSeconds)
                          .arg(serverMessage());
            return false;
        }
        // The server's notices would go to standard error unmasked; none is needed.
        PQsetNoticeProcessor(
            m_conn, [](void*, const char*) {}, nullptr);
        PQsetClientEncoding(m_conn, "UTF8");
        // Every wait for the server is then one of ours, with its limit.
        if (PQsetnonblocking(m_conn, 1) != 0) {
            m_error = QStringLiteral("база: %1").arg(serverMessage());
            return false;
        }
        return true;
    }

    // Waits until the server's socket can be read (or written, `write`); false with the
    // message once the server gave no sign within the limit: the connection is then given up.
    bool waitSocket(bool write)
    {
        if (m_lost) {
            return false;
        }
        pollfd socket{PQsocket(m_conn), short(write ? POLLIN | POLLOUT : POLLIN), 0};
        if (socket.fd < 0) {
            m_lost = true;
            m_error = QStringLiteral("соединение с сервером базы потеряно");
            return false;
        }
        const QDeadlineTimer deadline(m_answerMs < 0 ? QDeadlineTimer::Forever
                                                     : QDeadlineTimer(m_answerMs));
        for (;;) {
            const qint64 left = deadline.remainingTime();
            const int ready = ::poll(&socket, 1, left < 0 ? -1 : int(left));
            if (ready > 0) {
                return true;
            }
            if (ready < 0 && errno == EINTR) {
                continue;
            }
            m_lost = true;
            m_error = ready == 0 ? QStringLiteral("сервер базы не ответил за %1 с (сервер "
                                                  "остановлен или связь с ним потеряна)")
                                       .arg((m_answerMs + 999) / 1000)
                                 : QStringLiteral("соединение с сервером базы потеряно");
            return false;
        }
    }

    // Sends everything libpq holds for the server.
    bool flush()
    {
        for (;;) {
            const int left = PQflush(m_conn);
            if (left == 0) {
                return true;
            }
            if (left < 0) {
                m_error = serverMessage();
                return false;
            }
            // The server may have to be read before it takes more.
            if (!waitSocket(true) || !PQconsumeInput(m_conn)) {
                if (!m_lost) {
                    m_error = serverMessage();
                }
                return false;
            }
        }
    }

    // The next result of what was sent, null after the last.
    bool nextResult(Result& out)
    {
        out.reset();
        while (PQisBusy(m_conn)) {
            if (!waitSocket(false)) {
                return false;
            }
            if (!PQconsumeInput(m_conn)) {
                m_error = serverMessage();
                return false;
            }
        }
        out.reset(PQgetResult(m_conn));
        return true;
    }

    bool putCopy(const QByteArray& data)
    {
        return queueCopy([&] { return PQputCopyData(m_conn, data.constData(), int(data.size())); });
    }

    // The end of a COPY's data, or its cancellation with `failure`.
    bool endCopy(const char* failure)
    {
        return queueCopy([&] { return PQputCopyEnd(m_conn, failure); });
    }

    // Retries a COPY call that the non-blocking connection could not queue yet (0) until the
    // socket takes more, within the connection's time limit.
    template <typename Queue> bool queueCopy(const Queue& queue)
    {
        for (;;) {
            const int queued = queue();
            if (queued == 1) {
                return flush();
            }
            if (queued < 0 || !waitSocket(true) || !PQconsumeInput(m_conn)) {
                if (!m_lost) {
                    m_error = serverMessage();
                }
                return false;
            }
        }
    }

    QString serverMessage() const { return QString::fromUtf8(PQerrorMessage(m_conn)).trimmed(); }

    struct Touch
    {
        qint64 id, size, modifiedNs;
    };
    static constexpr qsizetype kSendBytes = 256 << 10;
    // The server's limit of one statement unless the address sets statement_timeout.
    static constexpr qint64 kStatementMs = 300000;
    PGconn* m_conn = nullptr;
    qint64 m_answerMs = -1;        // how long an answer is waited for; -1: as long as TCP allows
    bool m_lost = false;           // the server stopped answering: nothing more is sent
    bool m_copying = false;        // the entries' COPY is open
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
