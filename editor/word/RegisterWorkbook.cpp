/*
 * Streams a defect register into an Excel book with two sheets, one of defect rows and one of
 * totals per responsible person. A book goes through begin, then add as often as needed, then
 * finish; the calls share one Book, which holds the library's workbook, the scratch folder and the
 * row count. Rows leave memory as they are written, so they must come in ascending order, and
 * column widths are gathered on the way and set at the end. The target path is opened only in
 * finish, once the library has closed a complete book in the scratch folder.
 */
#include "editor/word/RegisterWorkbook.h"

#include "common/platform/AtomicSave.h"
#include "common/platform/SystemError.h"
#include "common/text/Cp1251.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <algorithm>
#include <array>

namespace dorvant {

namespace {

constexpr int Columns = 14;
constexpr int MaxWidth = 60;

// The order is that of the column numbers used in add: a column moved here must be moved there
// too.
const std::array<const char*, Columns> RegisterHeadings = {
    "Файл акта",       "Дата проверки", "Околоток",        "Станция/перегон",
    "ФИО ПД",          "№ в акте",      "Место",           "Неисправность",
    "Срок устранения", "Ответственный", "Дата устранения", "Состояние",
    "Просрочено, дни", "Фото"};

// The number of headings also sets the width of the totals sheet; finish fills columns 0 to 4 in
// this order.
const std::array<const char*, 5> SummaryHeadings = {"Ответственный", "Всего", "Устранено",
                                                    "Не устранено", "С истёкшими сроками"};

// Cell writers that remember the widest text of each column.
class Sheet
{
public:
    Sheet(lxw_worksheet* sheet, int columns) : m_sheet(sheet), m_widths(columns, 0) {}

    // `width` is in characters and comes from the caller, because the bytes of `value` would
    // overstate it: "Место" is 5 characters but 10 bytes in UTF-8.
    void utf8(int row, int col, const QByteArray& value, int width, lxw_format* format = nullptr)
    {
        worksheet_write_string(m_sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col),
                               value.constData(), format);
        fit(col, width);
    }
    void text(int row, int col, const QString& value, lxw_format* format = nullptr)
    {
        utf8(row, col, value.toUtf8(), static_cast<int>(value.size()), format);
    }
    // A Windows-1251 text: one byte is one character on screen.
    void cp1251(int row, int col, const QByteArray& value)
    {
        // An empty text leaves the cell unwritten and the column width as it was.
        if (!value.isEmpty()) {
            // The conversion appends, so the previous cell's text has to go first.
            m_utf8.clear();
            appendCp1251AsUtf8(m_utf8, value);
            utf8(row, col, m_utf8, static_cast<int>(value.size()));
        }
    }
    // A text that opens a file or folder beside the book.
    void link(int row, int col, const QString& target, const QString& value)
    {
        const QByteArray url = "external:" + target.toUtf8();
        const QByteArray shown = value.toUtf8();
        worksheet_write_url_opt(m_sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col),
                                url.constData(), nullptr, shown.constData(), nullptr);
        // The column is fitted to the shown text, since the address behind it is not visible.
        fit(col, static_cast<int>(value.size()));
    }
    void number(int row, int col, double value)
    {
        worksheet_write_number(m_sheet, static_cast<lxw_row_t>(row), static_cast<lxw_col_t>(col),
                               value, nullptr);
        // A flat allowance of six characters, whatever the value.
        fit(col, 6);
    }
    // The day number is stored unconverted, and only the format makes the cell read as a date. Day
    // 0 means no date and leaves the cell blank, yet the column still gets the 10 characters of
    // dd.mm.yyyy.
    void date(int row, int col, DayNumber day, lxw_format* format)
    {
        if (day != 0) {
            worksheet_write_number(m_sheet, static_cast<lxw_row_t>(row),
                                   static_cast<lxw_col_t>(col), day, format);
        }
        fit(col, 10);
    }
    // Comes after the last row, when the widest texts are known. `lastRow` is the zero-based index
    // of that row, 0 when there are only headings.
    void finish(int lastRow)
    {
        for (int c = 0; c < static_cast<int>(m_widths.size()); ++c) {
            // Two characters of margin on top of a capped width: a widest text of 10 gives 12, one
            // of 200 gives 62.
            worksheet_set_column(m_sheet, static_cast<lxw_col_t>(c), static_cast<lxw_col_t>(c),
                                 std::min(m_widths[static_cast<std::size_t>(c)], MaxWidth) + 2,
                                 nullptr);
        }
        worksheet_freeze_panes(m_sheet, 1, 0);
        // Printed: across, one page wide, the headings on every page.
        worksheet_set_landscape(m_sheet);
        // The zero leaves the number of pages downwards open.
        worksheet_fit_to_pages(m_sheet, 1, 0);
        worksheet_repeat_rows(m_sheet, 0, 0);
        worksheet_autofilter(m_sheet, 0, 0, static_cast<lxw_row_t>(lastRow),
                             static_cast<lxw_col_t>(m_widths.size() - 1));
    }

private:
    void fit(int col, int width)
    {
        int& w = m_widths[static_cast<std::size_t>(col)];
        w = std::max(w, width);
    }

