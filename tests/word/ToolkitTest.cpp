/*
 * Drives the Word toolkit functions on a WordApp and compares the DocumentModel they leave with
 * expected outlines, formats and settings. The document tests call started() first and then run
 * toolkit calls in order, since text, tables and rows go in at the insertion point that earlier
 * calls left. Helpers flatten the block list into short strings, so a whole document is compared
 * as one QStringList. The last tests cover calls before start and after quit, date texts, and the
 * output object through which a document is opened or printed.
 */
#include "common/text/Cp1251.h"
#include "editor/word/WordToolkit.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QStringList>

#include <functional>

using namespace dorvant;

namespace {

// A block as "P<alignment>/<indent>:<text>" or "T<rows>x<columns>".
QStringList outline(const DocumentModel& doc)
{
    QStringList out;
    for (const Block& b : doc.blocks) {
        // A Block is a variant of Paragraph and Table. get_if gives null for a table, and the
        // std::get below would throw for a third kind of block, so a new kind needs a branch of
        // its own here.
        if (const auto* p = std::get_if<Paragraph>(&b)) {
            // A centred paragraph without indent comes out as "P1/0:Заголовок". The text goes in
            // with the last arg(), so a "%1" inside it is not taken for a place marker.
            out << QStringLiteral("P%1/%2:%3")
                       .arg(p->alignment)
                       .arg(p->firstLineIndent)
                       .arg(p->text());
        } else {
            const Table& t = std::get<Table>(b);
            out << QStringLiteral("T%1x%2").arg(t.rowCount()).arg(t.columnCount());
        }
    }
    return out;
}

// A failed ASSERT returns from this helper only: the test is marked as failed but runs on. The new
// document has to come second, because WordNewDocument fails on an application that is not
// started.
void started(WordApp& app)
{
    ASSERT_TRUE(WordStart(app));
    ASSERT_TRUE(WordNewDocument(app));
}

// Writes through cp(), so the tests can use UTF-8 literals. A paragraph break is a "\r" inside the
// text; without one the text continues the current paragraph.
void write(WordApp& app, const char* utf8, int size = 12, int alignment = AlignLeft,
           bool bold = false)
{
    ASSERT_TRUE(WordWriteText(app, cp(utf8), size, alignment, bold, false, true));
}

// One table-driven case. The script runs on a freshly started application, and expected holds the
// strings that outline(), or the kept lambda of a later test, gives for the resulting document.
// The name goes into the trace, since a failed EXPECT does not stop the loop.
struct OutlineCase
{
    const char* name;
    std::function<void(WordApp&)> script;
    QStringList expected;
};

} // namespace

