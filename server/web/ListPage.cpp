/*
 * Turns a query's rows into a table that can be sorted, packed and written as a workbook.
 * ListTableOf and RepeatsTableOf fill a ListTable: cell texts run together in one Windows-1251
 * buffer, with the end of each cell and a separate order of rows. Sorting moves only that order,
 * so texts and acts stay where they were added. The columns must be set before cells are read, the
 * rows added before the acts, and the sort done before PackList, which copies the rows as shown.
 * ListFilter works earlier, on single entries.
 */
#include "server/web/ListPage.h"

#include "common/text/Cp1251.h"
#include "common/text/Dates.h"
#include "editor/analysis/ListAnswers.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/storage/EntryRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <charconv>

namespace dorvant::server {

namespace {

// Cells are matched to columns by position, so the order here must be that of the addRow call in
// ListTableOf; `key` serves to find the column to sort by.
const std::vector<ListColumn> kOverdueColumns = {
    {"Number", "№", true},
    {"Station", "Станция, перегон", false},
    {"DefectText", "Неисправность", false},
    {"Deadline", "Срок", false},
    {"Days", "Дней просрочки", true},
    {"Responsible", "Ответственный", false},
};
const std::vector<ListColumn> kLateColumns = {
    {"Number", "№", true},
    {"Station", "Станция, перегон", false},
    {"DefectText", "Неисправность", false},
    {"Deadline", "Срок", false},
    {"Days", "Дней опоздания", true},
    {"Responsible", "Ответственный", false},
};
// The fifth key is DaysLeft here, so sort=Days finds no column in this list and falls back to the
// query's order.
const std::vector<ListColumn> kDueColumns = {
    {"Number", "№", true},
    {"Station", "Станция, перегон", false},
    {"DefectText", "Неисправность", false},
    {"Deadline", "Срок", false},
    {"DaysLeft", "Рабочих дней осталось", true},
    {"Responsible", "Ответственный", false},
};
const std::vector<ListColumn> kRepeatColumns = {
    {"Station", "Станция, перегон", false},
    {"DefectText", "Неисправность", false},
    {"Deadline", "Срок", false},
};

bool contains(const QByteArray& cp1251, const QString& part)
{
    // Decoded first, so that case is ignored for Cyrillic letters too; an empty part matches
    // anything.
    return part.isEmpty() || fromCp1251(cp1251).contains(part, Qt::CaseInsensitive);
}

// A number's digits in `buffer`, none for no number.
QByteArrayView numberText(std::optional<int> value, std::array<char, 16>& buffer)
{
    // The longest int, -2147483648, takes 11 characters, so 16 are enough and the result of
    // to_chars needs no check. The view points into `buffer` and holds until the buffer is written
    // again.
    if (!value) {
        return {};
    }
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), *value).ptr;
    return QByteArrayView(buffer.data(), end - buffer.data());
}

} // namespace

void ListTable::addRow(std::initializer_list<QByteArrayView> cells)
{
    // Each call must bring one cell for each column, since `stored` finds cells by counting. Cells
    // of 2, 0 and 3 bytes in an empty table give the ends 2, 2 and 5, and the middle one reads
    // back as an empty view.
    for (const QByteArrayView cell : cells) {
        m_text.append(cell);
        m_ends.push_back(static_cast<quint32>(m_text.size()));
    }
    m_order.push_back(static_cast<quint32>(m_order.size()));
}

void ListTable::setActs(std::vector<qint64> acts)
{
    // Compared with the rows added so far, so this comes after the last addRow.
    m_acts = acts.size() == m_order.size() ? std::move(acts) : std::vector<qint64>();
}

QByteArrayView ListTable::stored(std::size_t index, int column) const
{
    // With 6 columns, row 2, column 1 is cell 13: it begins at m_ends[12] and ends at m_ends[13].
    // The view points into m_text and does not outlive a change to it.
    const std::size_t at = index * columns.size() + static_cast<std::size_t>(column);
    const quint32 begin = at == 0 ? 0 : m_ends[at - 1];
    return QByteArrayView(m_text.constData() + begin, m_ends[at] - begin);
}

