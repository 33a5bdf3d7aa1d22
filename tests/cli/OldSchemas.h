/*
 * Gives a test the starting point of an upgrade: a script creates the empty tables and indexes of
 * one old schema and ends by recording its number in schema_version. Units hold acts and acts hold
 * entries; an act is unique by its native_path within a unit, an entry by its position within an
 * act. There is a script per version for SQLite and for PostgreSQL. Each has many statements, so
 * it needs a call that runs a whole script. Changes to the current schema must not be carried over
 * here, or the upgrade would be tested from a database that no program made.
 */
#pragma once

// The schemas 1 and 2 exactly as the programs that made them wrote them, for the tests of
// the upgrade from each.
namespace old_schemas {

// Removing a unit removes its acts, and removing an act its entries, through ON DELETE CASCADE;
// SQLite does this only on a connection where foreign_keys is switched on. Entries have no
// unit_id, so finding those of one unit takes a join with acts. The index by deadline covers open
// entries alone, and a query must ask for elimination_date = 0 to use it.
inline const char* const kSqlite1 = R"(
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
    UNIQUE (unit_id, native_path)
);
CREATE INDEX acts_in_order ON acts (unit_id, sort_key);
CREATE TABLE entries (
    act_id INTEGER NOT NULL REFERENCES acts(id) ON DELETE CASCADE,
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
CREATE INDEX entries_open_by_deadline ON entries (deadline) WHERE elimination_date = 0;
INSERT INTO schema_version (version) VALUES (1);
)";

// The same tables as kSqlite1 in PostgreSQL types: BYTEA for BLOB, BOOLEAN for archived, SMALLINT
// for the two small codes. Ids are GENERATED ALWAYS, so an INSERT that names its own id is refused
// without OVERRIDING SYSTEM VALUE; a test that fills these tables should let the database number
// the rows and read the ids back. The cascades work here without any setting.
inline const char* const kPostgres1 = R"(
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

// Against version 1, acts gain entry_count and open_count, and entries gain a unit_id of their
// own, so both indexes can start from the unit without a join. The new columns are NOT NULL
// without a default, so rows must supply them. With deadline 100, an entry eliminated on 102 is in
// entries_late, one eliminated on 100 is in neither index, and one with elimination_date 0 is in
// entries_open. A deadline of 0 with a later elimination also falls into entries_late.
inline const char* const kSqlite2 = R"(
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

// The changes of kSqlite2 in the types of kPostgres1. Deleting a unit still cascades to its acts
// but no longer to the entries, so whoever deletes an act or a unit must delete the entries as
// well. The database does not check act_id and unit_id in entries either: a row with a wrong id is
// accepted.
inline const char* const kPostgres2 = R"(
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

} // namespace old_schemas