TEST(Toolkit, OperationsShapeTheDocument)
{
    // The cases share no document: the loop below makes a new WordApp for each, so they can be
    // reordered or removed freely.
    const std::vector<OutlineCase> cases{
        {"new document is one empty paragraph", [](WordApp&) {}, {"P0/0:"}},
        {"one carriage return adds one empty paragraph",
         [](WordApp& a) { write(a, "\r"); },
         {"P0/0:", "P0/0:"}},
        {"two carriage returns add two",
         [](WordApp& a) { write(a, "\r\r"); },
         {"P0/0:", "P0/0:", "P0/0:"}},
        {"texts without a return join one paragraph",
         [](WordApp& a) {
             write(a, "Акт ");
             // The insertion point stands after the first text, so this one lands in the same
             // paragraph and the outline has one entry.
             write(a, "от");
         },
         {"P0/0:Акт от"}},
        {"alignment goes to the paragraphs the text touches, not the one after it",
         [](WordApp& a) {
             write(a, "Заголовок\rВторая\r", 14, AlignCentre, true);
             // The two returns left two centred paragraphs, shown as P1, and an empty third one.
             // The next write fills that third paragraph and aligns it right, shown as P2.
             WordGoToEnd(a);
             write(a, "справа", 12, AlignRight);
         },
         {"P1/0:Заголовок", "P1/0:Вторая", "P2/0:справа"}},
        {"paragraphs split from the first keep its first-line indent",
         [](WordApp& a) {
             WordSetFirstLineIndent(a, 20);
             // The indent was set while the document had one paragraph. Each return splits a
             // paragraph and the new half copies the 20, so all three, the empty last one too,
             // show P0/20.
             write(a, "а\rб\r");
         },
         {"P0/20:а", "P0/20:б", "P0/20:"}},
        {"a table stands at the insertion point and a paragraph follows it",
         [](WordApp& a) {
             write(a, "до\r");
             WordGoToEnd(a);
             int t = 0;
             // The document holds "до" and an empty paragraph here. The table goes in at the empty
             // one, and a single empty paragraph remains below it, not two.
             WordAddTable(a, 2, 3, t);
         },
         {"P0/0:до", "T2x3", "P0/0:"}},
        {"a table added inside a paragraph's text splits the paragraph",
         [](WordApp& a) {
             write(a, "текст");
             int t = 0;
             // With no return written, the insertion point is still at the end of "текст". The
             // paragraph is split there: the text stays above the table and the empty rest goes
             // below it.
             WordAddTable(a, 1, 1, t);
         },
         {"P0/0:текст", "T1x1", "P0/0:"}},
        {"after a table, collapse and go to end write below it",
         [](WordApp& a) {
             int t = 0;
             WordAddTable(a, 1, 2, t);
             WordWriteCell(a, t, 1, 2, 12, AlignLeft, false, cp("ячейка"));
             // These two calls take the insertion point out of the table to the end of the
             // document, so the next text lands in the paragraph below and not in a cell.
             WordCollapseToEnd(a);
             WordGoToEnd(a);
             write(a, "ниже\r");
             WordGoToEnd(a);
             WordAddTable(a, 1, 1, t);
         },
         {"T1x2", "P0/0:ниже", "T1x1", "P0/0:"}},
        {"rows are appended to the table that holds the insertion point",
         [](WordApp& a) {
             int t = 0;
             WordAddTable(a, 1, 5, t);
             WordWriteCell(a, t, 1, 1, 12, AlignCentre, true, cp("№"));
             // WordAddRow takes no table number but finds the table by the insertion point, which
             // is still inside it after the cell was written. Two calls turn 1x5 into 3x5.
             WordAddRow(a);
             WordAddRow(a);
         },
         {"T3x5", "P0/0:"}},
    };
    for (const OutlineCase& c : cases) {
        SCOPED_TRACE(c.name);
        WordApp app;
        started(app);
        c.script(app);
        EXPECT_EQ(outline(*app.document), c.expected);
        // Whatever was written, the document ends in a paragraph.
        EXPECT_TRUE(std::holds_alternative<Paragraph>(app.document->blocks.back()));
    }
}

TEST(Toolkit, FontGoesToTheInsertedTextAndItsParagraphMarks)
{
    WordApp app;
    started(app);
    write(app, "АКТ\r", 14, AlignCentre, true);
    WordGoToEnd(app);
    write(app, "Мы", 12, AlignCentre, false);
    const auto paras = app.document->paragraphs();
    // The sizes are asserted, not just expected, because the lines below index into these lists.
    ASSERT_EQ(paras.size(), 2u);
    ASSERT_EQ(paras[0]->runs.size(), 1u);
    EXPECT_EQ(paras[0]->runs[0].format,
              (TextFormat{QStringLiteral("Times New Roman"), 14, true, false}));
    // A paragraph mark has a format apart from the runs. The return was part of the bold 14-point
    // text, so the mark takes that format as well.
    EXPECT_EQ(paras[0]->markFormat.size, 14);
    EXPECT_TRUE(paras[0]->markFormat.bold);
    ASSERT_EQ(paras[1]->runs.size(), 1u);
    EXPECT_EQ(paras[1]->runs[0].text, QStringLiteral("Мы"));
    EXPECT_EQ(paras[1]->runs[0].format.size, 12);
    EXPECT_FALSE(paras[1]->runs[0].format.bold);
    // The last paragraph keeps the new document's mark: nothing was typed over it.
    EXPECT_EQ(paras[1]->markFormat, TextFormat{});
}