    // Owned by the workbook, so it is dead once the workbook is closed.
    lxw_worksheet* m_sheet;
    std::vector<int> m_widths;
    QByteArray m_utf8; // reused for every text
};

QString failure(const QString& path, const QString& why)
{
    return QStringLiteral("Книга Excel «%1» не записана: %2")
        .arg(QDir::toNativeSeparators(path), why);
}

} // namespace

// The library writes a file of its own: it goes to a hidden folder beside the target (not
// to the temporary folder, which may be small and in memory), then over the target through
// the save helper.
struct RegisterWorkbook::Book
{
    explicit Book(const QString& scratchTemplate) : scratch(scratchTemplate) {}

    QString path;
    QTemporaryDir scratch;
    // Holds the bytes that the library's tmpdir option points to.
    QByteArray scratchDir;
    // Null before a successful start and again after closing; the destructor relies on this to
    // close exactly once.
    lxw_workbook* workbook = nullptr;
    lxw_format* bold = nullptr;
    lxw_format* dateFormat = nullptr;
    std::unique_ptr<Sheet> rows;
    std::unique_ptr<Sheet> totals;
    // Data rows written so far, which is also the sheet index of the last one, since the headings
    // take row 0.
    int rowCount = 0;
};

RegisterWorkbook::RegisterWorkbook() = default;

// Closes a book that was begun but never finished. This body runs before m_book is destroyed, so
// the scratch folder still exists while the library writes into it.
RegisterWorkbook::~RegisterWorkbook()
{
    if (m_book && m_book->workbook) {
        workbook_close(m_book->workbook); // into the temporary folder, which goes with it
    }
}

bool RegisterWorkbook::begin(const QString& path, QString& error)
{
    const QFileInfo target(path);
    // For "register.xlsx" the template is ".register.xlsx.dorvant-xlsx-XXXXXX" in the same folder;
    // Qt replaces the X's with a unique ending.
    m_book = std::make_unique<Book>(target.dir().filePath(QLatin1Char('.') + target.fileName() +
                                                          QStringLiteral(".dorvant-xlsx-XXXXXX")));
    Book& b = *m_book;
    b.path = path;
    if (!b.scratch.isValid()) {
        error = failure(path, QStringLiteral("не удалось создать временную папку рядом с ней (%1).")
                                  .arg(b.scratch.errorString()));
        return false;
    }
    b.scratchDir = QFile::encodeName(b.scratch.path());
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go out to disk as they are written
    options.tmpdir = b.scratchDir.data();
    b.workbook = workbook_new_opt(
        QFile::encodeName(b.scratch.filePath(QStringLiteral("r.xlsx"))).constData(), &options);
    if (!b.workbook) {
        error = failure(path, QStringLiteral("не удалось начать книгу."));
        return false;
    }
    b.bold = workbook_add_format(b.workbook);
    format_set_bold(b.bold);
    b.dateFormat = workbook_add_format(b.workbook);
    format_set_num_format(b.dateFormat, "dd.mm.yyyy");
    b.rows = std::make_unique<Sheet>(workbook_add_worksheet(b.workbook, "Реестр"), Columns);
    b.totals = std::make_unique<Sheet>(workbook_add_worksheet(b.workbook, "Итоги"),
                                       static_cast<int>(SummaryHeadings.size()));
    for (int c = 0; c < Columns; ++c) {
        b.rows->text(0, c, QString::fromUtf8(RegisterHeadings[static_cast<std::size_t>(c)]),
                     b.bold);
    }
    return true;
}

