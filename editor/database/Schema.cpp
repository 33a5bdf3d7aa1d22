#include "editor/database/Schema.h"

#include "editor/database/StoreCommon.h"

#include <iterator>

namespace dorvant {

namespace {

enum Only
{
    Both,
    SqliteOnly,
    PostgresOnly,
};

// A statement in the dialect-neutral form of Sql(), for one back end or both.
struct Statement
{
    const char* sql;
    Only only = Both;
};

bool applies(Only only, Dialect dialect)
{
    return only == Both || (only == SqliteOnly) == (dialect == Dialect::Sqlite);
}

struct Table
{
    const char* name;
    const char* body;               // between the parentheses of CREATE TABLE
    const char* sqliteOptions = ""; // after them, in SQLite
};

// The current tables, in the order they are made (a table before those that refer to it).
const Table kTables[] = {
    {"schema_version", "version INTEGER NOT NULL"},
    // synced_at: when the unit's last sync went through, seconds since 1970 (0: never);
    // changes: counts every transaction of a sync that changed the unit, and every sync.
    {"units", "id {id}, name TEXT NOT NULL UNIQUE, synced_at {bigint} NOT NULL DEFAULT 0, "
              "changes {bigint} NOT NULL DEFAULT 0"},
    {"acts", R"(
    id {id},
    unit_id {bigint} NOT NULL REFERENCES units(id) ON DELETE CASCADE,
    path TEXT NOT NULL,
    native_path {bytes} NOT NULL,
    sort_key {bytes} NOT NULL,
    archived {bool} NOT NULL,
    size {bigint} NOT NULL,
    modified_ns {bigint} NOT NULL,
    digest {bytes} NOT NULL,
    error TEXT,
    inspection_date {bytes} NOT NULL, section_no {bytes} NOT NULL, station {bytes} NOT NULL,
    foreman_name {bytes} NOT NULL, chairman_name {bytes} NOT NULL, chairman_post {bytes} NOT NULL,
    member1_name {bytes} NOT NULL, member1_post {bytes} NOT NULL,
    member2_name {bytes} NOT NULL, member2_post {bytes} NOT NULL,
    entry_count INTEGER NOT NULL,
    open_count INTEGER NOT NULL,
    inspection_day INTEGER NOT NULL,
    late_count INTEGER NOT NULL,
    UNIQUE (unit_id, native_path)
)"},
    // No foreign key: a check per row would double the time of a bulk load; an act's
    // entries are removed with it.
    {"entries", R"(
    act_id {bigint} NOT NULL,
    unit_id {bigint} NOT NULL,
    position INTEGER NOT NULL,
    place {bytes} NOT NULL,
    phrase_code {smallint} NOT NULL,
    free_text {bytes} NOT NULL,
    deadline INTEGER NOT NULL,
    responsible_index {smallint} NOT NULL,
    responsible_text {bytes} NOT NULL,
    elimination_date INTEGER NOT NULL,
    station {bytes} NOT NULL,
    section_no {bytes} NOT NULL,
    {search_column}
    PRIMARY KEY (act_id, position)
)",
     " WITHOUT ROWID"},
    // The web service's accounts and sessions; times are seconds since 1970.
    {"accounts", R"(
    id {id},
    name TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    role TEXT NOT NULL CHECK (role IN ('directorate', 'unit')),
    created_at {bigint} NOT NULL
)"},
    {"account_units", R"(
    account_id {bigint} NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    unit_name TEXT NOT NULL,
    PRIMARY KEY (account_id, unit_name)
)"},
    {"sessions", R"(
    token_hash {bytes} PRIMARY KEY,
    account_id {bigint} NOT NULL REFERENCES accounts(id) ON DELETE CASCADE,
    csrf_token TEXT NOT NULL,
    created_at {bigint} NOT NULL,
    expires_at {bigint} NOT NULL
)"},
    {"login_failures", R"(
    subject TEXT PRIMARY KEY,
    failures INTEGER NOT NULL,
    last_at {bigint} NOT NULL,
    locked_until {bigint} NOT NULL
)"},
    // The responsible people's addresses: the name as the acts show it, for one unit or
    // (unit '') for every unit.
    {"people", R"(
    id {id},
    name TEXT NOT NULL,
    unit_name TEXT NOT NULL,
    email TEXT NOT NULL,
    UNIQUE (name, unit_name)
)"},
    // The reminders of each day: sent once, or refused with the server's answer and sent by
    // a later run. Keyed by the person's name, so that a person removed and added again the
    // same day is not written to twice.
    {"reminders", R"(
    person_name TEXT NOT NULL,
    unit_name TEXT NOT NULL,
    day INTEGER NOT NULL,
    email TEXT NOT NULL,
    state TEXT NOT NULL CHECK (state IN ('sent', 'refused', 'failed')),
    answer TEXT NOT NULL,
    at {bigint} NOT NULL,
    PRIMARY KEY (person_name, unit_name, day)
)"},
    // Photos of the acts' defects. A picture is kept once by the SHA-256 of its file, as the
    // act document prepares it (JPEG) with a thumbnail; sizes in pixels.
    {"photo_blobs", R"(
    digest {bytes} PRIMARY KEY,
    width INTEGER NOT NULL,
    height INTEGER NOT NULL,
    picture {bytes} NOT NULL,
    thumbnail {bytes} NOT NULL,
    thumbnail_width INTEGER NOT NULL,
    thumbnail_height INTEGER NOT NULL
)"},
    // An act's photo folder as its last sync saw it: what its files were (so that an unchanged
    // folder is not read again) and the lines its problems are reported with.
    {"photo_folders", R"(
    act_id {bigint} PRIMARY KEY,
    unit_id {bigint} NOT NULL,
    signature {bytes} NOT NULL,
    problems TEXT NOT NULL
)"},
    // The folder's files in the order `photos` lists them: kind 0 a picture of the defect at
    // `position` (its digest, or the reason it could not be prepared), 1 a picture of no
    // defect, 2 named by the index but missing, 3 unreadable (the reason); stage 1 "после".
    {"act_photos", R"(
    act_id {bigint} NOT NULL,
    seq INTEGER NOT NULL,
    unit_id {bigint} NOT NULL,
    kind {smallint} NOT NULL,
    position INTEGER NOT NULL,
    file TEXT NOT NULL,
    stage {smallint} NOT NULL,
    size {bigint} NOT NULL,
    modified_ns {bigint} NOT NULL,
    digest {bytes},
    taken_day INTEGER NOT NULL,
    reason TEXT,
    PRIMARY KEY (act_id, seq)
)"},
};

const Statement kActIndexes[] = {
    {"CREATE INDEX acts_in_order ON acts (unit_id, sort_key)"},
};

const Statement kEntryIndexes[] = {
    // The elimination date too, so that counting a unit's open entries reads the index alone.
    {"CREATE INDEX entries_open ON entries (unit_id, deadline, elimination_date) "
     "WHERE elimination_date = 0"},
    {"CREATE INDEX entries_late ON entries (unit_id) "
     "WHERE elimination_date <> 0 AND deadline < elimination_date"},
};

// The rows of the lists, read in act order from the index alone: a unit's acts by their order,
// then each act's open (or late) entries with every column a list shows. Without them a list
// reads a table page per listed entry, nearly the whole table. PostgreSQL keeps the columns
// beside the key (INCLUDE); SQLite has no such clause, so they are part of its key.
#define DORVANT_LIST_COLUMNS                                                                       \
    "deadline, elimination_date, place, phrase_code, free_text, responsible_index, "               \
    "responsible_text, station, section_no"
const Statement kListIndexes[] = {
    {"CREATE INDEX acts_listed ON acts (unit_id, sort_key, id, entry_count, archived) "
     "WHERE archived = FALSE",
     SqliteOnly},
    {"CREATE INDEX acts_listed ON acts (unit_id, sort_key, id) INCLUDE (entry_count) "
     "WHERE archived = FALSE",
     PostgresOnly},
    // A search's acts from the newest, in the order it shows them.
    {"CREATE INDEX acts_newest ON acts (inspection_day DESC, unit_id, sort_key)"},
    // Each list names the damaged acts first: found without reading every act.
    {"CREATE INDEX acts_damaged ON acts (unit_id, sort_key) WHERE error IS NOT NULL"},
    {"CREATE INDEX entries_open_rows ON entries (act_id, position, " DORVANT_LIST_COLUMNS
     ") WHERE elimination_date = 0",
     SqliteOnly},
    {"CREATE INDEX entries_open_rows ON entries (act_id, position) INCLUDE (" DORVANT_LIST_COLUMNS
     ") WHERE elimination_date = 0",
     PostgresOnly},
    {"CREATE INDEX entries_late_rows ON entries (act_id, position, " DORVANT_LIST_COLUMNS
     ") WHERE elimination_date <> 0 AND deadline < elimination_date",
     SqliteOnly},
    {"CREATE INDEX entries_late_rows ON entries (act_id, position) INCLUDE (" DORVANT_LIST_COLUMNS
     ") WHERE elimination_date <> 0 AND deadline < elimination_date",
     PostgresOnly},
};
#undef DORVANT_LIST_COLUMNS

// The search: in SQLite an FTS5 table of the entries' words stemmed by our code (it keeps
// them, so that an act's rows go by their numbers whatever the stemmer does later; no word
// positions: no phrase is searched); in PostgreSQL its own Russian stemming over the words.
const Statement kSearchIndex[] = {
    {"CREATE VIRTUAL TABLE entries_search USING fts5(words, detail=none, columnsize=0, "
     "tokenize='unicode61 remove_diacritics 0')",
     SqliteOnly},
    {"CREATE INDEX entries_search ON entries USING gin (to_tsvector('russian', search_text))",
     PostgresOnly},
};

const Statement kAccountIndexes[] = {
    {"CREATE INDEX sessions_expiry ON sessions (expires_at)"},
};

const Statement kPhotoIndexes[] = {
    {"CREATE INDEX photo_folders_unit ON photo_folders (unit_id)"},
    // The orphan sweep and the rights of a picture's address look a digest up.
    {"CREATE INDEX act_photos_digest ON act_photos (digest) WHERE digest IS NOT NULL"},
    {"CREATE INDEX act_photos_unit ON act_photos (unit_id)"},
};

QByteArray tableSql(Dialect dialect, const char* name)
{
    for (const Table& table : kTables) {
        if (qstrcmp(table.name, name) == 0) {
            return Sql(dialect, (QByteArray("CREATE TABLE ") + name + " (" + table.body + ")" +
                                 (dialect == Dialect::Sqlite ? table.sqliteOptions : ""))
                                    .constData());
        }
    }
    Q_UNREACHABLE();
}

template <std::size_t N>
void append(std::vector<QByteArray>& out, Dialect dialect, const Statement (&statements)[N])
{
    for (const Statement& s : statements) {
        if (applies(s.only, dialect)) {
            out.push_back(Sql(dialect, s.sql));
        }
    }
}

void appendAccounts(std::vector<QByteArray>& out, Dialect dialect)
{
    for (const char* name : {"accounts", "account_units", "sessions", "login_failures"}) {
        out.push_back(tableSql(dialect, name));
    }
    append(out, dialect, kAccountIndexes);
}

void appendPeople(std::vector<QByteArray>& out, Dialect dialect)
{
    for (const char* name : {"people", "reminders"}) {
        out.push_back(tableSql(dialect, name));
    }
}

void appendPhotos(std::vector<QByteArray>& out, Dialect dialect)
{
    for (const char* name : {"photo_blobs", "photo_folders", "act_photos"}) {
        out.push_back(tableSql(dialect, name));
    }
    append(out, dialect, kPhotoIndexes);
}

// Statements of a script, split where a line ends in ";".
void appendScript(std::vector<QByteArray>& out, const char* script)
{
    for (const QByteArray& part : QByteArray(script).split(';')) {
        if (!part.trimmed().isEmpty()) {
            out.push_back(part.trimmed());
        }
    }
}

// Each step's statements; the loop that runs them writes the version that the step reaches.
// Step 1 to 2 as the first program to make schema 2 wrote it: the per-act counts and each
// entry's unit that the lists are read by. SQLite kept the entries' foreign key (it cannot
// drop one in place); step 3 rebuilds the table without it.
const char* const kSqlite1To2 = R"(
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
)";