TEST(Toolkit, TablesAreNumberedInDocumentOrderAndCellsByColumnThenRow)
{
    WordApp app;
    started(app);
    int first = 0;
    ASSERT_TRUE(WordAddTable(app, 3, 2, first));
    // The cell is addressed by row and then column, both counted from 1, so 3, 2 is the bottom
    // right cell of this table.
    ASSERT_TRUE(WordWriteCell(app, first, 3, 2, 14, AlignRight, true, cp("низ справа")));
    WordCollapseToEnd(app);
    WordGoToEnd(app);
    int second = 0;
    ASSERT_TRUE(WordAddTable(app, 1, 4, second));
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 2);
    // The numbers that WordAddTable hands back also address the model, counting from 1 in document
    // order: the two-column table is 1, the four-column one 2.
    EXPECT_EQ(app.document->table(1)->columnCount(), 2);
    EXPECT_EQ(app.document->table(2)->columnCount(), 4);

    const Table& t = *app.document->table(1);
    // Visits all six cells, so a write that also touched a neighbour, or swapped row and column,
    // would be noticed.
    for (int r = 1; r <= 3; ++r) {
        for (int c = 1; c <= 2; ++c) {
            const TableCell& cell = *t.cell(r, c);
            if (r == 3 && c == 2) {
                EXPECT_EQ(cell.text, QStringLiteral("низ справа"));
                EXPECT_EQ(cell.format,
                          (TextFormat{QStringLiteral("Times New Roman"), 14, true, false}));
                EXPECT_EQ(cell.alignment, AlignRight);
            } else {
                SCOPED_TRACE(QStringLiteral("%1,%2").arg(r).arg(c).toStdString());
                EXPECT_TRUE(cell.text.isEmpty());
                EXPECT_EQ(cell.format, TextFormat{});
                EXPECT_EQ(cell.alignment, AlignLeft);
            }
        }
    }
    // Addressing outside the grid fails and changes nothing.
    EXPECT_FALSE(WordWriteCell(app, 1, 4, 1, 12, AlignLeft, false, cp("x")));
    // The document has tables 1 and 2, so number 3 is refused although cell 1, 1 would be a valid
    // address.
    EXPECT_FALSE(WordWriteCell(app, 3, 1, 1, 12, AlignLeft, false, cp("x")));
    EXPECT_FALSE(app.lastError.isEmpty());
}

TEST(Toolkit, TableSettingsAndAppendedRows)
{
    WordApp app;
    started(app);
    EXPECT_EQ(app.document->margins.left, 60);
    EXPECT_EQ(app.document->margins.right, 20);
    EXPECT_EQ(app.document->margins.top, 36);
    EXPECT_EQ(app.document->margins.bottom, 36);
    int t = 0;
    WordAddTable(app, 1, 3, t);
    // The starting values are checked first, so that the calls below are seen to change them.
    EXPECT_FALSE(app.document->table(t)->borders);
    EXPECT_EQ(app.document->table(t)->leftPadding, DefaultCellPadding);
    ASSERT_TRUE(WordEnableBorders(app, t));
    ASSERT_TRUE(WordClearPadding(app, t));
    ASSERT_TRUE(WordSetColumnWidth(app, t, 2, 270));
    ASSERT_TRUE(WordSetRowHeight(app, t, 1, 20));
    ASSERT_TRUE(WordCentreRow(app, t, 1));
    WordWriteCell(app, t, 1, 3, 12, AlignCentre, true, cp("Срок"));
    // The row goes to this table because the insertion point is still in it after the cell was
    // written.
    ASSERT_TRUE(WordAddRow(app));
    const Table& table = *app.document->table(t);
    EXPECT_TRUE(table.borders);
    EXPECT_EQ(table.leftPadding, 0);
    EXPECT_EQ(table.rightPadding, 0);
    // The toolkit counts columns and rows from 1, while these vectors count from 0: column 2 is
    // columnWidths[1], and the appended second row is rows[1].
    EXPECT_EQ(table.columnWidths[1], 270);
    ASSERT_EQ(table.rowCount(), 2);
    // The appended row is formatted like the last one and starts empty.
    EXPECT_EQ(table.rows[1].height, 20);
    EXPECT_TRUE(table.rows[1].centred);
    EXPECT_TRUE(table.cell(2, 3)->text.isEmpty());
    EXPECT_EQ(table.cell(1, 3)->text, QStringLiteral("Срок"));

    // Outside a table there is no row to add.
    WordCollapseToEnd(app);
    WordGoToEnd(app);
    EXPECT_FALSE(WordAddRow(app));
    // There is one table, so number 2 is not found.
    EXPECT_FALSE(WordEnableBorders(app, 2));
}

