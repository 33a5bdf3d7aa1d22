#pragma once

#include "editor/analysis/ActScan.h"
#include "editor/analysis/DefectLists.h"
#include "editor/database/ActStore.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace dorvant {

class JsonStream;

// The answers of `dorvant-cli query`, which the web service gives as well: the JSON the
// folder command of the same name prints for the same acts.
enum class QueryList
{
    Analyze,
    Overdue,
    Late,
    Due,
    Repeats,
    Stats, // the dashboard's numbers, as `stats --json`
};

// "analyze", "overdue", ...; false for any other name.
bool QueryListOf(const QString& name, QueryList& out);
QStringList QueryListNames();

struct QueryRequest
{
    QueryList list = QueryList::Analyze;
    std::vector<StoredUnit> units; // in the order they are answered (SelectUnits)
    DayNumber today = 0;
    int dueWithin = 0; // working days the due list looks ahead
    int months = 12;   // of the dashboard: a number of months, or AllMonths
    // Of the listed entries only those it keeps (the web service's filters); all when empty.
    // The counts of the lists stay those of the whole list.
    std::function<bool(const DefectEntry&)> keep;
    // When set: the number of the act of each entry row of a list, in the answer's order
    // (overdue, late, due, repeats), for the web service's links.
    std::vector<qint64>* rowActs = nullptr;
};

// The kind of list of overdue, late or due.
DefectListKind DefectListKindOf(QueryList list);
// The entries the database hands over for a list of `kind` (those that may be listed); the
// list's own rule decides on each.
EntryFilter ListEntryFilter(DefectListKind kind, DayNumber today, DayNumber dueLimit);

// The units named (all of the database when `names` is empty), by name. False with `error`
// when the database fails or a named unit is not in it.
bool SelectUnits(ActStore& store, const QStringList& names, std::vector<StoredUnit>& out,
                 QString& error);

// Writes the answer into `json`; `damaged` gets the acts it could not read (the command line
// reports them on standard error). False with `error` when the database failed.
bool AnswerQuery(ActStore& store, const QueryRequest& request, JsonStream& json,
                 std::vector<DamagedAct>& damaged, QString& error);

// The list of overdue, late or due entries of `request` (as AnswerQuery prints it) into
// `collector`, made for the request's kind, day and days ahead.
bool ReadQueryList(ActStore& store, const QueryRequest& request, DefectListCollector& collector,
                   std::vector<DamagedAct>& damaged, QString& error);

// The entries found by `request` as `query search` prints them:
// {"Found": N, "Rows": [{"Act": {"Path", "header"}, "Entry": {...}, "Unit"}]}, the entry's
// fields as `show --json` names them, its number in its act. `actIds`, when given, gets the
// act of each row in the same order (the web service links the rows to their acts).
bool AnswerSearch(ActStore& store, const SearchRequest& request, DayNumber today, JsonStream& json,
                  QString& error, std::vector<qint64>* actIds = nullptr);

} // namespace dorvant
