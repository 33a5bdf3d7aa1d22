#include "common/text/Cp1251.h"
#include "common/text/Dates.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/word/ActDocumentBuilder.h"
#include "editor/word/AnalysisReportBuilder.h"
#include "editor/word/DesktopDocumentOutput.h"
#include "editor/word/DocumentRenderer.h"
#include "editor/word/ProgressDisplay.h"
#include "editor/word/WordToolkit.h"
#include "tests/support/TestFiles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPdfWriter>
#include <QProcess>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <tuple>

using namespace dorvant;

namespace {

// A title and a ruled table of `rows` rows of 20 points.
std::unique_ptr<DocumentModel> ruledDocument(int rows)
{
    WordApp app;
    WordStart(app);
    WordNewDocument(app);
    WordWriteText(app, cp("Заголовок\r"), 14, AlignCentre, true, false, true);
    WordGoToEnd(app);
    int t = 0;
    WordAddTable(app, rows, 2, t);
    WordEnableBorders(app, t);
    WordSetColumnWidth(app, t, 1, 28);
    WordSetColumnWidth(app, t, 2, 400);
    for (int r = 1; r <= rows; ++r) {
        WordSetRowHeight(app, t, r, 20);
        WordCentreRow(app, t, r);
        WordWriteCell(app, t, r, 1, 12, AlignCentre, false, QByteArray::number(r));
        WordWriteCell(app, t, r, 2, 12, AlignLeft, false, cp("Стр.12 - Нет болта"));
    }
    return std::move(app.document);
}

// A title, a ruled table of `defectRows` rows of 20 points, the lines that lead up to the
// signatures, and a signature table of `signatureRows` rows of 50 points.
std::unique_ptr<DocumentModel> signedDocument(int defectRows, const char* lead, int signatureRows,
                                              bool keep)
{
    auto doc = ruledDocument(defectRows);
    WordApp app;
    WordStart(app);
    app.document = std::move(doc);
    WordGoToEnd(app);
    WordWriteText(app, cp(lead), 14, AlignCentre, true, false, true);
    WordGoToEnd(app);
    int t = 0;
    WordAddTable(app, signatureRows, 3, t);
    for (int r = 1; r <= signatureRows; ++r) {
        WordSetRowHeight(app, t, r, 50);
        WordWriteCell(app, t, r, 1, 12, AlignRight, false, cp("ПЧ"));
        WordWriteCell(app, t, r, 3, 12, AlignLeft, false, cp("Иванов И.И."));
    }
    if (keep) {
        WordKeepTableTogether(app, t);
    }
    return std::move(app.document);
}

// Renders as the PDF export does, into memory.
std::vector<PagePlace> placesOf(const DocumentModel& doc)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    pdf.setResolution(600);
    pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
    DocumentRenderer renderer(doc);
    QString error;
    EXPECT_TRUE(renderer.render(pdf, error)) << error.toStdString();
    return renderer.places();
}

int pdfPages(const QByteArray& pdf)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    return static_cast<int>(QString::fromLatin1(pdf).count(page));
}

} // namespace

TEST(Renderer, PagesFollowTheContent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The page holds (841.9 - 72) / 20 = 38 rows of 20 points, less the title.
    const std::vector<std::pair<int, int>> cases{{1, 1}, {30, 1}, {40, 2}, {80, 3}};
    for (const auto& [rows, pages] : cases) {
        const QString path = dir.filePath(QStringLiteral("%1.pdf").arg(rows));
        QString error;
        ASSERT_TRUE(ExportPdf(*ruledDocument(rows), path, error)) << error.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray pdf = file.readAll();
        EXPECT_TRUE(pdf.startsWith("%PDF-"));
        EXPECT_EQ(pdfPages(pdf), pages) << rows << " rows";
    }
}