// Needs a successful begin. It may be called repeatedly, each call continuing below the rows of
// the last.
void RegisterWorkbook::add(const std::vector<RegisterRow>& rows)
{
    Book& b = *m_book;
    Sheet& s = *b.rows;
    for (const RegisterRow& row : rows) {
        // Incremented before use, so the first defect lands in row 1, under the headings.
        const int r = ++b.rowCount;
        s.text(r, 0, row.actFile);
        s.date(r, 1, row.inspection, b.dateFormat);
        s.cp1251(r, 2, row.section);
        s.cp1251(r, 3, row.station);
        s.cp1251(r, 4, row.foreman);
        s.number(r, 5, row.number);
        s.cp1251(r, 6, row.place);
        s.cp1251(r, 7, row.defectText);
        s.date(r, 8, row.deadline, b.dateFormat);
        s.cp1251(r, 9, row.responsible);
        s.date(r, 10, row.eliminated, b.dateFormat);
        s.text(r, 11, StatusWord(row.status));
        // Without a value the cell stays blank, which keeps it distinct from a written 0.
        if (row.daysLate) {
            s.number(r, 12, *row.daysLate);
        }
        if (!row.photoFolder.isEmpty()) {
            // "до/после", opening the act's photo folder.
            s.link(r, 13, row.photoFolder,
                   QStringLiteral("%1/%2").arg(row.photosBefore).arg(row.photosAfter));
        }
    }
}

int RegisterWorkbook::rowCount() const
{
    return m_book ? m_book->rowCount : 0;
}

bool RegisterWorkbook::finish(const std::vector<SummaryRow>& summary, QString& error)
{
    Book& b = *m_book;
    b.rows->finish(b.rowCount);
    for (std::size_t c = 0; c < SummaryHeadings.size(); ++c) {
        b.totals->text(0, static_cast<int>(c), QString::fromUtf8(SummaryHeadings[c]), b.bold);
    }
    int s = 0;
    for (const SummaryRow& person : summary) {
        ++s;
        b.totals->cp1251(s, 0, person.PersonName);
        // The total is the sum of the two states, 5 eliminated and 3 not giving 8; the expired
        // count is not added to it.
        b.totals->number(s, 1, person.EliminatedCount + person.NotEliminatedCount);
        b.totals->number(s, 2, person.EliminatedCount);
        b.totals->number(s, 3, person.NotEliminatedCount);
        b.totals->number(s, 4, person.ExpiredCount);
    }
    b.totals->finish(s);

    const lxw_error closed = workbook_close(b.workbook);
    // Closing frees the workbook even when it fails, so the pointer is cleared before the result
    // is checked; otherwise the destructor would close it a second time.
    b.workbook = nullptr;
    if (closed != LXW_NO_ERROR) {
        error = failure(b.path, QString::fromUtf8(lxw_strerror(closed)));
        return false;
    }
    QFile written(b.scratch.filePath(QStringLiteral("r.xlsx")));
    if (!written.open(QIODevice::ReadOnly)) {
        error = failure(b.path, SystemErrorText(written.errorString()));
        return false;
    }
    AtomicSave file(b.path);
    if (!file.open(error)) {
        return false;
    }
    // In pieces: the book of a large folder need not be held in memory.
    constexpr qint64 kPiece = 1 << 20;
    while (!written.atEnd()) {
        const QByteArray piece = written.read(kPiece);
        // Nothing read before the end is a read error; without leaving here the loop would never
        // finish.
        if (piece.isEmpty()) {
            file.cancel();
            error = failure(b.path, SystemErrorText(written.errorString()));
            return false;
        }
        if (!file.write(piece, error)) {
            return false;
        }
    }
    return file.commit(error);
}

// Begins the book before reading the folder, so a target that cannot be started fails before any
// act is read. Rows and totals are then filled in the same pass, act by act.
RegisterExport ExportRegister(const QString& folder, const PhraseTable& phrases, DayNumber today,
                              const QString& path, bool evenEmpty)
{
    RegisterExport result;
    RegisterWorkbook book;
    if (!book.begin(path, result.error)) {
        return result;
    }
    SummaryCounter summary(today);
    result.damaged = ReadRegister(
        folder, phrases, today,
        [&](const std::vector<RegisterRow>& rows, const ActContent& act) {
            book.add(rows);
            for (const DefectEntry& entry : act.entries) {
                summary.add(entry);
            }
        },
        &result.photoProblems);
    result.rows = book.rowCount();
    // With no rows and `evenEmpty` false, finish is not called: `written` is false without an
    // error from it, the target is left alone and the book's destructor discards the scratch copy.
    result.written = (result.rows > 0 || evenEmpty) && book.finish(summary.rows(), result.error);
    return result;
}

// The same book from a register already in memory; unlike ExportRegister it writes the file even
// when there are no rows.
bool WriteRegisterWorkbook(const DefectRegister& reg, const std::vector<SummaryRow>& summary,
                           const QString& path, QString& error)
{
    RegisterWorkbook book;
    if (!book.begin(path, error)) {
        return false;
    }
    book.add(reg.rows);
    return book.finish(summary, error);
}

} // namespace dorvant