QByteArrayView ListTable::cell(int row, int column) const
{
    return stored(m_order[static_cast<std::size_t>(row)], column);
}

QString ListCellText(PackedTable::Reader& rows, int row, int column)
{
    return fromCp1251(rows.cell(row, column).toByteArray());
}

qint64 ListTable::act(int row) const
{
    // m_acts is in the query's order, so the shown row goes through m_order first; a row moved by
    // sorting keeps its own act.
    return hasActs() ? m_acts[m_order[static_cast<std::size_t>(row)]] : 0;
}

void ListTable::reserve(std::size_t rows, qsizetype textBytes)
{
    m_text.reserve(textBytes);
    m_ends.reserve(rows * columns.size());
    m_order.reserve(rows);
}

void ListTable::sort(const QString& key, bool descending)
{
    const auto found = std::find_if(columns.begin(), columns.end(), [&](const ListColumn& c) {
        return key == QLatin1String(c.key);
    });
    // With no such column, descending turns the present order round.
    if (found == columns.end()) {
        if (descending) {
            std::reverse(m_order.begin(), m_order.end());
        }
        return;
    }
    const int column = static_cast<int>(found - columns.begin());
    const std::size_t count = m_order.size();
    // Each row's value read once, then the rows sorted by it.
    std::vector<qint64> numbers;
    std::vector<QString> texts;
    // Dates are compared as day numbers rather than as text. An empty or unreadable number or date
    // counts as 0.
    if (found->numeric || qstrcmp(found->key, "Deadline") == 0) {
        numbers.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            const QByteArrayView text = stored(i, column);
            if (found->numeric) {
                numbers[i] = text.toLongLong();
            } else {
                DayNumber day = 0;
                numbers[i] = tryParseShortDate(text, day) ? day : 0;
            }
        }
    } else {
        texts.resize(count);
        for (std::size_t i = 0; i < count; ++i) {
            texts[i] = fromCp1251(stored(i, column).toByteArray());
        }
    }
    // At most one of the two vectors is filled; when rows are compared, an empty `numbers` means a
    // text column.
    const auto order = [&](quint32 a, quint32 b) {
        if (!numbers.empty()) {
            return numbers[a] < numbers[b] ? -1 : numbers[a] > numbers[b] ? 1 : 0;
        }
        return texts[a].localeAwareCompare(texts[b]);
    };
    // Descending tests o > 0 rather than reversing an ascending result, so equal rows keep their
    // earlier order both ways. Values 5, 9, 5 in rows 0, 1, 2 give the order 0, 2, 1 ascending and
    // 1, 0, 2 descending.
    std::stable_sort(m_order.begin(), m_order.end(), [&](quint32 a, quint32 b) {
        const int o = order(a, b);
        return descending ? o > 0 : o < 0;
    });
}

ListTable ListTableOf(QueryList list, const DefectListCollector& collector,
                      std::vector<qint64> acts)
{
    static const PhraseTable phrases = PhraseTable::fromCaptionData();
    ListTable table;
    table.columns = list == QueryList::Overdue ? kOverdueColumns
                    : list == QueryList::Late  ? kLateColumns
                                               : kDueColumns;
    const auto rows = static_cast<std::size_t>(collector.table().listed);
    table.reserve(rows, rows * 128);
    QByteArray station;
    std::array<char, 16> number;
    std::array<char, 16> days;
    // The columns' order: number, station, defect, deadline, days, responsible.
    VisitDefectListRows(collector, phrases, [&](const DefectListRowTexts& r) {
        if (r.group) {
            // A group row only names the station for the rows after it. It is copied, as it has to
            // last through later calls.
            station = r.station.toByteArray();
            return;
        }
        // Two buffers, since both views must stay good until addRow has copied the texts.
        table.addRow({numberText(r.number, number), station, r.defect, r.deadline,
                      numberText(r.days, days), r.responsible});
    });
    table.setActs(std::move(acts));
    return table;
}

