/*
 * Builds a document in memory by small steps, then writes it to a file, shows it or prints it. The
 * steps share one WordApp: start it, create a document, then edit at its insertion point or by row
 * and column numbers counted from 1. Adding a table or writing a cell moves the point into a cell,
 * where text is appended and new blocks are refused until the point goes back to the end. Tables
 * and pictures go in before a paragraph, which keeps a paragraph as the last block. Failures pass
 * through one helper that records the reason.
 */
#include "editor/word/WordToolkit.h"

#include "common/platform/SystemError.h"
#include "common/platform/TemporaryDocuments.h"
#include "common/text/Cp1251.h"
#include "editor/word/DocxWriter.h"

#include <QDir>
#include <QTemporaryFile>

namespace dorvant {

namespace {

// Not owned: whoever installs an output keeps it alive while it is installed, and nothing here
// deletes it.
DocumentOutput* g_output = nullptr;

// Returns false so that a caller can record the reason and leave in one statement. Successful
// steps do not clear lastError, only WordStart does, so read it only after a step has returned
// false.
bool fail(WordApp& app, const QString& reason)
{
    app.lastError = reason;
    return false;
}

// The application is checked before the document, so the message names the earliest step that was
// left out.
bool needDocument(WordApp& app)
{
    if (!app.started) {
        return fail(app, QStringLiteral("Обработка документов не запущена."));
    }
    if (!app.document) {
        return fail(app, QStringLiteral("Нет открытого документа."));
    }
    return true;
}

// On nullptr the reason is already in lastError, so callers just return false. The pointer leads
// into the document's own blocks: use it before another block is inserted, which may move them.
Table* needTable(WordApp& app, int index)
{
    if (!needDocument(app)) {
        return nullptr;
    }
    Table* t = app.document->table(index);
    if (!t) {
        fail(app, QStringLiteral("В документе нет таблицы %1.").arg(index));
    }
    return t;
}

// A missing document or table is reported by needTable, and only a bad row or column gets its
// message here. The pointer is good until blocks or rows are added.
TableCell* needCell(WordApp& app, int table, int row, int column)
{
    Table* t = needTable(app, table);
    if (!t) {
        return nullptr;
    }
    TableCell* c = t->cell(row, column);
    if (!c) {
        fail(app, QStringLiteral("В таблице %1 нет ячейки: строка %2, столбец %3.")
                      .arg(table)
                      .arg(row)
                      .arg(column));
    }
    return c;
}

DocumentOutput* outputOf(const WordApp& app)
{
    return app.output ? app.output : DocumentOutput::current();
}

// Where a document that was never saved is written before it is shown.
bool writeTemporaryCopy(WordApp& app)
{
    // All in one folder of the program's, which the next start clears of old documents.
    QString error;
    const QString folder = TemporaryDocumentsFolder(error);
    if (folder.isEmpty()) {
        return fail(app, error);
    }
    // The X's are replaced by a unique part, so several unsaved documents can be open at once
    // without overwriting each other.
    QTemporaryFile file(QDir(folder).filePath(QStringLiteral("Тивранда-XXXXXX.docx")));
    // The file has to outlive this object, because the desktop's application opens it after the
    // function has returned.
    file.setAutoRemove(false);
    if (!file.open()) {
        return fail(
            app, QStringLiteral("Не удалось создать временный файл документа в %1: %2")
                     .arg(QDir::toNativeSeparators(folder), SystemErrorText(file.errorString())));
    }
    // Only the reserved name is wanted from the temporary file. It is closed before WordSaveAs
    // writes the document under the same path, and that call also records the path for the viewer.
    const QString path = file.fileName();
    file.close();
    return WordSaveAs(app, path);
}

} // namespace

DocumentOutput* DocumentOutput::current()
{
    return g_output;
}

void DocumentOutput::setCurrent(DocumentOutput* output)
{
    g_output = output;
}

// The output override is kept, while the document and the last error are dropped. No document
// exists yet afterwards: WordNewDocument has to follow before any editing.
bool WordStart(WordApp& app)
{
    // Every build starts from a fresh application; the previous document goes.
    app.document.reset();
    app.visible = false;
    app.started = true;
    app.lastError.clear();
    return true;
}

bool WordNewDocument(WordApp& app)
{
    if (!app.started) {
        return fail(app, QStringLiteral("Обработка документов не запущена."));
    }
    app.document = std::make_unique<DocumentModel>();
    app.document->margins = PageMargins{60, 20, 36, 36};
    return true;
}

bool WordWriteText(WordApp& app, const QByteArray& text, int size, int alignment, bool bold,
                   bool italic, bool after)
{
    Q_UNUSED(after) // the selection is always collapsed: before and after insert alike
    if (!needDocument(app)) {
        return false;
    }
    DocumentModel& doc = *app.document;
    const TextFormat format{DefaultFontName, static_cast<double>(size), bold, italic};
    const QString unicode = fromCp1251(text);
    InsertionPoint& ip = doc.insertion;

    // In a cell the text is appended without splitting at carriage returns. A cell has one format
    // and one alignment, so the new ones also apply to the text already there.
    if (ip.inCell) {
        Table& t = std::get<Table>(doc.blocks[static_cast<size_t>(ip.block)]);
        TableCell* c = t.cell(ip.row, ip.column);
        c->text += unicode;
        c->format = format;
        c->alignment = alignment;
        return true;
    }

    // Each carriage return splits the paragraph at the running offset. "A\rB" written into an
    // empty paragraph gives the pieces "A" and "B": A stays in the first block, and B goes to the
    // start of the tail that became the next block.
    const QStringList pieces = unicode.split(QLatin1Char('\r'));
    const int first = ip.block;
    int current = ip.block;
    int offset = ip.offset;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        auto& para = std::get<Paragraph>(doc.blocks[static_cast<size_t>(current)]);
        para.insertText(offset, pieces[i], format);
        offset += static_cast<int>(pieces[i].size());
        if (i + 1 < pieces.size()) {
            // The inserted mark ends this paragraph; the rest of it moves on, keeping
            // the paragraph's alignment and indent.
            Paragraph tail = para.splitAt(offset);
            // Set before the insert below, which can move the blocks and leave the reference to
            // this paragraph dangling. The loop fetches it anew on each pass for the same reason.
            para.markFormat = format;
            doc.blocks.insert(doc.blocks.begin() + current + 1, Block{std::move(tail)});
            ++current;
            offset = 0;
        }
    }
    // A text that ends with a mark does not touch the paragraph after it.
    const int last = (offset == 0 && current > first) ? current - 1 : current;
    // For "Title\r\r" starting in block 0, current ends at 2 with offset 0, so blocks 0 and 1 are
    // aligned and block 2 keeps its own alignment. An empty text still aligns the current
    // paragraph.
    for (int b = first; b <= last; ++b) {
        std::get<Paragraph>(doc.blocks[static_cast<size_t>(b)]).alignment = alignment;
    }
    ip.block = current;
    ip.offset = offset;
    return true;
}