const char* const kPostgres1To2 = R"(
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
)";

// Entries eliminated after their deadline, or without one after the day after the inspection,
// as ClassifyEntry counts them late.
const char* const kFillLateCounts =
    "UPDATE acts SET late_count = (SELECT count(*) FROM entries e WHERE e.act_id = acts.id "
    "AND e.elimination_date <> 0 AND ((e.deadline <> 0 AND e.elimination_date > e.deadline) "
    "OR (e.deadline = 0 AND e.elimination_date > acts.inspection_day + 1)))";

// The columns that schema 2 had, copied when SQLite rebuilds its tables.
const char* const kActColumns2 =
    "id, unit_id, path, native_path, sort_key, archived, size, modified_ns, digest, error, "
    "inspection_date, section_no, station, foreman_name, chairman_name, chairman_post, "
    "member1_name, member1_post, member2_name, member2_post, entry_count, open_count";
const char* const kEntryColumns2 =
    "act_id, unit_id, position, place, phrase_code, free_text, deadline, responsible_index, "
    "responsible_text, elimination_date, station, section_no";

// Step 2 to 3: each act's inspection day and each entry's search words (filled by the
// program), their search index, each unit's time of its last sync, and the web service's
// tables. Columns lose the defaults
// that the step before added them with, and SQLite's entries their foreign key, so that
// an upgraded database is laid out as a new one.
SchemaStep step2To3(Dialect dialect)
{
    SchemaStep step;
    std::vector<QByteArray>& out = step.statements;
    if (dialect == Dialect::Sqlite) {
        // Renamed away first, so that the new tables own their names and indexes.
        out.push_back("ALTER TABLE entries RENAME TO entries_old");
        out.push_back(tableSql(dialect, "entries"));
        out.push_back(QByteArray("INSERT INTO entries (") + kEntryColumns2 + ") SELECT " +
                      kEntryColumns2 + " FROM entries_old");
        out.push_back("DROP TABLE entries_old");
        out.push_back("ALTER TABLE acts RENAME TO acts_old");
        out.push_back(tableSql(dialect, "acts"));
        out.push_back(QByteArray("INSERT INTO acts (") + kActColumns2 +
                      ", inspection_day, late_count) SELECT " + kActColumns2 +
                      ", 0, 0 FROM acts_old");
        out.push_back("DROP TABLE acts_old");
        append(out, dialect, kActIndexes);
        append(out, dialect, kEntryIndexes);
        append(out, dialect, kSearchIndex); // filled row by row
        out.push_back("ALTER TABLE units ADD COLUMN synced_at INTEGER NOT NULL DEFAULT 0");
    } else {
        appendScript(out, R"(
ALTER TABLE acts ALTER COLUMN entry_count DROP DEFAULT, ALTER COLUMN open_count DROP DEFAULT,
                 ADD COLUMN inspection_day INTEGER NOT NULL DEFAULT 0;
ALTER TABLE acts ALTER COLUMN inspection_day DROP DEFAULT;
ALTER TABLE acts ADD COLUMN late_count INTEGER NOT NULL DEFAULT 0;
ALTER TABLE acts ALTER COLUMN late_count DROP DEFAULT;
ALTER TABLE entries ALTER COLUMN unit_id DROP DEFAULT,
                    ADD COLUMN search_text TEXT NOT NULL DEFAULT '';
ALTER TABLE entries ALTER COLUMN search_text DROP DEFAULT;
ALTER TABLE units ADD COLUMN synced_at BIGINT NOT NULL DEFAULT 0;
DROP INDEX entries_open;
CREATE INDEX entries_open ON entries (unit_id, deadline, elimination_date) WHERE elimination_date = 0;
)");
    }
    appendAccounts(out, dialect);
    step.fillsDerived = true;
    // Each act's late entries, once its inspection day is known.
    step.afterFill.push_back(Sql(dialect, kFillLateCounts));
    if (dialect == Dialect::Postgres) {
        // Indexed once the words are in: one build instead of an update per row.
        append(step.afterFill, dialect, kSearchIndex);
    }
    return step;
}

} // namespace

