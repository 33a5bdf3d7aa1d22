/*
 * Checks the Word documents the editor writes by reading them back. Models are built through the
 * Word-like toolkit calls, through the act builder or by hand, then turned into XML, either inside
 * a zip package or straight from DocumentXml. The parse function reduces that XML to small structs
 * which keep most values as the raw attribute strings, so the expectations are in file units:
 * twentieths of a point for lengths and half points for font sizes. The last test goes the other
 * way and saves to paths that cannot be written, checking the error and the file already there.
 */
#include "common/text/Cp1251.h"
#include "common/text/Dates.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/word/ActDocumentBuilder.h"
#include "editor/word/DocxWriter.h"
#include "editor/word/WordToolkit.h"
#include "tests/support/DocxText.h"
#include "tests/support/SampleAct.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <unistd.h>

using namespace dorvant;

namespace {

// Attributes are looked up by this namespace and not by their prefix. Element names are compared
// in parse by local name alone.
const QString W = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");

// One part of a zip file; empty when missing.
QByteArray readPart(const QString& zipPath, const char* name)
{
    return docx_text::zipEntry(zipPath, name);
}

struct ParsedRun
{
    QString text;
    // Word counts font sizes in half points, so 14 pt is read as 28.
    int halfPoints = 0;
    // Set by the mere presence of a b element; its val attribute is not looked at.
    bool bold = false;
    QString font;
};

struct ParsedParagraph
{
    QString jc;
    // Twentieths of a point as written: an indent of 20 pt reads "400". Empty when the paragraph
    // has no ind element.
    QString firstLine;
    bool keepNext = false;
    std::vector<ParsedRun> runs;
};

struct ParsedTable
{
    QStringList gridCols;
    // One "side=style" item per side, such as "top=single", in file order; empty for a table
    // without rules.
    QStringList borderSides;
    QString cellMarLeft, cellMarRight, layout;
    QStringList rowHeights; // "val/hRule", empty when the row has none
    int centredCells = 0;
    // Flat, row after row. With n columns, row r and column c (both from 1) stand at (r - 1) * n +
    // c - 1, so row 2, column 2 of a five-column table is item 6.
    QStringList cellTexts;
    // Per row: "whole" (cantSplit) or "split", then its paragraphs kept with the next
    // out of all its paragraphs: "whole 3/3".
    QStringList rowKeeps;
};

struct ParsedDocument
{
    QString pageW, pageH;
    QString marLeft, marRight, marTop, marBottom;
    std::vector<ParsedParagraph> paragraphs; // outside tables
    std::vector<ParsedTable> tables;
    // Paragraphs and tables go to separate lists, so this is what still tells how they alternate.
    // Paragraphs inside cells are not entered.
    QStringList order; // "p" and "tbl" as they stand in the body
};

// A missing attribute gives an empty string, which toInt() then turns into 0.
QString attr(const QXmlStreamReader& x, const char* name)
{
    return x.attributes().value(W, QString::fromLatin1(name)).toString();
}

// One pass over the XML. Start tags set flags and fill the current paragraph, run or row; end tags
// store what has been gathered. Body paragraphs are kept whole, while those in cells leave behind
// just their text and their share in the row's keep counts.
ParsedDocument parse(const QByteArray& xml)
{
    ParsedDocument doc;
    QXmlStreamReader x(xml);
    // Above zero inside a table. A nested table would raise the depth but add no ParsedTable, so
    // its rows would be counted with the outer one.
    int tableDepth = 0;
    // Null between paragraphs, so a jc that belongs to a table is not taken for a paragraph's. It
    // may point into doc.paragraphs, which is sound because it is dropped at the paragraph's end,
    // before the vector grows again.
    ParsedParagraph* para = nullptr;
    ParsedParagraph cellPara;
    ParsedRun run;
    bool inRun = false;
    bool inBorders = false;
    bool inCellMar = false;
    bool inRowProps = false;
    QString cellText;
    bool inCell = false;
    bool rowWhole = false;
    int rowParagraphs = 0;
    int rowKept = 0;
    while (!x.atEnd()) {
        x.readNext();
        const QString n = x.name().toString();
        if (x.isStartElement()) {
            if (n == QLatin1String("tbl")) {
                if (tableDepth++ == 0) {
                    doc.order << QStringLiteral("tbl");
                    doc.tables.emplace_back();
                }
            } else if (n == QLatin1String("p")) {
                if (tableDepth == 0) {
                    doc.order << QStringLiteral("p");
                    doc.paragraphs.emplace_back();
                    para = &doc.paragraphs.back();
                } else {
                    // Started afresh, or a keepNext from the previous cell paragraph would be
                    // counted again.
                    cellPara = ParsedParagraph{};
                    para = &cellPara;
                }
            } else if (n == QLatin1String("jc") && para) {
                para->jc = attr(x, "val");
            } else if (n == QLatin1String("ind") && para) {
                para->firstLine = attr(x, "firstLine");
            } else if (n == QLatin1String("keepNext") && para) {
                para->keepNext = true;
            } else if (n == QLatin1String("r")) {
                // b, sz, rFonts and t are read while this flag is set, so formatting of the
                // paragraph mark, which lies outside the runs, is left out.
                inRun = true;
                run = ParsedRun{};
            } else if (inRun && n == QLatin1String("b")) {
                run.bold = true;
            } else if (inRun && n == QLatin1String("sz")) {
                run.halfPoints = attr(x, "val").toInt();
            } else if (inRun && n == QLatin1String("rFonts")) {
                run.font = attr(x, "ascii");
            } else if (inRun && n == QLatin1String("t")) {
                // readElementText() also consumes the closing tag of t. Appending joins the pieces
                // when a run holds more than one t.
                run.text += x.readElementText();
            } else if (n == QLatin1String("pgSz")) {
                doc.pageW = attr(x, "w");
                doc.pageH = attr(x, "h");
            } else if (n == QLatin1String("pgMar")) {
                doc.marLeft = attr(x, "left");
                doc.marRight = attr(x, "right");
                doc.marTop = attr(x, "top");
                doc.marBottom = attr(x, "bottom");
            } else if (n == QLatin1String("gridCol")) {
                doc.tables.back().gridCols << attr(x, "w");
            } else if (n == QLatin1String("tblBorders")) {
                inBorders = true;
            } else if (inBorders) {
                // While the flag is set, each start tag is a border side. That keeps the left and
                // right found here apart from those of tblCellMar, which have the same names.
                doc.tables.back().borderSides << n + QLatin1Char('=') + attr(x, "val");
            } else if (n == QLatin1String("tblCellMar")) {
                inCellMar = true;
            } else if (inCellMar && n == QLatin1String("left")) {
                doc.tables.back().cellMarLeft = attr(x, "w");
            } else if (inCellMar && n == QLatin1String("right")) {
                doc.tables.back().cellMarRight = attr(x, "w");
            } else if (n == QLatin1String("tblLayout")) {
                doc.tables.back().layout = attr(x, "type");
            } else if (n == QLatin1String("tr")) {
                // An empty place is added for each row and overwritten if a trHeight follows, so
                // the list stays in step with the rows.
                doc.tables.back().rowHeights << QString();
                rowWhole = false;
                rowParagraphs = rowKept = 0;
            } else if (n == QLatin1String("trPr")) {
                inRowProps = true;
            } else if (inRowProps && n == QLatin1String("cantSplit")) {
                rowWhole = true;
            } else if (inRowProps && n == QLatin1String("trHeight")) {
                // A minimum height of 15 pt gives "300/atLeast".
                doc.tables.back().rowHeights.back() =
                    attr(x, "val") + QLatin1Char('/') + attr(x, "hRule");
            } else if (n == QLatin1String("vAlign") && attr(x, "val") == QLatin1String("center")) {
                ++doc.tables.back().centredCells;
            } else if (n == QLatin1String("tc")) {
                inCell = true;
                cellText.clear();
            }
        } else if (x.isEndElement()) {
            if (n == QLatin1String("tbl")) {
                --tableDepth;
            } else if (n == QLatin1String("r")) {
                inRun = false;
                // Stored at the closing tag, once the text and formatting are complete. The same
                // run also feeds the cell text, where several paragraphs are joined with nothing
                // between them.
                if (para) {
                    para->runs.push_back(run);
                }
                if (inCell) {
                    cellText += run.text;
                }
            } else if (n == QLatin1String("p")) {
                // cellPara still holds the paragraph that has just ended, so its keepNext can be
                // counted here.
                if (tableDepth > 0) {
                    ++rowParagraphs;
                    rowKept += cellPara.keepNext ? 1 : 0;
                }
                para = nullptr;
            } else if (n == QLatin1String("tr")) {
                // Written at the row's end because the counts cover the paragraphs of all its
                // cells: three cells of one kept paragraph each give "3/3".
                doc.tables.back().rowKeeps << QStringLiteral("%1 %2/%3")
                                                  .arg(rowWhole ? "whole" : "split")
                                                  .arg(rowKept)
                                                  .arg(rowParagraphs);
            } else if (n == QLatin1String("tblBorders")) {
                inBorders = false;
            } else if (n == QLatin1String("tblCellMar")) {
                inCellMar = false;
            } else if (n == QLatin1String("trPr")) {
                inRowProps = false;
            } else if (n == QLatin1String("tc")) {
                inCell = false;
                doc.tables.back().cellTexts << cellText;
            }
        }
    }
    // The reader stops at the first error, so broken XML would otherwise pass as a shorter
    // document. EXPECT is used since gtest's ASSERT cannot stand in a function that returns a
    // value.
    EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
    return doc;
}

// Two tables as the act's builder makes them: a plain one and a ruled one.
std::unique_ptr<DocumentModel> sampleDocument()
{
    WordApp app;
    WordStart(app);
    WordNewDocument(app);
    WordSetFirstLineIndent(app, 20);
    // The closing \r ends the paragraph and is not part of its text, so the title is read back
    // without it.
    WordWriteText(app, cp("АКТ от 05 марта 2008 года.\r"), 14, AlignCentre, true, false, true);
    WordGoToEnd(app);
    int t = 0;
    WordAddTable(app, 2, 3, t);
    WordSetColumnWidth(app, t, 1, 145);
    WordSetColumnWidth(app, t, 2, 70);
    WordSetColumnWidth(app, t, 3, 270);
    // Row 2 gets no height, so that the test sees a row with trHeight next to one without.
    WordSetRowHeight(app, t, 1, 15);
    WordWriteCell(app, t, 1, 1, 12, AlignLeft, false, cp("Под председательством:"));
    // The ampersand and angle brackets must be escaped in the XML and come back unchanged.
    WordWriteCell(app, t, 2, 3, 12, AlignLeft, false, cp("Петров & <Ко>"));
    WordCollapseToEnd(app);
    WordGoToEnd(app);
    WordWriteText(app, "\r", 14, AlignCentre, true, false, true);
    WordGoToEnd(app);
    // t now stands for the second table, and the calls below no longer touch the plain one.
    WordAddTable(app, 1, 5, t);
    WordEnableBorders(app, t);
    // Points; the first, 28, is read back as "560". Columns count from 1, hence the c - 1 below.
    const double widths[] = {28, 270, 70, 75, 70};
    for (int c = 1; c <= 5; ++c) {
        WordSetColumnWidth(app, t, c, widths[c - 1]);
    }
    // Centring and height are set on row 1 before WordAddRow. The test expects ten centred cells
    // and "400/atLeast" on both rows, so the added row takes these over from the one above;
    // setting them later would leave row 2 without them.
    WordCentreRow(app, t, 1);
    WordSetRowHeight(app, t, 1, 20);
    WordClearPadding(app, t);
    WordWriteCell(app, t, 1, 1, 12, AlignCentre, true, cp("№ п/п"));
    WordAddRow(app);
    WordWriteCell(app, t, 2, 2, 12, AlignLeft, false, cp("Стр.12 - Нет болта"));
    // The document is a member held by unique_ptr, so it must be moved out explicitly before app
    // goes away.
    return std::move(app.document);
}

} // namespace