// Where a new block goes at the insertion point: before its paragraph, which is split in two
// first when the point lies inside it.
static int blockAtInsertion(DocumentModel& doc)
{
    // The point must not be in a cell, since its block would then be a table and std::get would
    // throw; callers check this first. With the point at offset 5 of block 3, the tail becomes
    // block 4 and 4 is returned. At offset 0 nothing is split and the paragraph's own index is
    // returned.
    const InsertionPoint& ip = doc.insertion;
    int at = ip.block;
    auto& para = std::get<Paragraph>(doc.blocks[static_cast<size_t>(at)]);
    if (ip.offset > 0) {
        Paragraph tail = para.splitAt(ip.offset);
        doc.blocks.insert(doc.blocks.begin() + at + 1, Block{std::move(tail)});
        ++at;
    }
    return at;
}

bool WordAddTable(WordApp& app, int rows, int columns, int& tableIndex)
{
    if (!needDocument(app)) {
        return false;
    }
    if (rows < 1 || columns < 1 || columns > 63) {
        return fail(app,
                    QStringLiteral("Неверный размер таблицы: %1 × %2.").arg(rows).arg(columns));
    }
    DocumentModel& doc = *app.document;
    InsertionPoint& ip = doc.insertion;
    if (ip.inCell) {
        return fail(app, QStringLiteral("Таблица не может стоять внутри таблицы."));
    }
    const int at = blockAtInsertion(doc);
    Table table;
    // The columns share the text width equally until WordSetColumnWidth changes them.
    table.columnWidths.assign(static_cast<size_t>(columns), doc.textWidth() / columns);
    TableRow row;
    row.cells.resize(static_cast<size_t>(columns));
    table.rows.assign(static_cast<size_t>(rows), row);
    doc.blocks.insert(doc.blocks.begin() + at, Block{std::move(table)});

    // The point moves into the first cell, so text written next lands there and another table is
    // refused until WordGoToEnd.
    ip = InsertionPoint{at, 0, true, 1, 1};
    // The count of tables, as the callers expect: right for a table added at the end.
    tableIndex = doc.tableCount();
    return true;
}

bool WordSetRowHeight(WordApp& app, int table, int row, double height)
{
    Table* t = needTable(app, table);
    if (!t) {
        return false;
    }
    if (row < 1 || row > t->rowCount()) {
        return fail(app, QStringLiteral("В таблице %1 нет строки %2.").arg(table).arg(row));
    }
    t->rows[static_cast<size_t>(row - 1)].height = height;
    return true;
}