const char* const kEntryInsertColumns =
    "act_id, unit_id, position, place, phrase_code, free_text, deadline, responsible_index, "
    "responsible_text, elimination_date, station, section_no";

QByteArray ActInsertColumns()
{
    QByteArray columns = "unit_id, path, native_path, sort_key, archived, size, modified_ns, "
                         "digest, error";
    for (const char* column : kHeaderColumns) {
        columns += QByteArray(", ") + column;
    }
    return columns + ", entry_count, open_count, inspection_day, late_count";
}

namespace {

SchemaStep step1To2(Dialect dialect)
{
    SchemaStep step;
    appendScript(step.statements, dialect == Dialect::Sqlite ? kSqlite1To2 : kPostgres1To2);
    return step;
}

// Step 3 to 4: the lists' covering indexes.
SchemaStep step3To4(Dialect dialect)
{
    SchemaStep step;
    append(step.statements, dialect, kListIndexes);
    return step;
}

// The responsible people's addresses and the reminders sent to them.
SchemaStep addPeople(Dialect dialect)
{
    SchemaStep step;
    appendPeople(step.statements, dialect);
    return step;
}

// The photos of the acts' defects.
SchemaStep addPhotos(Dialect dialect)
{
    SchemaStep step;
    appendPhotos(step.statements, dialect);
    return step;
}

// A count of the units' changes, which the web service's kept answers are keyed by.
SchemaStep addChangeCount(Dialect dialect)
{
    SchemaStep step;
    step.statements.push_back(
        Sql(dialect, "ALTER TABLE units ADD COLUMN changes {bigint} NOT NULL DEFAULT 0"));
    return step;
}

// Every step, the first from schema 1; a new one is appended here.
SchemaStep (*const kSteps[])(Dialect) = {step1To2,  step2To3,  step3To4,
                                         addPeople, addPhotos, addChangeCount};

} // namespace