TEST(Docx, PackageHoldsThePageTablesAndRuns)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The act's document keeps its ".doc" name; the content is Office Open XML.
    const QString path = dir.filePath(QStringLiteral("ПД-3 05.03.2008.doc"));
    const auto model = sampleDocument();
    QString error;
    ASSERT_TRUE(WriteDocx(*model, path, error)) << error.toStdString();

    // The content types name the part with a leading slash, the relationships name it without one.
    EXPECT_TRUE(readPart(path, "[Content_Types].xml").contains("/word/document.xml"));
    EXPECT_TRUE(readPart(path, "_rels/.rels").contains("word/document.xml"));
    EXPECT_TRUE(readPart(path, "word/_rels/document.xml.rels").contains("styles.xml"));
    EXPECT_FALSE(readPart(path, "word/styles.xml").isEmpty());
    const QByteArray xml = readPart(path, "word/document.xml");
    ASSERT_FALSE(xml.isEmpty());
    const ParsedDocument doc = parse(xml);

    // A4 and the margins in twentieths of a point.
    EXPECT_EQ(doc.pageW, QStringLiteral("11906"));
    EXPECT_EQ(doc.pageH, QStringLiteral("16838"));
    // The margins are 60 pt on the left, 20 pt on the right and 36 pt above and below.
    EXPECT_EQ(doc.marLeft, QStringLiteral("1200"));
    EXPECT_EQ(doc.marRight, QStringLiteral("400"));
    EXPECT_EQ(doc.marTop, QStringLiteral("720"));
    EXPECT_EQ(doc.marBottom, QStringLiteral("720"));

    // The title, the plain table, the empty paragraph between, the ruled table and a closing
    // paragraph that has no runs.
    EXPECT_EQ(doc.order, (QStringList{"p", "tbl", "p", "tbl", "p"}));
    ASSERT_EQ(doc.paragraphs.size(), 3u);
    const ParsedParagraph& title = doc.paragraphs[0];
    EXPECT_EQ(title.jc, QStringLiteral("center"));
    EXPECT_EQ(title.firstLine, QStringLiteral("400"));
    ASSERT_EQ(title.runs.size(), 1u);
    EXPECT_EQ(title.runs[0].text, QStringLiteral("АКТ от 05 марта 2008 года."));
    EXPECT_TRUE(title.runs[0].bold);
    EXPECT_EQ(title.runs[0].halfPoints, 28);
    EXPECT_EQ(title.runs[0].font, QStringLiteral("Times New Roman"));
    EXPECT_TRUE(doc.paragraphs[2].runs.empty());

    ASSERT_EQ(doc.tables.size(), 2u);
    const ParsedTable& plain = doc.tables[0];
    EXPECT_EQ(plain.gridCols, (QStringList{"2900", "1400", "5400"}));
    EXPECT_TRUE(plain.borderSides.isEmpty());
    // 108 twentieths is 5.4 pt, the padding of a table left as it is; the ruled one went through
    // WordClearPadding and has 0.
    EXPECT_EQ(plain.cellMarLeft, QStringLiteral("108"));
    EXPECT_EQ(plain.cellMarRight, QStringLiteral("108"));
    EXPECT_EQ(plain.layout, QStringLiteral("fixed"));
    EXPECT_EQ(plain.rowHeights, (QStringList{"300/atLeast", ""}));
    EXPECT_EQ(plain.centredCells, 0);
    EXPECT_EQ(plain.cellTexts,
              (QStringList{"Под председательством:", "", "", "", "", "Петров & <Ко>"}));

    const ParsedTable& ruled = doc.tables[1];
    EXPECT_EQ(ruled.gridCols, (QStringList{"560", "5400", "1400", "1500", "1400"}));
    EXPECT_EQ(ruled.borderSides, (QStringList{"top=single", "left=single", "bottom=single",
                                              "right=single", "insideH=single", "insideV=single"}));
    EXPECT_EQ(ruled.cellMarLeft, QStringLiteral("0"));
    EXPECT_EQ(ruled.cellMarRight, QStringLiteral("0"));
    EXPECT_EQ(ruled.rowHeights, (QStringList{"400/atLeast", "400/atLeast"}));
    // Two rows of five cells, including the cells that were never written.
    EXPECT_EQ(ruled.centredCells, 10);
    EXPECT_EQ(ruled.cellTexts.at(0), QStringLiteral("№ п/п"));
    EXPECT_EQ(ruled.cellTexts.at(6), QStringLiteral("Стр.12 - Нет болта"));
}