bool WordSetColumnWidth(WordApp& app, int table, int column, double width)
{
    Table* t = needTable(app, table);
    if (!t) {
        return false;
    }
    if (column < 1 || column > t->columnCount()) {
        return fail(app, QStringLiteral("В таблице %1 нет столбца %2.").arg(table).arg(column));
    }
    // The other columns are not adjusted, so the caller answers for the total width.
    t->columnWidths[static_cast<size_t>(column - 1)] = width;
    return true;
}

// Replaces what the cell held, unlike WordWriteText, which appends. A picture in the cell stays.
bool WordWriteCell(WordApp& app, int table, int row, int column, int size, int alignment, bool bold,
                   const QByteArray& text)
{
    TableCell* c = needCell(app, table, row, column);
    if (!c) {
        return false;
    }
    c->format = TextFormat{DefaultFontName, static_cast<double>(size), bold, false};
    c->text = fromCp1251(text);
    c->alignment = alignment;
    // Leaves the point in this cell, so a WordWriteText that follows continues it and WordAddRow
    // extends this table.
    app.document->insertion = InsertionPoint{app.document->tableBlock(table), 0, true, row, column};
    return true;
}

bool WordInsertPageBreak(WordApp& app)
{
    if (!needDocument(app)) {
        return false;
    }
    DocumentModel& doc = *app.document;
    InsertionPoint& ip = doc.insertion;
    if (ip.inCell) {
        return fail(app, QStringLiteral("Разрыв страницы не может стоять в ячейке."));
    }
    const int at = blockAtInsertion(doc);
    // The break is a flag on the paragraph that starts at the point, not a block of its own.
    // Asking twice at the same place therefore gives one break.
    std::get<Paragraph>(doc.blocks[static_cast<size_t>(at)]).pageBreakBefore = true;
    ip = InsertionPoint{at, 0, false, 0, 0};
    return true;
}

bool WordInsertPicture(WordApp& app, PicturePtr picture, int alignment)
{
    if (!needDocument(app)) {
        return false;
    }
    DocumentModel& doc = *app.document;
    InsertionPoint& ip = doc.insertion;
    if (ip.inCell) {
        return fail(app, QStringLiteral("Рисунок не может стоять в ячейке так."));
    }
    const int at = blockAtInsertion(doc);
    Paragraph holder;
    holder.picture = std::move(picture);
    holder.alignment = alignment;
    doc.blocks.insert(doc.blocks.begin() + at, Block{std::move(holder)});
    // The point goes to the start of the paragraph after the picture, so pictures inserted in a
    // row keep their order.
    ip = InsertionPoint{at + 1, 0, false, 0, 0};
    return true;
}

// Unlike WordWriteCell, this leaves the insertion point where it was.
bool WordSetCellPicture(WordApp& app, int table, int row, int column, PicturePtr picture)
{
    TableCell* c = needCell(app, table, row, column);
    if (!c) {
        return false;
    }
    c->picture = std::move(picture);
    return true;
}

bool WordSaveAs(WordApp& app, const QString& path)
{
    if (!needDocument(app)) {
        return false;
    }
    QString error;
    if (!WriteDocx(*app.document, path, error)) {
        return fail(app, error);
    }
    // Recorded only after a successful write, because WordSetVisible opens this path. Later edits
    // reach the file only through another save.
    app.document->savedPath = path;
    return true;
}

bool WordGoToEnd(WordApp& app)
{
    if (!needDocument(app)) {
        return false;
    }
    DocumentModel& doc = *app.document;
    const int last = static_cast<int>(doc.blocks.size()) - 1;
    // The last block has to be a paragraph, or std::get throws. Builders call this to leave a
    // table before they write text or add the next block.
    doc.insertion = InsertionPoint{last, std::get<Paragraph>(doc.blocks.back()).length()};
    return true;
}

bool WordSetVisible(WordApp& app, bool visible)
{
    if (!app.started) {
        return fail(app, QStringLiteral("Обработка документов не запущена."));
    }
    app.visible = visible;
    // Hiding, or showing before a document exists, only sets the flag; no file is written or
    // opened.
    if (!visible || !app.document) {
        return true;
    }
    // The temporary copy sets savedPath, which the open below needs. Showing the document again
    // reuses that file.
    if (app.document->savedPath.isEmpty() && !writeTemporaryCopy(app)) {
        return false;
    }
    DocumentOutput* output = outputOf(app);
    if (!output) {
        return fail(app, QStringLiteral("Не задана программа для просмотра документов."));
    }
    QString error;
    if (!output->open(app.document->savedPath, error)) {
        return fail(app, error);
    }
    return true;
}