int CurrentSchemaVersion()
{
    return 1 + int(std::size(kSteps));
}

std::vector<QByteArray> CreateSchemaStatements(Dialect dialect)
{
    std::vector<QByteArray> out;
    for (const char* name : {"schema_version", "units", "acts", "entries"}) {
        out.push_back(tableSql(dialect, name));
    }
    append(out, dialect, kActIndexes);
    append(out, dialect, kEntryIndexes);
    append(out, dialect, kListIndexes);
    append(out, dialect, kSearchIndex);
    appendAccounts(out, dialect);
    appendPeople(out, dialect);
    appendPhotos(out, dialect);
    out.push_back("INSERT INTO schema_version (version) VALUES (" +
                  QByteArray::number(CurrentSchemaVersion()) + ")");
    return out;
}

SchemaStep UpgradeStep(Dialect dialect, int from)
{
    SchemaStep step = kSteps[from - 1](dialect);
    step.statements.push_back("UPDATE schema_version SET version = " +
                              QByteArray::number(from + 1));
    return step;
}

} // namespace dorvant

// The loop that brings a database to the current schema, for both back ends.
namespace dorvant {

bool ActStore::prepareSchema(StoreMode mode, const QString& name, const QString& emptyMessage)
{
    SchemaState state;
    if (!judge(state)) {
        return false;
    }
    const int current = CurrentSchemaVersion();
    int found = 0;
    if (state == SchemaState::Ours) {
        if (!select(
                "SELECT max(version) FROM schema_version", {},
                [&](const SqlRow& row) {
                    found = int(row.integer(0));
                    return true;
                },
                QStringLiteral("%1: версия схемы не читается").arg(name))) {
            return false;
        }
        if (found > current) {
            m_error = QStringLiteral("%1 новее этой программы (схема %2, программа знает до %3): "
                                     "обновите программу")
                          .arg(name)
                          .arg(found)
                          .arg(current);
            return false;
        }
        if (found == current) {
            return true;
        }
    }
    if (mode != StoreMode::Write) {
        m_error = state == SchemaState::Empty
                      ? emptyMessage
                      : QStringLiteral("%1 в старой схеме %2: её обновит первая же загрузка "
                                       "(dorvant-cli sync)")
                            .arg(name)
                            .arg(found);
        return false;
    }
    return makeSchema(name);
}

// Creates or upgrades the schema in one transaction under the database's lock, judged again
// inside it: of two first syncs, the second waits here and then finds the schema made.
bool ActStore::makeSchema(const QString& name)
{
    const QString what = QStringLiteral("%1: схема не создана").arg(name);
    if (!lockSchema()) {
        m_error = QStringLiteral("%1: %2").arg(what, m_error);
        return false;
    }
    const auto abandon = [&] {
        const QString kept = m_error;
        run("ROLLBACK", {}, nullptr);
        m_error = kept;
        return false;
    };
    SchemaState state;
    if (!judge(state)) {
        return abandon();
    }
    const Dialect sql = dialect();
    int found = 0;
    if (state == SchemaState::Empty) {
        for (const QByteArray& statement : CreateSchemaStatements(sql)) {
            if (!exec(statement.constData(), {}, what)) {
                return abandon();
            }
        }
        found = CurrentSchemaVersion();
    } else if (!select(
                   "SELECT max(version) FROM schema_version", {},
                   [&](const SqlRow& row) {
                       found = int(row.integer(0));
                       return true;
                   },
                   what)) {
        return abandon();
    }
    for (; found < CurrentSchemaVersion(); ++found) {
        const SchemaStep step = UpgradeStep(sql, found);
        for (const QByteArray& statement : step.statements) {
            if (!exec(statement.constData(), {}, what)) {
                return abandon();
            }
        }
        if (step.fillsDerived && !fillDerived()) {
            m_error = QStringLiteral("%1: %2").arg(what, m_error);
            return abandon();
        }
        for (const QByteArray& statement : step.afterFill) {
            if (!exec(statement.constData(), {}, what)) {
                return abandon();
            }
        }
    }
    return exec("COMMIT", {}, name) || abandon();
}

} // namespace dorvant
