#pragma once

#include "editor/database/QueryAnswers.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

namespace dorvant::server {

// A list's rows as its page shows them: the rows of the query's JSON, each with its station
// (the JSON names it once per group).
struct ListColumn
{
    const char* key;   // in a row, and in ?sort=
    const char* label; // the column's heading
    bool numeric;
};

struct ListTable
{
    std::vector<ListColumn> columns;
    std::vector<QStringList> rows; // one text per column
    std::vector<qint64> acts;      // the act of each row, when known (else empty)
};

// The columns of a list and its rows read from the JSON `query` gives for it, with the act
// of each row (QueryRequest::rowActs) when given.
ListTable ListTableOf(QueryList list, const QByteArray& json, std::vector<qint64> acts = {});

// What a table weighs, roughly (the service keeps tables between requests).
qint64 AnswerBytes(const ListTable& table);

// Sorted by the column `key` (the query's order when empty or unknown), stable.
void SortListTable(ListTable& table, const QString& key, bool descending);

// The filters of a list page: an entry is kept when each given text is in its responsible
// person, station and defect text (case aside).
struct ListFilter
{
    QString person;
    QString station;
    QString text;
    bool any() const { return !person.isEmpty() || !station.isEmpty() || !text.isEmpty(); }
    bool keeps(const DefectEntry& entry) const;
};

// The list as a workbook (.xlsx) with the page's columns; empty on failure.
QByteArray ListWorkbook(const ListTable& table, const QString& title);

} // namespace dorvant::server
