#pragma once

#include "editor/database/ActStore.h"

#include <QStringList>

namespace dorvant {

std::unique_ptr<ActStore> OpenSqliteStore(const QString& path, StoreMode mode, QString& error);
std::unique_ptr<ActStore> OpenPostgresStore(const QString& address, StoreMode mode, QString& error);

// The ten header columns in stored order, as both schemas name them.
extern const char* const kHeaderColumns[ActHeader::FieldCount];
// The columns of an entry as the queries read them (table alias `e`), in stored order.
extern const char* const kEntryColumns;

// Our tables, each with a column that no schema of ours has lacked.
struct OwnTable
{
    const char* name;
    const char* column;
};
constexpr int kOwnTableCount = 4;
extern const OwnTable kOwnTables[kOwnTableCount];

// What a database holds, judged before anything in it changes.
struct SchemaLook
{
    bool exists[kOwnTableCount] = {};    // a table of that name
    bool hasColumn[kOwnTableCount] = {}; // ... with its column
    QStringList otherTables;             // tables not of our names
};

enum class SchemaState
{
    Empty,   // nothing of ours: the schema is made here
    Ours,    // every table of ours, as ours
    Foreign, // tables that are not ours: never changed
};

// `othersAreForeign`: a database file holds only us (SQLite); a server's schema may hold
// other tables beside ours (PostgreSQL). `why` lists the tables that make it foreign.
SchemaState JudgeSchema(const SchemaLook& look, bool othersAreForeign, QString& why);

} // namespace dorvant