TEST(Renderer, AKeptTableThatDoesNotFitStartsTheNextPageWithTheLinesBeforeIt)
{
    // The page holds 769.9 points under the margins of 36; the title takes about 16, an
    // empty line of 14 points about 16.
    struct Case
    {
        const char* name;
        int defectRows;
        const char* lead;
        int signatureRows;
        bool keep;
        // Pages of the last ruled row, of the paragraphs between the tables, of the rows.
        QString pages;
    };
    const std::vector<Case> cases{
        {"fits on the page", 20, "\r\r", 4, true, "1 | 1 1 | 1 1 1 1"},
        {"straddling the break, not kept", 30, "\r\r", 4, false, "1 | 1 1 | 1 1 2 2"},
        {"straddling the break, kept", 30, "\r\r", 4, true, "1 | 2 2 | 2 2 2 2"},
        {"break right before the table, not kept", 34, "\r\r", 3, false, "1 | 1 1 | 2 2 2"},
        {"break right before the table, kept", 34, "\r\r", 3, true, "1 | 2 2 | 2 2 2"},
        {"a text kept with the table", 35, "Подписи:\r", 3, true, "1 | 2 | 2 2 2"},
        // Taller than a page: moving it would not help, so it breaks where it must.
        {"taller than a page", 20, "\r\r", 16, true, "1 | 1 1 | 1 1 1 1 1 1 2 2 2 2 2 2 2 2 2 2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto doc = signedDocument(c.defectRows, c.lead, c.signatureRows, c.keep);
        const int defects = doc->tableBlock(1);
        const int signatures = doc->tableBlock(2);
        const std::vector<PagePlace> places = placesOf(*doc);

        QStringList lead, rows;
        QString lastRuled;
        const PagePlace* firstMoved = nullptr;
        for (const PagePlace& p : places) {
            const QString page = QString::number(p.page);
            if (p.block == defects && p.row == c.defectRows) {
                lastRuled = page;
            } else if (p.block > defects && p.block < signatures) {
                lead << page;
            } else if (p.block == signatures) {
                rows << page;
            } else {
                continue;
            }
            if (!firstMoved && p.block > defects && p.page == 2) {
                firstMoved = &p;
            }
        }
        EXPECT_EQ((lastRuled + " | " + lead.join(' ') + " | " + rows.join(' ')).toStdString(),
                  c.pages.toStdString());
        // What moves starts at the top margin of the new page.
        if (firstMoved) {
            EXPECT_NEAR(firstMoved->top, doc->margins.top, 0.01);
        }
    }
}

TEST(Renderer, APdfThatCannotBeWrittenIsReported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("нет/акт.pdf"));
    QString error;
    EXPECT_FALSE(ExportPdf(*ruledDocument(2), path, error));
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(path))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