TEST(Docx, AKeptTableHasWholeRowsKeptWithTheNextAndSoAreTheLinesBeforeIt)
{
    // The act's document with one or two members, and a bare kept table whose rows have no
    // height and whose cell holds two paragraphs.
    const auto act = [](bool secondMember) {
        const ActHeader h = sampleActHeader(secondMember);
        DefectEntry e;
        e.Place = cp("Стр.12");
        e.FreeText = cp("Нет болта");
        e.Deadline = dayNumber(QDate(2008, 3, 15));
        e.ResponsibleIndex = 1;
        e.SectionNo = "3";
        EntryList entries;
        // Three entries at two stations, so that the defects table gets station rows besides its
        // heading and entries.
        for (const char* station : {"А", "А", "Б"}) {
            e.Station = cp(station);
            entries.push_back(e);
        }
        QTemporaryDir dir;
        WordApp app;
        NoProgress progress;
        const ActDocumentResult r =
            WriteActDocument(app, h, entries, PhraseTable::fromCaptionData(),
                             dir.filePath(QStringLiteral("акт.doc")), false, progress);
        // EXPECT again, as the lambda returns a value. Should no model come back, the ASSERT_TRUE
        // on c.model in the loop ends the test.
        EXPECT_EQ(r.outcome, ActDocumentOutcome::Built) << r.message.toStdString();
        return std::move(app.document);
    };
    const auto bare = [] {
        WordApp app;
        WordStart(app);
        WordNewDocument(app);
        int t = 0;
        WordAddTable(app, 2, 1, t);
        // The \r splits the cell into two paragraphs, so row 1 counts "2/2" and the untouched row
        // 2 has one paragraph.
        WordWriteCell(app, t, 1, 1, 12, AlignLeft, false, cp("а\rб"));
        WordKeepTableTogether(app, t);
        return std::move(app.document);
    };
    struct Case
    {
        const char* name;
        std::unique_ptr<DocumentModel> model;
        QString paragraphKeeps; // "k" for a paragraph kept with the next, else "-"
        // One list per table, in document order, in the form of ParsedTable::rowKeeps.
        std::vector<QStringList> rowKeeps;
    };
    const QStringList commission3(3, QStringLiteral("split 0/3"));
    // Heading, two station rows and three entries.
    const QStringList defects(6, QStringLiteral("split 0/5"));
    // Filled by push_back because Case owns a unique_ptr: the elements of an initializer list can
    // be copied but not moved from.
    std::vector<Case> cases;
    // Of the eight body paragraphs, the sixth and seventh are the lines tied to the kept table.
    // The last row of that table reads "0/3", since keeping it too would tie the table to the text
    // after it.
    cases.push_back({"one member",
                     act(false),
                     QStringLiteral("-----kk-"),
                     {commission3, defects, {"whole 3/3", "whole 3/3", "whole 0/3"}}});
    // The second member adds a row to the first table and one to the kept table; the defects table
    // and the paragraphs stay as they were.
    cases.push_back({"two members",
                     act(true),
                     QStringLiteral("-----kk-"),
                     {QStringList(4, QStringLiteral("split 0/3")),
                      defects,
                      {"whole 3/3", "whole 3/3", "whole 3/3", "whole 0/3"}}});
    cases.push_back(
        {"rows without a height", bare(), QStringLiteral("-"), {{"whole 2/2", "whole 0/1"}}});

    for (Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.model);
        const QByteArray xml = DocumentXml(*c.model);
        const ParsedDocument doc = parse(xml);
        QString keeps;
        for (const ParsedParagraph& p : doc.paragraphs) {
            keeps += p.keepNext ? QLatin1Char('k') : QLatin1Char('-');
        }
        // Compared as std::string so that a failure prints readable text.
        EXPECT_EQ(keeps.toStdString(), c.paragraphKeeps.toStdString());
        // Must stop the case on a mismatch, as the loop below indexes both lists with t.
        ASSERT_EQ(doc.tables.size(), c.rowKeeps.size());
        for (size_t t = 0; t < doc.tables.size(); ++t) {
            EXPECT_EQ(doc.tables[t].rowKeeps.join(", ").toStdString(),
                      c.rowKeeps[t].join(", ").toStdString())
                << "table " << t + 1;
        }

        // Keeping adds its elements and changes nothing else.
        DocumentModel plain = *c.model;
        // The flags are cleared in a copy, so the model that produced xml stays as it was.
        for (Block& b : plain.blocks) {
            if (auto* p = std::get_if<Paragraph>(&b)) {
                p->keepWithNext = false;
            } else {
                std::get<Table>(b).keepTogether = false;
            }
        }
        QByteArray stripped = xml;
        // The wrapped forms go first. Removing the bare <w:keepNext/> earlier would leave an empty
        // <w:pPr></w:pPr> behind, and the comparison would fail.
        for (const char* added : {"<w:pPr><w:keepNext/></w:pPr>", "<w:keepNext/>",
                                  "<w:trPr><w:cantSplit/></w:trPr>", "<w:cantSplit/>"}) {
            stripped.replace(added, "");
        }
        EXPECT_EQ(stripped, DocumentXml(plain));
    }
}