ListTable RepeatsTableOf(const QByteArray& json, std::vector<qint64> acts)
{
    ListTable table;
    table.columns = kRepeatColumns;
    // Unreadable JSON or a missing field raises no error: it gives no rows or an empty cell.
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    for (const QJsonValue group : root.value(QStringLiteral("Groups")).toArray()) {
        const QByteArray station =
            toCp1251(group.toObject().value(QStringLiteral("Station")).toString());
        for (const QJsonValue value : group.toObject().value(QStringLiteral("Rows")).toArray()) {
            const QJsonObject r = value.toObject();
            table.addRow({station, toCp1251(r.value(QStringLiteral("DefectText")).toString()),
                          toCp1251(r.value(QStringLiteral("Deadline")).toString())});
        }
    }
    table.setActs(std::move(acts));
    return table;
}

PackedList PackList(const ListTable& table, int rowsPerPage)
{
    PackedList list;
    list.columns = table.columns;
    list.hasActs = table.hasActs();
    const int columns = static_cast<int>(table.columns.size());
    PackedTable::Builder rows(columns, rowsPerPage);
    std::vector<QByteArrayView> cells(table.columns.size());
    for (int r = 0; r < table.rowCount(); ++r) {
        for (int c = 0; c < columns; ++c) {
            cells[static_cast<std::size_t>(c)] = table.cell(r, c);
        }
        rows.add(cells, table.act(r));
    }
    list.rows = rows.finish();
    return list;
}

bool ListFilter::keeps(const DefectEntry& entry) const
{
    static const PhraseTable phrases = PhraseTable::fromCaptionData();
    if (!contains(entry.Station, station)) {
        return false;
    }
    if (!person.isEmpty()) {
        QByteArray label;
        AppendResponsibleLabel(label, entry);
        if (!contains(label, person)) {
            return false;
        }
    }
    if (!text.isEmpty()) {
        QByteArray defect;
        AppendDefectText(defect, entry, phrases);
        if (!contains(defect, text)) {
            return false;
        }
    }
    return true;
}

QByteArray ListWorkbook(const PackedList& table, const QString& title)
{
    // libxlsxwriter writes a file: a private temporary one, read back and removed.
    QTemporaryFile file;
    // Opened only to create the file and learn its name, then closed for the library to write.
    if (!file.open()) {
        return {};
    }
    const QByteArray path = file.fileName().toLocal8Bit();
    file.close();
    lxw_workbook* book = workbook_new(path.constData());
    if (!book) {
        return {};
    }
    lxw_worksheet* sheet = workbook_add_worksheet(book, nullptr);
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    worksheet_write_string(sheet, 0, 0, title.toUtf8().constData(), bold);
    for (std::size_t c = 0; c < table.columns.size(); ++c) {
        const auto col = static_cast<lxw_col_t>(c);
        worksheet_write_string(sheet, 2, col, table.columns[c].label, bold);
        worksheet_set_column(sheet, col, col, table.columns[c].numeric ? 10 : 30, nullptr);
    }
    lxw_row_t r = 3;
    PackedTable::Reader rows(table.rows);
    for (int row = 0; row < table.rows.rowCount(); ++row) {
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            const QString text = ListCellText(rows, row, static_cast<int>(c));
            bool number = false;
            // Only numeric columns are converted, so a station called 12 stays text, and an empty
            // number is passed on as an empty string.
            const double value = table.columns[c].numeric ? text.toDouble(&number) : 0;
            if (number) {
                worksheet_write_number(sheet, r, static_cast<lxw_col_t>(c), value, nullptr);
            } else {
                worksheet_write_string(sheet, r, static_cast<lxw_col_t>(c),
                                       text.toUtf8().constData(), nullptr);
            }
        }
        ++r;
    }
    // workbook_close writes the file and frees `book`, also on error, so no return may come
    // between workbook_new and here.
    if (workbook_close(book) != LXW_NO_ERROR) {
        return {};
    }
    QFile written(file.fileName());
    if (!written.open(QIODevice::ReadOnly)) {
        return {};
    }
    return written.readAll();
}

} // namespace dorvant::server