TEST(Renderer, WithoutADesktopNothingIsOpened)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    const QString path = dir.filePath(QStringLiteral("акт.doc"));
    ASSERT_TRUE(ExportPdf(*ruledDocument(1), path, error));
    EXPECT_FALSE(DesktopDocumentOutput::instance().open(path, error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(Renderer, ProgressDisplayWidthsAndCaption)
{
    QProgressBar gauge;
    QLabel panel;
    gauge.setFixedWidth(0);
    panel.setFixedWidth(353);
    panel.setText(QStringLiteral("Неисправностей: 3"));
    ProgressDisplay display(&gauge, &panel);

    display.open(QStringLiteral("Процесс формирования"));
    EXPECT_EQ(gauge.width(), 216);
    EXPECT_EQ(panel.width(), 140);
    EXPECT_EQ(panel.text(), QStringLiteral("Процесс формирования"));
    EXPECT_EQ(gauge.value(), 0);
    display.set(40);
    EXPECT_EQ(gauge.value(), 40);
    display.set(140); // steps past the end show a full gauge
    EXPECT_EQ(gauge.value(), 100);
    display.close();
    EXPECT_EQ(gauge.width(), 0);
    EXPECT_EQ(panel.width(), 353);
    EXPECT_EQ(panel.text(), QStringLiteral("Процесс формирования"));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// A cell breaks its lines only after the blanks between words, and inside a word only when
// the word alone is wider than the cell. Widths are the act's defects table (no padding).
TEST(Renderer, ACellBreaksBetweenWordsOnly)
{
    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    QPdfWriter pdf(&buffer);
    pdf.setResolution(600);
    TextFormat bold;
    bold.size = 12;
    bold.bold = true;
    const struct
    {
        const char* text;
        double width;
        QStringList lines;
    } cases[] = {
        // 32 points wide in bold: "п/п" stays whole where Unicode would break after "/".
        {"№ п/п", 28, {u("№ "), u("п/п")}},
        {"№ п/п", 33, {u("№ п/п")}},
        {"Ответствен. за устранение", 75, {u("Ответствен. "), u("за устранение")}},
        {"Стр.12/14-16 Выправить в плане", 70, {u("Стр.12/14-16 "), u("Выправить "), u("в плане")}},
        {"Выявленные недостатки", 270, {u("Выявленные недостатки")}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CellTextLines(u(c.text), bold, c.width, pdf), c.lines) << c.text;
    }
    // A word wider than its cell is broken where it must be, and nothing is lost.
    const QStringList broken = CellTextLines(u("Противоугоны"), bold, 20, pdf);
    EXPECT_GT(broken.size(), 1);
    EXPECT_EQ(broken.join(QString()), u("Противоугоны"));
}

namespace {

// The first page of a PDF as poppler draws it, in grey at `dpi`.
QImage rasterised(const QString& pdf, int dpi)
{
    const QString base = pdf + QStringLiteral("-page");
    QProcess poppler;
    poppler.start(QStringLiteral("pdftoppm"),
                  {QStringLiteral("-r"), QString::number(dpi), QStringLiteral("-gray"),
                   QStringLiteral("-png"), QStringLiteral("-singlefile"), pdf, base});
    EXPECT_TRUE(poppler.waitForFinished(60000) && poppler.exitCode() == 0)
        << "pdftoppm (poppler-utils): " << poppler.errorString().toStdString();
    return QImage(base + QStringLiteral(".png"));
}

// Where the dark runs crossed going down the pixel column `x` begin.
std::vector<int> darkRunsDown(const QImage& page, int x)
{
    std::vector<int> starts;
    bool dark = false;
    for (int y = 0; y < page.height(); ++y) {
        const bool now = qGray(page.pixel(x, y)) < 128;
        if (now && !dark) {
            starts.push_back(y);
        }
        dark = now;
    }
    return starts;
}

} // namespace

// A ruled table followed at once by a picture (the analysis report's chart): the picture
// starts under the table's bottom line, and every line of the table is drawn.
TEST(Renderer, ARuledTableKeepsItsBottomLineAboveAPictureThatFollows)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    WordApp app;
    WordStart(app);
    app.document = ruledDocument(2);
    WordGoToEnd(app);
    QImage white(400, 100, QImage::Format_RGB32);
    white.fill(Qt::white);
    QByteArray png;
    QBuffer buffer(&png);
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly) && white.save(&buffer, "PNG"));
    auto picture = std::make_shared<Picture>();
    picture->bytes = png;
    picture->png = true;
    picture->width = 428; // as wide as the table
    picture->height = 100;
    ASSERT_TRUE(WordInsertPicture(app, picture, AlignLeft));
    const QString pdf = dir.filePath(QStringLiteral("table.pdf"));
    QString error;
    ASSERT_TRUE(ExportPdf(*app.document, pdf, error)) << error.toStdString();

    const int dpi = 150;
    const QImage page = rasterised(pdf, dpi);
    ASSERT_FALSE(page.isNull());
    // Through the middle of the wide column, right of the narrow one, between the texts:
    // the top line, the line between the rows, the bottom line, and nothing below.
    const double left = app.document->margins.left;
    for (const double at : {left + 28 + 300, left + 28 + 390}) {
        const int x = static_cast<int>(at * dpi / 72);
        const std::vector<int> lines = darkRunsDown(page, x);
        ASSERT_EQ(lines.size(), 3u) << "at " << at << " pt";
        // Rows of 20 points: the lines are that far apart.
        EXPECT_NEAR(lines[1] - lines[0], 20 * dpi / 72, 2);
        EXPECT_NEAR(lines[2] - lines[1], 20 * dpi / 72, 2);
    }
}

namespace {

// The act of one defect, as "В Word" makes it.
std::unique_ptr<DocumentModel> actDocument(const QString& path)
{
    // Its defects table: the heading, the station, then two defects.
    ActHeader header;
    header.InspectionDate = "12.03.2008";
    header.SectionNo = "3";
    header.Station = cp("Луга");
    header.ChairmanName = cp("Иванов И.И.");
    header.Member1Name = cp("Петров П.П.");
    header.ForemanName = cp("Сидоров С.С.");
    DefectEntry entry;
    entry.Place = cp("Стр.12");
    entry.PhraseCode = 5;
    entry.Deadline = dayNumber(QDate(2008, 3, 20));
    entry.ResponsibleIndex = 1;
    entry.Station = header.Station;
    entry.SectionNo = "3";
    WordApp app;
    NoProgress progress;
    const ActDocumentResult result = WriteActDocument(
        app, header, {entry, entry}, PhraseTable::fromCaptionData(), path, false, progress);
    EXPECT_EQ(result.outcome, ActDocumentOutcome::Built) << result.message.toStdString();
    return std::move(app.document);
}

// "Вывести анализ акта" of one person.
std::unique_ptr<DocumentModel> analysisDocument(const QString&)
{
    WordApp app;
    NoProgress progress;
    SummaryRow row;
    row.PersonName = cp("ПД-3");
    row.EliminatedCount = 2;
    row.NotEliminatedCount = 1;
    EXPECT_TRUE(WriteAnalysisReport(app, {row}, QDate(2008, 3, 12), progress, false));
    return std::move(app.document);
}

} // namespace

