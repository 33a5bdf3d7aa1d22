#include "editor/word/RegisterWorkbook.h"

#include "common/platform/AtomicSave.h"
#include "common/text/Cp1251.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <array>

namespace dorvant {

namespace {

constexpr int Columns = 13;
constexpr int MaxWidth = 60;

const std::array<const char*, Columns> RegisterHeadings = {
    "Файл акта",       "Дата проверки", "Околоток",       "Станция/перегон", "ФИО ПД",
    "№ в акте",        "Место",         "Неисправность",  "Срок устранения", "Ответственный",
    "Дата устранения", "Состояние",     "Просрочено, дни"};

const std::array<const char*, 5> SummaryHeadings = {"Ответственный", "Всего", "Устранено",
                                                    "Не устранено", "С истёкшими сроками"};

// Cell writers that remember the widest text of each column.
class Sheet
{
public:
    Sheet(lxw_worksheet* sheet, int columns) : m_sheet(sheet), m_widths(columns, 0) {}

    void text(int row, int col, const QString& value, lxw_format* format = nullptr)
    {
        worksheet_write_string(m_sheet, row, static_cast<lxw_col_t>(col),
                               value.toUtf8().constData(), format);
        fit(col, static_cast<int>(value.size()));
    }
    void number(int row, int col, double value, lxw_format* format = nullptr)
    {
        worksheet_write_number(m_sheet, row, static_cast<lxw_col_t>(col), value, format);
        fit(col, 6);
    }
    void date(int row, int col, DayNumber day, lxw_format* format)
    {
        if (day != 0) {
            worksheet_write_number(m_sheet, row, static_cast<lxw_col_t>(col), day, format);
        }
        fit(col, 10);
    }
    void finish(int lastRow)
    {
        for (int c = 0; c < static_cast<int>(m_widths.size()); ++c) {
            worksheet_set_column(m_sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                 std::min(m_widths[static_cast<std::size_t>(c)], MaxWidth) + 2,
                                 nullptr);
        }
        worksheet_freeze_panes(m_sheet, 1, 0);
        worksheet_autofilter(m_sheet, 0, 0, static_cast<lxw_row_t>(lastRow),
                             static_cast<lxw_col_t>(m_widths.size() - 1));
    }

private:
    void fit(int col, int width)
    {
        int& w = m_widths[static_cast<std::size_t>(col)];
        w = std::max(w, width);
    }

    lxw_worksheet* m_sheet;
    std::vector<int> m_widths;
};

} // namespace

bool WriteRegisterWorkbook(const DefectRegister& reg, const std::vector<SummaryRow>& summary,
                           const QString& path, QString& error)
{
    // The library writes a file of its own: it goes to a temporary folder, then over the
    // target in one step.
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        error = QStringLiteral("Книга Excel «%1» не записана: нет временной папки (%2).")
                    .arg(QDir::toNativeSeparators(path), scratch.errorString());
        return false;
    }
    const QByteArray scratchFile = QFile::encodeName(scratch.filePath(QStringLiteral("r.xlsx")));
    const QByteArray scratchDir = QFile::encodeName(scratch.path());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go out as they are written
    options.tmpdir = const_cast<char*>(scratchDir.constData());
    lxw_workbook* book = workbook_new_opt(scratchFile.constData(), &options);
    if (!book) {
        error = QStringLiteral("Книга Excel «%1» не записана: не удалось начать книгу.")
                    .arg(QDir::toNativeSeparators(path));
        return false;
    }
    lxw_format* bold = workbook_add_format(book);
    format_set_bold(bold);
    lxw_format* dateFormat = workbook_add_format(book);
    format_set_num_format(dateFormat, "dd.mm.yyyy");

    lxw_worksheet* registerSheet = workbook_add_worksheet(book, "Реестр");
    Sheet rows(registerSheet, Columns);
    for (int c = 0; c < Columns; ++c) {
        rows.text(0, c, QString::fromUtf8(RegisterHeadings[static_cast<std::size_t>(c)]), bold);
    }
    int r = 0;
    for (const RegisterRow& row : reg.rows) {
        ++r;
        rows.text(r, 0, row.actFile);
        rows.date(r, 1, row.inspection, dateFormat);
        rows.text(r, 2, fromCp1251(row.section));
        rows.text(r, 3, fromCp1251(row.station));
        rows.text(r, 4, fromCp1251(row.foreman));
        rows.number(r, 5, row.number);
        rows.text(r, 6, fromCp1251(row.place));
        rows.text(r, 7, fromCp1251(row.defectText));
        rows.date(r, 8, row.deadline, dateFormat);
        rows.text(r, 9, fromCp1251(row.responsible));
        rows.date(r, 10, row.eliminated, dateFormat);
        rows.text(r, 11, StatusWord(row.status));
        if (row.daysLate) {
            rows.number(r, 12, *row.daysLate);
        }
    }
    rows.finish(r);

    lxw_worksheet* summarySheet = workbook_add_worksheet(book, "Итоги");
    Sheet totals(summarySheet, static_cast<int>(SummaryHeadings.size()));
    for (std::size_t c = 0; c < SummaryHeadings.size(); ++c) {
        totals.text(0, static_cast<int>(c), QString::fromUtf8(SummaryHeadings[c]), bold);
    }
    int s = 0;
    for (const SummaryRow& person : summary) {
        ++s;
        totals.text(s, 0, fromCp1251(person.PersonName));
        totals.number(s, 1, person.EliminatedCount + person.NotEliminatedCount);
        totals.number(s, 2, person.EliminatedCount);
        totals.number(s, 3, person.NotEliminatedCount);
        totals.number(s, 4, person.ExpiredCount);
    }
    totals.finish(s);

    const lxw_error closed = workbook_close(book);
    if (closed != LXW_NO_ERROR) {
        error = QStringLiteral("Книга Excel «%1» не записана: %2")
                    .arg(QDir::toNativeSeparators(path), QString::fromUtf8(lxw_strerror(closed)));
        return false;
    }
    QFile written(scratch.filePath(QStringLiteral("r.xlsx")));
    if (!written.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Книга Excel «%1» не записана: %2")
                    .arg(QDir::toNativeSeparators(path), written.errorString());
        return false;
    }
    return SaveWholeFile(path, written.readAll(), error);
}

} // namespace dorvant
