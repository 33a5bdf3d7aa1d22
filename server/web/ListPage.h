#pragma once

#include "editor/database/QueryAnswers.h"
#include "server/logic/PackedTable.h"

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

// A list being made: its texts in one buffer, in Windows-1251, sorted by one column. The
// service keeps it packed (PackedList).
class ListTable
{
public:
    std::vector<ListColumn> columns;

    void addRow(std::initializer_list<QByteArrayView> cells);
    // The act of each row in the order added (QueryRequest::rowActs); none when they do not
    // match the rows: a row without its act gets no link rather than a wrong one.
    void setActs(std::vector<qint64> acts);
    int rowCount() const { return static_cast<int>(m_order.size()); }
    // The cells of the row shown at `row` (the sorted order).
    QByteArrayView cell(int row, int column) const;
    // The act of the row shown at `row`, 0 when not known.
    qint64 act(int row) const;
    bool hasActs() const { return !m_acts.empty(); }
    // Room for `rows` rows (the columns set) and their texts.
    void reserve(std::size_t rows, qsizetype textBytes);
    // Sorted by the column `key` (the query's order when empty or unknown), stable.
    void sort(const QString& key, bool descending);

private:
    QByteArrayView stored(std::size_t index, int column) const;

    QByteArray m_text;
    std::vector<quint32> m_ends;  // of each cell, row after row in the query's order
    std::vector<qint64> m_acts;   // of each row in the query's order, or none
    std::vector<quint32> m_order; // the rows shown, by their place in the query's order
};

// The columns of a list of overdue, late or due entries and its rows, with the act of each
// row (QueryRequest::rowActs) when given.
ListTable ListTableOf(QueryList list, const DefectListCollector& collector,
                      std::vector<qint64> acts);
// The repeats' table read from the JSON `query repeats` gives.
ListTable RepeatsTableOf(const QByteArray& json, std::vector<qint64> acts);

// A sorted table as the service keeps it: packed, in blocks of a page's rows.
struct PackedList
{
    std::vector<ListColumn> columns;
    PackedTable rows; // each row's number: its act, 0 when not known
    bool hasActs = false;
};
PackedList PackList(const ListTable& table, int rowsPerPage);
// A cell of a packed list as text.
QString ListCellText(PackedTable::Reader& rows, int row, int column);

inline qint64 AnswerBytes(const PackedList& list)
{
    return list.rows.bytes();
}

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
QByteArray ListWorkbook(const PackedList& list, const QString& title);

} // namespace dorvant::server
