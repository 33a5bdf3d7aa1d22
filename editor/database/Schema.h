#pragma once

#include "editor/database/Sql.h"

#include <QByteArray>

#include <vector>

// The tables of the acts database and the numbered steps that bring an older one up to date,
// for both back ends. A new database is made from the tables; an older one goes through the
// steps from its version on, and both end with the same catalogue (a test compares them).
namespace dorvant {

// The schema this program makes, reads and upgrades to: the last step's.
int CurrentSchemaVersion();

// The statements that make the current schema in an empty database.
std::vector<QByteArray> CreateSchemaStatements(Dialect dialect);

// One step: `from` to `from + 1`.
struct SchemaStep
{
    std::vector<QByteArray> statements;
    // The step adds what only this program's code can fill from the stored rows (an act's
    // inspection day, an entry's search words): done after `statements`, then `afterFill` run.
    bool fillsDerived = false;
    std::vector<QByteArray> afterFill;
};
SchemaStep UpgradeStep(Dialect dialect, int from);

// The columns an act's or an entry's insert (or COPY) writes, in this order: every column but
// the act's id, and but PostgreSQL's search_text of an entry.
QByteArray ActInsertColumns();
extern const char* const kEntryInsertColumns;
constexpr int kActInsertColumnCount = 23;
constexpr int kEntryInsertColumnCount = 12;

// One entry's search words, as the back end keeps them (SearchText.h).
struct EntryWords
{
    qint64 act = 0;
    qint64 position = 0;
    QString words; // normalised
};

} // namespace dorvant