// XML 1.0 forbids characters such as \x01 even as character references, so one of them left in a
// text would make the whole document unreadable.
TEST(Docx, ControlCharactersNeverBreakTheXml)
{
    DocumentModel model;
    // A new model already holds one paragraph at index 0. The literal below is split after \x01
    // because b is a hexadecimal digit and would be read as part of the escape.
    std::get<Paragraph>(model.blocks[0])
        .insertText(0,
                    QStringLiteral("a\x01"
                                   "b\tc\x1f"),
                    TextFormat{});
    const ParsedDocument doc = parse(DocumentXml(model));
    ASSERT_EQ(doc.paragraphs.size(), 1u);
    ASSERT_EQ(doc.paragraphs[0].runs.size(), 1u);
    // \x01 and \x1f each come back as a space, and the tab adds nothing to the text that parse
    // collects.
    EXPECT_EQ(doc.paragraphs[0].runs[0].text, QStringLiteral("a bc "));
}

// Texts that XML must escape, or whose edge spaces a reader would drop, come back as they
// were given, in paragraphs and in table cells alike.
TEST(Docx, TextsComeBackAsGivenWithTheirEdgeSpaces)
{
    const struct
    {
        QString text;
        // Differs from text where characters were replaced. The locomotive is two UTF-16 units,
        // and each becomes a space, so "🚂x" reads as two spaces and x.
        QString read;
        // Whether xml:space="preserve" is expected: true where the written text begins or ends
        // with a space or a no-break space, also when that space stands for a replaced character.
        // Inner spaces, as in the first row, do not need it.
        bool preserve;
    } rows[] = {
        {QStringLiteral("<a href=\"x\">&amp;</a> ]]>"),
         QStringLiteral("<a href=\"x\">&amp;</a> ]]>"), false},
        {QStringLiteral("'один' «два» Ёж №5 € \x7F"), QStringLiteral("'один' «два» Ёж №5 € \x7F"),
         false},
        {QStringLiteral(" ведущий"), QStringLiteral(" ведущий"), true},
        {QStringLiteral("хвост "), QStringLiteral("хвост "), true},
        {QStringLiteral("\u00A0nbsp\u00A0"), QStringLiteral("\u00A0nbsp\u00A0"), true},
        {QStringLiteral("\x01"
                        "a\x1F"),
         QStringLiteral(" a "), true},
        {QStringLiteral("🚂x"), QStringLiteral("  x"), true},
    };
    DocumentModel model;
    Table table;
    table.columnWidths = {100};
    // Each text goes into a body paragraph and into a table cell. The table is appended after the
    // loop, so the XML lists the paragraph texts first and then the cell texts in the same order.
    for (const auto& row : rows) {
        Paragraph p;
        p.insertText(0, row.text, TextFormat{});
        model.blocks.emplace_back(std::move(p));
        TableRow r;
        r.cells.push_back(TableCell{row.text, TextFormat{}, AlignLeft, {}});
        table.rows.push_back(r);
    }
    model.blocks.emplace_back(std::move(table));

    // Read directly, since parse does not record xml:space.
    QXmlStreamReader x(DocumentXml(model));
    std::vector<std::pair<QString, bool>> texts;
    while (!x.atEnd()) {
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == QLatin1String("t")) {
            // Taken before readElementText(), which moves the reader on to the closing tag, where
            // the attributes are gone.
            const bool preserve =
                x.attributes().value(QLatin1String("xml:space")) == QLatin1String("preserve");
            texts.emplace_back(x.readElementText(), preserve);
        }
    }
    ASSERT_FALSE(x.hasError()) << x.errorString().toStdString();
    // Seven rows give 14 texts. The empty paragraph a new model starts with must add no t element,
    // or the pairing below would shift.
    ASSERT_EQ(texts.size(), 2 * std::size(rows));
    for (size_t i = 0; i < texts.size(); ++i) {
        // The index wraps round for the cells: text 9 is the cell made from row 2, counting from
        // 0.
        const auto& row = rows[i % std::size(rows)];
        EXPECT_EQ(texts[i].first.toStdString(), row.read.toStdString()) << i;
        EXPECT_EQ(texts[i].second, row.preserve) << row.read.toStdString();
    }
}