// The ruled tables of the act and of the analysis ask Word for no cell margins (Word's own
// output of those forms looks so); our PDF still keeps every text off the lines on both sides,
// as Word's drawing does: the centred headings and the defect's text set to the left.
TEST(Renderer, TextsOfARuledTableKeepOffItsLines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const struct
    {
        const char* what;
        std::unique_ptr<DocumentModel> (*make)(const QString&);
        int table;
        int row;
    } cases[] = {
        {"act, header", actDocument, 2, 1},
        {"act, defect", actDocument, 2, 3},
        {"analysis, header", analysisDocument, 1, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto doc =
            c.make(dir.filePath(QStringLiteral("%1.doc").arg(QString::fromUtf8(c.what))));
        ASSERT_TRUE(doc);
        const Table& ruled = *doc->table(c.table);
        ASSERT_TRUE(ruled.borders);
        EXPECT_EQ(ruled.leftPadding, 0); // what the .docx asks, unchanged
        const QString pdf = dir.filePath(QStringLiteral("%1.pdf").arg(QString::fromUtf8(c.what)));
        QString error;
        ASSERT_TRUE(ExportPdf(*doc, pdf, error)) << error.toStdString();

        // The row's top and the next row's top, from the renderer's own places.
        double top = 0;
        double bottom = 0;
        for (const PagePlace& place : placesOf(*doc)) {
            if (place.block == doc->tableBlock(c.table) && place.row == c.row) {
                top = place.top;
            } else if (place.block == doc->tableBlock(c.table) && place.row == c.row + 1) {
                bottom = place.top;
            }
        }
        ASSERT_GT(bottom, top);

        const int dpi = 600;
        QImageReader::setAllocationLimit(512); // a page of A4 at 600 dpi
        const QImage page = rasterised(pdf, dpi);
        ASSERT_FALSE(page.isNull());
        const auto px = [dpi](double points) {
            return static_cast<int>(points * dpi / 72.0 + 0.5);
        };
        const auto dark = [&page](int x, int y) { return qGray(page.pixel(x, y)) < 128; };
        // Light pixels between a vertical line and the text beside it on one scan line; -1
        // where the scan line meets no text.
        const auto gap = [&](int line, int step, int limit, int y) {
            int x = line - 4 * step;
            for (int n = 0; n < 9 && !dark(x, y); ++n) {
                x += step; // onto the line
            }
            if (!dark(x, y)) {
                return -1;
            }
            while (x != limit && dark(x, y)) {
                x += step; // across it
            }
            int light = 0;
            for (; x != limit; x += step, ++light) {
                if (dark(x, y)) {
                    return light;
                }
            }
            return -1;
        };
        double edge = doc->margins.left;
        QStringList touching;
        for (int column = 1; column <= ruled.columnCount(); ++column) {
            const double width = ruled.columnWidths[static_cast<std::size_t>(column - 1)];
            const int left = px(edge);
            const int right = px(edge + width);
            const int middle = (left + right) / 2;
            int fewestLeft = -1;
            int fewestRight = -1;
            // The fewest over the row's height, the horizontal lines left out.
            for (int y = px(top + 1.5); y < px(bottom - 1.5); ++y) {
                for (auto [line, step, fewest] :
                     {std::tuple{left, 1, &fewestLeft}, std::tuple{right, -1, &fewestRight}}) {
                    const int found = gap(line, step, middle, y);
                    if (found >= 0 && (*fewest < 0 || found < *fewest)) {
                        *fewest = found;
                    }
                }
            }
            if (ruled.rows[static_cast<std::size_t>(c.row - 1)]
                    .cells[static_cast<std::size_t>(column - 1)]
                    .text.trimmed()
                    .isEmpty()) {
                edge += width;
                continue;
            }
            EXPECT_GE(fewestLeft, 0) << "no text in column " << column;
            // About a point (8 pixels at 600 dpi), the soft edges of the glyphs aside.
            if (fewestLeft < px(0.6) || fewestRight < px(0.6)) {
                touching << QStringLiteral("column %1: %2 | %3 px")
                                .arg(column)
                                .arg(fewestLeft)
                                .arg(fewestRight);
            }
            edge += width;
        }
        EXPECT_TRUE(touching.isEmpty()) << touching.join(QStringLiteral("; ")).toStdString();
    }
}