TEST(Toolkit, AKeptTableTakesTheEmptyLinesAndTheTextBeforeIt)
{
    // A paragraph as its text ("_" when empty), a table as "T"; "+" marks what is kept.
    const auto kept = [](const DocumentModel& doc) {
        QStringList out;
        for (const Block& b : doc.blocks) {
            if (const auto* p = std::get_if<Paragraph>(&b)) {
                out << (p->text().isEmpty() ? QStringLiteral("_") : p->text()) +
                           (p->keepWithNext ? QStringLiteral("+") : QString());
            } else {
                out << (std::get<Table>(b).keepTogether ? QStringLiteral("T+")
                                                        : QStringLiteral("T"));
            }
        }
        return out;
    };
    // Hands back the number of the new table, so the call can stand directly inside
    // WordKeepTableTogether.
    const auto table = [](WordApp& a, int rows) {
        int t = 0;
        WordAddTable(a, rows, 3, t);
        return t;
    };
    const auto below = [](WordApp& a, const char* text) {
        WordCollapseToEnd(a);
        WordGoToEnd(a);
        write(a, text);
        WordGoToEnd(a);
    };
    const std::vector<OutlineCase> cases{
        {"empty lines after another table, which stays as it was",
         [&](WordApp& a) {
             table(a, 2);
             below(a, "\r\r");
             // The marks run upwards from the second table: both empty lines get one, and the
             // first table ends the run and stays "T".
             ASSERT_TRUE(WordKeepTableTogether(a, table(a, 3)));
         },
         {"T", "_+", "_+", "T+", "_"}},
        {"the text before the empty lines, not the paragraph before that",
         [&](WordApp& a) {
             write(a, "Акт\rПодписи:\r\r");
             WordGoToEnd(a);
             // Going up from the table, the empty line is marked and then "Подписи:". The first
             // paragraph with text ends the run, so "Акт" stays unmarked.
             ASSERT_TRUE(WordKeepTableTogether(a, table(a, 3)));
         },
         {"Акт", "Подписи:+", "_+", "T+", "_"}},
        {"a text right before the table",
         [&](WordApp& a) {
             write(a, "Акт\rПодписи:\r");
             WordGoToEnd(a);
             ASSERT_TRUE(WordKeepTableTogether(a, table(a, 3)));
         },
         {"Акт", "Подписи:+", "T+", "_"}},
        {"a table that opens the document",
         [&](WordApp& a) { ASSERT_TRUE(WordKeepTableTogether(a, table(a, 1))); },
         {"T+", "_"}},
        {"only the table asked for",
         [&](WordApp& a) {
             const int first = table(a, 1);
             below(a, "\r");
             table(a, 1);
             // Nothing stands above the first table, so it alone is marked; the empty line below
             // it and the second table stay as they were.
             ASSERT_TRUE(WordKeepTableTogether(a, first));
         },
         {"T+", "_", "T", "_"}},
        {"a table that is not there: nothing changes",
         [&](WordApp& a) {
             write(a, "\r");
             WordGoToEnd(a);
             table(a, 1);
             EXPECT_FALSE(WordKeepTableTogether(a, 2));
             EXPECT_FALSE(a.lastError.isEmpty());
         },
         {"_", "T", "_"}},
    };
    for (const OutlineCase& c : cases) {
        SCOPED_TRACE(c.name);
        WordApp app;
        started(app);
        c.script(app);
        EXPECT_EQ(kept(*app.document), c.expected);
    }

    // A kept empty line that is split again keeps both halves, as a paragraph mark does.
    WordApp app;
    started(app);
    write(app, "\r");
    WordGoToEnd(app);
    ASSERT_TRUE(WordKeepTableTogether(app, table(app, 1)));
    // The document is now "_+", "T+", "_". Writing a return at its very start splits the kept
    // line, and the new half must copy keepWithNext, or the chain down to the table would be
    // broken.
    app.document->insertion = InsertionPoint{0, 0};
    write(app, "\r");
    EXPECT_EQ(kept(*app.document), (QStringList{"_+", "_+", "T+", "_"}));
}

