#pragma once

#include "editor/word/DocumentModel.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <array>
#include <memory>

// The word processor operations that every document builder calls. There is no word
// processor to drive here: the operations act on a DocumentModel, which is written out
// as Office Open XML, printed, and opened in the desktop's own application.
namespace dorvant {

// What the desktop does with a finished document: show it and print it. The editor
// installs the desktop's implementation; tests install one that only records.
class DocumentOutput
{
public:
    virtual ~DocumentOutput() = default;
    // Shows a written document file; false with a reason in `error`.
    virtual bool open(const QString& path, QString& error) = 0;
    // Prints to the default printer without a dialog; false with a reason in `error`.
    virtual bool print(const DocumentModel& document, QString& error) = 0;

    // The output in use; nullptr until one is installed.
    static DocumentOutput* current();
    static void setCurrent(DocumentOutput* output);
};

// The program's one word processor: the document being built and the state that the
// operations share. An operation that fails leaves its reason in lastError.
struct WordApp
{
    bool started = false;
    bool visible = false;
    std::unique_ptr<DocumentModel> document; // the active document
    // Overrides DocumentOutput::current() for this instance (not owned).
    DocumentOutput* output = nullptr;
    QString lastError;
};

// The toolkit operations. Each returns false when it could not do its work; the rest of
// its steps are then skipped and lastError says why.
bool WordStart(WordApp& app);
bool WordNewDocument(WordApp& app);
// Text is Windows-1251; a carriage return ends a paragraph. The font applies to the
// inserted text, the alignment to every paragraph the text touches.
bool WordWriteText(WordApp& app, const QByteArray& text, int size, int alignment, bool bold,
                   bool italic, bool after);
bool WordAddTable(WordApp& app, int rows, int columns, int& tableIndex);
bool WordSetRowHeight(WordApp& app, int table, int row, double height);
bool WordSetColumnWidth(WordApp& app, int table, int column, double width);
// The cell is addressed by its column, then its row within the column.
bool WordWriteCell(WordApp& app, int table, int row, int column, int size, int alignment, bool bold,
                   const QByteArray& text);
// Writes the document (Office Open XML) under exactly the given path.
bool WordSaveAs(WordApp& app, const QString& path);
bool WordGoToEnd(WordApp& app);

// The direct steps.
// Showing a document opens its file in the desktop's application; a document never saved
// is first written under the temporary folder.
bool WordSetVisible(WordApp& app, bool visible);
bool WordSetFirstLineIndent(WordApp& app, int points);
bool WordCollapseToEnd(WordApp& app);
bool WordEnableBorders(WordApp& app, int table);
bool WordCentreRow(WordApp& app, int table, int row);
bool WordClearPadding(WordApp& app, int table);
// Keeps the table whole on one page together with what leads up to it: the empty
// paragraphs just before it and the paragraph with text before those. When the block does
// not fit in the rest of a page, it starts on the next one.
bool WordKeepTableTogether(WordApp& app, int table);
// A page break at the insertion point (Word's InsertBreak): what follows it starts a new page.
// A point inside a paragraph cuts the paragraph there first.
bool WordInsertPageBreak(WordApp& app);
// A paragraph holding only `picture`, before the insertion point's paragraph (which is cut
// there when the point is inside it).
bool WordInsertPicture(WordApp& app, PicturePtr picture, int alignment);
// A picture above the text of a cell.
bool WordSetCellPicture(WordApp& app, int table, int row, int column, PicturePtr picture);
// Appends a row to the table that holds the insertion point.
bool WordAddRow(WordApp& app);
bool WordPrintOut(WordApp& app);
bool WordQuit(WordApp& app);

// Month names in the genitive (Windows-1251), January first.
const std::array<QByteArray, 12>& GenitiveMonthNames();
// "05 марта 2008" (Windows-1251): the date part of every document title.
QByteArray TitleDateText(const QDate& date);

} // namespace dorvant