// Changes only the first paragraph, passing over tables before it. Paragraphs split off later
// inherit the indent, so call this before writing the text.
bool WordSetFirstLineIndent(WordApp& app, int points)
{
    if (!needDocument(app)) {
        return false;
    }
    for (Block& b : app.document->blocks) {
        if (auto* p = std::get_if<Paragraph>(&b)) {
            p->firstLineIndent = points;
            return true;
        }
    }
    return fail(app, QStringLiteral("В документе нет абзаца."));
}

bool WordCollapseToEnd(WordApp& app)
{
    // Every operation leaves the selection collapsed at its end already.
    return needDocument(app);
}

bool WordEnableBorders(WordApp& app, int table)
{
    Table* t = needTable(app, table);
    if (!t) {
        return false;
    }
    t->borders = true;
    return true;
}

bool WordCentreRow(WordApp& app, int table, int row)
{
    Table* t = needTable(app, table);
    if (!t) {
        return false;
    }
    if (row < 1 || row > t->rowCount()) {
        return fail(app, QStringLiteral("В таблице %1 нет строки %2.").arg(table).arg(row));
    }
    t->rows[static_cast<size_t>(row - 1)].centred = true;
    return true;
}

bool WordClearPadding(WordApp& app, int table)
{
    Table* t = needTable(app, table);
    if (!t) {
        return false;
    }
    t->leftPadding = 0;
    t->rightPadding = 0;
    return true;
}

bool WordKeepTableTogether(WordApp& app, int table)
{
    Table* t = needTable(app, table);
    if (!t) {
        return false;
    }
    t->keepTogether = true;
    auto& blocks = app.document->blocks;
    // Walks back from the table. With the table in block 5, empty paragraphs in 4 and 3 and text
    // in 2, it marks 4, 3 and 2 and stops. Another table or the start of the document also ends
    // the walk.
    for (int b = app.document->tableBlock(table) - 1; b >= 0; --b) {
        auto* p = std::get_if<Paragraph>(&blocks[static_cast<size_t>(b)]);
        if (!p) {
            break;
        }
        p->keepWithNext = true;
        if (p->length() > 0) {
            break;
        }
    }
    return true;
}

bool WordAddRow(WordApp& app)
{
    if (!needDocument(app)) {
        return false;
    }
    DocumentModel& doc = *app.document;
    if (!doc.insertion.inCell) {
        return fail(app, QStringLiteral("Строку можно добавить только в таблицу."));
    }
    // The table is found through the insertion point, not by number, so write a cell of the wanted
    // table first. The point does not move to the new row.
    Table& t = std::get<Table>(doc.blocks[static_cast<size_t>(doc.insertion.block)]);
    // The new row takes the height and alignment of the last one, with empty cells (made
    // empty, not copied and cleared: a long act adds thousands of rows).
    const TableRow& last = t.rows.back();
    // Built completely before push_back, which may move the rows and make the reference to the
    // last one invalid.
    TableRow row;
    row.height = last.height;
    row.centred = last.centred;
    row.cells.resize(last.cells.size());
    t.rows.push_back(std::move(row));
    return true;
}

bool WordPrintOut(WordApp& app)
{
    if (!needDocument(app)) {
        return false;
    }
    DocumentOutput* output = outputOf(app);
    if (!output) {
        return fail(app, QStringLiteral("Печать недоступна."));
    }
    QString error;
    // Prints the model in memory, so the document need not have been saved and unsaved edits are
    // included.
    if (!output->print(*app.document, error)) {
        return fail(app, error);
    }
    return true;
}

// Discards the document without saving it. Later steps fail until WordStart is called again.
bool WordQuit(WordApp& app)
{
    if (!app.started) {
        return fail(app, QStringLiteral("Обработка документов не запущена."));
    }
    app.document.reset();
    app.visible = false;
    app.started = false;
    return true;
}

const std::array<QByteArray, 12>& GenitiveMonthNames()
{
    // Built once, on the first call; callers share the same array by reference.
    static const std::array<QByteArray, 12> names{
        cp("января"), cp("февраля"), cp("марта"),    cp("апреля"),  cp("мая"),    cp("июня"),
        cp("июля"),   cp("августа"), cp("сентября"), cp("октября"), cp("ноября"), cp("декабря")};
    return names;
}

QByteArray TitleDateText(const QDate& date)
{
    // The date must be valid: month() of an invalid QDate is 0, which would index before the first
    // name. The day is padded to two digits and the year to four.
    return QByteArray::number(date.day()).rightJustified(2, '0') + ' ' +
           GenitiveMonthNames()[static_cast<size_t>(date.month() - 1)] + ' ' +
           QByteArray::number(date.year()).rightJustified(4, '0');
}

} // namespace dorvant
