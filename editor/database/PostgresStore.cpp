// The acts database on a PostgreSQL server (libpq): every statement of this back end. Entries
// go in with COPY; everything else binds its values as parameters.
#include "editor/database/StoreCommon.h"

#include <libpq-fe.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <utility>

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
    UNIQUE (unit_id, native_path)
);
CREATE INDEX acts_in_order ON acts (unit_id, sort_key);
CREATE TABLE entries (
    act_id BIGINT NOT NULL REFERENCES acts(id) ON DELETE CASCADE,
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
CREATE INDEX entries_open_by_deadline ON entries (deadline) WHERE elimination_date = 0;
INSERT INTO schema_version (version) VALUES (1);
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
            m_error = QStringLiteral("адрес базы не читается: %1")
                          .arg(parseError ? QString::fromUtf8(parseError).trimmed()
                                          : QStringLiteral("нет памяти"));
            PQfreemem(parseError);
            return false;
        }
        bool passwordGiven = false;
        for (PQconninfoOption* o = options; o->keyword; ++o) {
            if (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val) {
                passwordGiven = true;
            }
        }
        PQconninfoFree(options);
        // Arguments are visible to every user of the machine (ps) and land in logs.
        if (passwordGiven) {
            m_error = QStringLiteral("пароль в адресе базы не принимается: укажите его в "
                                     "~/.pgpass или в переменной PGPASSWORD");
            return false;
        }
        m_conn = PQconnectdb(conninfo.constData());
        if (PQstatus(m_conn) != CONNECTION_OK) {
            m_error = QStringLiteral("сервер базы недоступен: %1").arg(serverMessage());
            return false;
        }
        PQsetClientEncoding(m_conn, "UTF8");
        return checkSchema(mode);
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
        m_copy.clear();
        m_actLines.clear();
        return command("BEGIN");
    }
    bool commit() override { return flushCopies() && command("COMMIT"); }
    void rollback() override
    {
        m_copy.clear();
        m_actLines.clear();
        PQclear(PQexec(m_conn, "ROLLBACK"));
    }

    bool putAct(qint64 unitId, const ActRecord& act, const EntryList& entries) override
    {
        return writeAct(unitId, act, entries);
    }

    bool touchAct(qint64 actId, qint64 size, qint64 modifiedNs) override
    {
        Params p;
        p.add(size);
        p.add(modifiedNs);
        p.add(actId);
        return bool(run("UPDATE acts SET size = $1, modified_ns = $2 WHERE id = $3", p,
                        PGRES_COMMAND_OK, QStringLiteral("запись акта")));
    }

    bool refreshStatistics() override { return command("ANALYZE acts, entries"); }

    bool removeAct(qint64 actId) override
    {
        Params p;
        p.add(actId);
        return bool(run("DELETE FROM acts WHERE id = $1", p, PGRES_COMMAND_OK,
                        QStringLiteral("удаление акта")));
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
        sql += ", e.place, e.phrase_code, e.free_text, e.deadline, e.responsible_index, "
               "e.responsible_text, e.elimination_date, e.station, e.section_no "
               "FROM acts a LEFT JOIN entries e ON e.act_id = a.id WHERE a.unit_id = $1";
        if (!wholeTree) {
            sql += " AND NOT a.archived";
        }
        sql += " ORDER BY a.sort_key, e.position";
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
                auto bytes = [raw, r](int c) {
                    return bytesOf(PQgetvalue(raw, r, kEntry + c), PQgetlength(raw, r, kEntry + c));
                };
                auto number = [raw, r](int c) {
                    return std::atoll(PQgetvalue(raw, r, kEntry + c));
                };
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
                act.content.entries.push_back(std::move(e));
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
        if (act.replaces != 0 && !removeAct(act.replaces)) {
            return false;
        }
        // Ids taken from the table's sequence a few hundred at a time, so that the act goes
        // in by COPY with its entries instead of a round trip of its own.
        if (m_ids.empty()) {
            Result ids = run("SELECT nextval(pg_get_serial_sequence('acts', 'id')) "
                             "FROM generate_series(1, 256)",
                             {}, PGRES_TUPLES_OK, QStringLiteral("запись акта"));
            if (!ids) {
                return false;
            }
            for (int r = PQntuples(ids.get()) - 1; r >= 0; --r) {
                m_ids.push_back(QByteArray(PQgetvalue(ids.get(), r, 0)));
            }
        }
        const QByteArray actId = m_ids.back();
        m_ids.pop_back();
        QByteArray& line = m_actLines;
        line += actId;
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
        line += '\n';
        QByteArray& chunk = m_copy;
        qint64 position = 0;
        for (const DefectEntry& e : list) {
            chunk += actId;
            chunk += '\t';
            chunk += QByteArray::number(position++);
            chunk += '\t';
            appendCopyBytes(chunk, e.Place.text());
            chunk += '\t';
            chunk += QByteArray::number(e.PhraseCode);
            chunk += '\t';
            appendCopyBytes(chunk, e.FreeText.text());
            chunk += '\t';
            chunk += QByteArray::number(e.Deadline);
            chunk += '\t';
            chunk += QByteArray::number(e.ResponsibleIndex);
            chunk += '\t';
            appendCopyBytes(chunk, e.ResponsibleText.text());
            chunk += '\t';
            chunk += QByteArray::number(e.EliminationDate);
            chunk += '\t';
            appendCopyBytes(chunk, e.Station.text());
            chunk += '\t';
            appendCopyBytes(chunk, e.SectionNo.text());
            chunk += '\n';
        }
        return chunk.size() + m_actLines.size() < kCopyBytes || flushCopies();
    }

    // The acts and entries gathered since the last COPY, in two COPYs: a round trip per few
    // hundred acts instead of one per act.
    bool flushCopies()
    {
        QByteArray acts = "COPY acts (id, unit_id, path, native_path, sort_key, archived, size, "
                          "modified_ns, digest, error";
        for (const char* column : kHeaderColumns) {
            acts += QByteArray(", ") + column;
        }
        acts += ") FROM STDIN";
        // Acts before their entries: the entries refer to them.
        return copy(acts.constData(), m_actLines) &&
               copy("COPY entries (act_id, position, place, phrase_code, free_text, deadline, "
                    "responsible_index, responsible_text, elimination_date, station, section_no) "
                    "FROM STDIN",
                    m_copy);
    }

    bool copy(const char* sql, QByteArray& lines)
    {
        if (lines.isEmpty()) {
            return true;
        }
        if (!run(sql, {}, PGRES_COPY_IN, QStringLiteral("запись актов"))) {
            return false;
        }
        const QByteArray chunk = std::exchange(lines, QByteArray());
        if (PQputCopyData(m_conn, chunk.constData(), int(chunk.size())) != 1 ||
            PQputCopyEnd(m_conn, nullptr) != 1) {
            m_error = QStringLiteral("запись актов: %1").arg(serverMessage());
            return false;
        }
        Result done(PQgetResult(m_conn));
        while (PGresult* more = PQgetResult(m_conn)) {
            PQclear(more);
        }
        if (PQresultStatus(done.get()) != PGRES_COMMAND_OK) {
            m_error = QStringLiteral("запись актов: %1")
                          .arg(QString::fromUtf8(PQresultErrorMessage(done.get())).trimmed());
            return false;
        }
        return true;
    }

    bool checkSchema(StoreMode mode)
    {
        Result exists = run("SELECT to_regclass('schema_version') IS NOT NULL", {}, PGRES_TUPLES_OK,
                            QStringLiteral("база"));
        if (!exists) {
            return false;
        }
        if (PQgetvalue(exists.get(), 0, 0)[0] != 't') {
            if (mode == StoreMode::Read) {
                m_error = QStringLiteral("в базе нет актов (нет таблицы schema_version): сначала "
                                         "dorvant-cli sync");
                return false;
            }
            // The first migration step, whole or not at all.
            if (!command("BEGIN")) {
                return false;
            }
            Result made(PQexec(m_conn, kSchema));
            if (PQresultStatus(made.get()) != PGRES_COMMAND_OK) {
                m_error = QStringLiteral("таблицы не созданы: %1")
                              .arg(QString::fromUtf8(PQresultErrorMessage(made.get())).trimmed());
                command("ROLLBACK");
                return false;
            }
            return command("COMMIT");
        }
        Result version = run("SELECT max(version) FROM schema_version", {}, PGRES_TUPLES_OK,
                             QStringLiteral("версия схемы"));
        if (!version) {
            return false;
        }
        const int found = QByteArray(PQgetvalue(version.get(), 0, 0)).toInt();
        if (found > ActSchemaVersion) {
            m_error = QStringLiteral("база новее этой программы (схема %1, программа знает до "
                                     "%2): обновите программу")
                          .arg(found)
                          .arg(ActSchemaVersion);
            return false;
        }
        return true;
    }

    bool command(const char* sql)
    {
        return bool(run(sql, {}, PGRES_COMMAND_OK, QStringLiteral("база")));
    }

    Result run(const char* sql, const Params& params, ExecStatusType expected, const QString& what)
    {
        const std::vector<const char*> values = params.pointers();
        Result result(
            PQexecParams(m_conn, sql, params.count(), nullptr, values.data(), nullptr, nullptr, 0));
        if (PQresultStatus(result.get()) != expected) {
            m_error = QStringLiteral("%1: %2").arg(
                what, result ? QString::fromUtf8(PQresultErrorMessage(result.get())).trimmed()
                             : serverMessage());
            return nullptr;
        }
        return result;
    }

    QString serverMessage() const { return QString::fromUtf8(PQerrorMessage(m_conn)).trimmed(); }

    static constexpr qsizetype kCopyBytes = 8 << 20;
    PGconn* m_conn = nullptr;
    QByteArray m_actLines;         // COPY lines of the acts not yet sent
    QByteArray m_copy;             // COPY lines of the entries not yet sent
    std::vector<QByteArray> m_ids; // act ids taken from the sequence, not used yet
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