TEST(Docx, AWriteThatCannotHappenIsReportedAndKeepsTheOldFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto model = sampleDocument();

    // A folder that is a file, and a folder that does not exist: both fail for any user.
    QFile blocker(dir.filePath(QStringLiteral("файл")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.write("old");
    blocker.close();
    QStringList paths{dir.filePath(QStringLiteral("файл/акт.doc")),
                      dir.filePath(QStringLiteral("нет/акт.doc"))};
    // A read-only folder binds everyone but root.
    const QString readOnly = dir.filePath(QStringLiteral("только чтение"));
    ASSERT_TRUE(QDir().mkpath(readOnly));
    // The folder can be entered and listed, but no file can be created in it.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::ExeOwner);
    if (geteuid() != 0) {
        paths << readOnly + QStringLiteral("/акт.doc");
    }
    for (const QString& path : paths) {
        WordApp app;
        WordStart(app);
        // Each path gets its own application and its own copy of the model, so lastError and
        // savedPath can come from this save alone.
        app.document = std::make_unique<DocumentModel>(*model);
        EXPECT_FALSE(WordSaveAs(app, path));
        EXPECT_TRUE(app.lastError.contains(QDir::toNativeSeparators(path)))
            << app.lastError.toStdString();
        // A failed save must not leave the document looking as if it had a file.
        EXPECT_TRUE(app.document->savedPath.isEmpty());
    }
    // The file that stood where a folder was needed must still have its old content.
    ASSERT_TRUE(blocker.open(QIODevice::ReadOnly));
    EXPECT_EQ(blocker.readAll(), QByteArray("old"));
    // Deleting files from a folder needs write access to it, so the access is given back before
    // the temporary folder is cleaned up.
    QFile::setPermissions(readOnly, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}