TEST(Toolkit, NothingWorksBeforeStartOrAfterQuit)
{
    WordApp app;
    EXPECT_FALSE(WordNewDocument(app));
    EXPECT_FALSE(WordWriteText(app, cp("x"), 12, 0, false, false, true));
    EXPECT_FALSE(WordSetVisible(app, false));
    started(app);
    EXPECT_TRUE(WordQuit(app));
    // After quitting, calls fail again, though a document was open before.
    EXPECT_FALSE(WordGoToEnd(app));
    EXPECT_FALSE(WordPrintOut(app));
    // A new start gives a fresh application without a document.
    EXPECT_TRUE(WordStart(app));
    // WordStart alone leaves document null; WordNewDocument has to follow before anything is
    // written.
    EXPECT_EQ(app.document, nullptr);
}

TEST(Toolkit, GenitiveMonthNamesAndTitleDates)
{
    const std::vector<std::pair<QDate, const char*>> cases{
        {QDate(2008, 3, 5), "05 марта 2008"},
        {QDate(2010, 1, 31), "31 января 2010"},
        {QDate(2011, 5, 9), "09 мая 2011"},
        {QDate(2009, 12, 1), "01 декабря 2009"},
    };
    for (const auto& [date, expected] : cases) {
        // TitleDateText gives Cp1251 bytes, so they are decoded before the comparison. The day is
        // padded to two digits: 5 March gives "05 марта 2008".
        EXPECT_EQ(fromCp1251(TitleDateText(date)), QString::fromUtf8(expected));
    }
    // The list counts from 0, so index 7 is the eighth month.
    EXPECT_EQ(GenitiveMonthNames()[7], cp("августа"));
}

namespace {
// An output that accepts every path and notes it, but refuses to print with a fixed reason, so one
// object serves both the showing and the printing half of the test below.
class OpenRecorder : public DocumentOutput
{
public:
    bool open(const QString& path, QString&) override
    {
        opened << path;
        return true;
    }
    bool print(const DocumentModel&, QString& error) override
    {
        error = QStringLiteral("нет принтера");
        return false;
    }
    QStringList opened;
};
} // namespace

TEST(Toolkit, AnUnsavedDocumentIsShownFromATemporaryFile)
{
    // Declared before app, which keeps a pointer to it: locals are destroyed in reverse order, so
    // the output outlives the application.
    OpenRecorder output;
    WordApp app;
    app.output = &output;
    started(app);
    write(app, "Отчёт\r");
    // The document has no file yet, so showing it has to write one first; the path of that file is
    // what open() receives.
    ASSERT_TRUE(WordSetVisible(app, true));
    ASSERT_EQ(output.opened.size(), 1);
    const QString path = output.opened[0];
    EXPECT_TRUE(path.startsWith(QDir::tempPath()));
    EXPECT_TRUE(path.endsWith(QStringLiteral(".docx")));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // A .docx file is a ZIP archive, and those begin with the letters PK. This shows that a real
    // package was written before open() was called.
    EXPECT_TRUE(file.read(2) == "PK");
    // remove() closes the file before deleting it, so the test leaves nothing in the temporary
    // folder.
    file.remove();

    // Printing failures come back with the output's reason.
    EXPECT_FALSE(WordPrintOut(app));
    EXPECT_EQ(app.lastError, QStringLiteral("нет принтера"));
}
