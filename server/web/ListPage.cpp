#include "server/web/ListPage.h"

#include "common/text/Cp1251.h"
#include "common/text/Dates.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/storage/EntryRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>

namespace dorvant::server {

namespace {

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

QString cell(const QJsonValue& value)
{
    if (value.isDouble()) {
        return QString::number(value.toInteger());
    }
    return value.toString();
}

bool contains(const QByteArray& cp1251, const QString& part)
{
    return part.isEmpty() || fromCp1251(cp1251).contains(part, Qt::CaseInsensitive);
}

} // namespace

ListTable ListTableOf(QueryList list, const QByteArray& json, std::vector<qint64> acts)
{
    ListTable table;
    table.acts = std::move(acts);
    const QJsonObject root = QJsonDocument::fromJson(json).object();
    if (list == QueryList::Repeats) {
        table.columns = kRepeatColumns;
        for (const QJsonValue group : root.value(QStringLiteral("Groups")).toArray()) {
            const QString station = group.toObject().value(QStringLiteral("Station")).toString();
            for (const QJsonValue row : group.toObject().value(QStringLiteral("Rows")).toArray()) {
                table.rows.push_back({station,
                                      row.toObject().value(QStringLiteral("DefectText")).toString(),
                                      row.toObject().value(QStringLiteral("Deadline")).toString()});
            }
        }
        if (table.acts.size() != table.rows.size()) {
            table.acts.clear();
        }
        return table;
    }
    table.columns = list == QueryList::Overdue ? kOverdueColumns
                    : list == QueryList::Late  ? kLateColumns
                                               : kDueColumns;
    QString station;
    for (const QJsonValue value : root.value(QStringLiteral("Rows")).toArray()) {
        const QJsonObject row = value.toObject();
        if (row.contains(QStringLiteral("Group"))) {
            station = row.value(QStringLiteral("Group")).toString();
            continue;
        }
        QStringList cells;
        for (const ListColumn& column : table.columns) {
            cells.append(qstrcmp(column.key, "Station") == 0
                             ? station
                             : cell(row.value(QLatin1String(column.key))));
        }
        table.rows.push_back(cells);
    }
    if (table.acts.size() != table.rows.size()) {
        table.acts.clear(); // a row without its act gets no link rather than a wrong one
    }
    return table;
}

qint64 AnswerBytes(const ListTable& table)
{
    // A row's list and each cell's text with their headers and malloc's own overhead.
    qint64 bytes = qint64(table.acts.size()) * 8;
    for (const QStringList& row : table.rows) {
        bytes += 96;
        for (const QString& cell : row) {
            bytes += 64 + cell.size() * 2;
        }
    }
    return bytes;
}

void SortListTable(ListTable& table, const QString& key, bool descending)
{
    const auto found =
        std::find_if(table.columns.begin(), table.columns.end(),
                     [&](const ListColumn& c) { return key == QLatin1String(c.key); });
    if (found == table.columns.end()) {
        if (descending) {
            std::reverse(table.rows.begin(), table.rows.end());
            std::reverse(table.acts.begin(), table.acts.end());
        }
        return;
    }
    const auto column = static_cast<qsizetype>(found - table.columns.begin());
    const bool numeric = found->numeric;
    const bool date = qstrcmp(found->key, "Deadline") == 0;
    const auto value = [&](const QStringList& row, DayNumber& day) {
        return date ? (tryParseShortDate(row[column], day) ? day : DayNumber(0)) : DayNumber(0);
    };
    // The rows and their acts move together: sorted as a permutation.
    std::vector<std::size_t> index(table.rows.size());
    for (std::size_t i = 0; i < index.size(); ++i) {
        index[i] = i;
    }
    const auto before = [&](const QStringList& a, const QStringList& b) {
        int order = 0;
        if (numeric) {
            const qint64 x = a[column].toLongLong();
            const qint64 y = b[column].toLongLong();
            order = x < y ? -1 : x > y ? 1 : 0;
        } else if (date) {
            DayNumber da = 0;
            DayNumber db = 0;
            const DayNumber x = value(a, da);
            const DayNumber y = value(b, db);
            order = x < y ? -1 : x > y ? 1 : 0;
        } else {
            order = a[column].localeAwareCompare(b[column]);
        }
        return descending ? order > 0 : order < 0;
    };
    std::stable_sort(index.begin(), index.end(), [&](std::size_t a, std::size_t b) {
        return before(table.rows[a], table.rows[b]);
    });
    std::vector<QStringList> rows;
    std::vector<qint64> acts;
    rows.reserve(index.size());
    for (const std::size_t i : index) {
        rows.push_back(std::move(table.rows[i]));
        if (!table.acts.empty()) {
            acts.push_back(table.acts[i]);
        }
    }
    table.rows = std::move(rows);
    table.acts = std::move(acts);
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

QByteArray ListWorkbook(const ListTable& table, const QString& title)
{
    // libxlsxwriter writes a file: a private temporary one, read back and removed.
    QTemporaryFile file;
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
    for (const QStringList& row : table.rows) {
        for (std::size_t c = 0; c < table.columns.size(); ++c) {
            const QString& text = row[static_cast<qsizetype>(c)];
            bool number = false;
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
