// The register of all defects, read back from the .xlsx as a spreadsheet program reads it.
#include "common/text/Cp1251.h"
#include "editor/analysis/DefectRegister.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/storage/ActFile.h"
#include "editor/word/RegisterWorkbook.h"
#include "tests/support/DocxText.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QTemporaryDir>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

using namespace dorvant;

namespace {

// Saves small acts into a temporary folder, builds a register and its summary from them, writes
// both as a workbook and then checks the XML parts inside that book. The entry and store helpers
// prepare the acts, while sheetRows and styleFormats parse the sheets and the style table. A cell
// carries only a style index, so a date check needs both parsers: the index from sheetRows is
// looked up in the list from styleFormats. The day that counts as today is passed in, so the
// expected states and day counts do not depend on the clock. A second case covers a failed write.
struct Cell
{
    QString value; // the text, or the number as written
    // Index into the list that styleFormats returns; a cell without the attribute gets 0.
    int style = 0;
    // True when the cell has no type attribute, which in a sheet means a plain number.
    bool number = false;
};
using Row = std::vector<Cell>;

// The rows of one sheet; a missing cell stays empty.
std::vector<Row> sheetRows(const QByteArray& xml, QStringList& extras)
{
    std::vector<Row> rows;
    QXmlStreamReader x(xml);
    Cell cell;
    int column = 0;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement()) {
            // The cell is stored at its end tag, once its value has been read. Growing the row to
            // column + 1 fills skipped columns with default cells, and the max keeps cells already
            // stored from being cut off.
            if (x.isEndElement() && x.name() == u"c") {
                Row& row = rows.back();
                row.resize(std::max<std::size_t>(row.size(), column + 1));
                row[static_cast<std::size_t>(column)] = cell;
            }
            continue;
        }
        const auto name = x.name();
        const auto a = x.attributes();
        if (name == u"row") {
            rows.emplace_back();
        } else if (name == u"c") {
            // Resetting here keeps the value of the previous cell out of a cell that has no value
            // of its own.
            cell = {};
            const QString ref = a.value(QStringLiteral("r")).toString();
            // Only the first letter of the reference is used, so "L2" gives column 11. This holds
            // for columns A to Z; "AA1" would land in column 0.
            column = ref.at(0).unicode() - 'A';
            cell.style = a.value(QStringLiteral("s")).toInt();
            cell.number = a.value(QStringLiteral("t")).isEmpty();
        } else if (name == u"v" || name == u"t") {
            // Text is taken from the cell itself. An index into a shared string table would come
            // back as its digits, not as the text.
            cell.value = x.readElementText();
        } else if (name == u"pane") {
            extras << QStringLiteral("pane %1 %2")
                          .arg(a.value(QStringLiteral("ySplit")), a.value(QStringLiteral("state")));
        } else if (name == u"autoFilter") {
            extras << QStringLiteral("filter ") + a.value(QStringLiteral("ref")).toString();
        }
    }
    return rows;
}

// The number format of each cell style, by style index.
QStringList styleFormats(const QByteArray& xml)
{
    QHash<int, QString> codes;
    QStringList formats;
    QXmlStreamReader x(xml);
    // The style part also keeps xf elements in cellStyleXfs. Counting those would shift the list,
    // because a cell's style index refers to cellXfs alone.
    bool inCellXfs = false;
    while (!x.atEnd()) {
        x.readNext();
        if (x.isEndElement() && x.name() == u"cellXfs") {
            inCellXfs = false;
        }
        if (!x.isStartElement()) {
            continue;
        }
        const auto a = x.attributes();
        if (x.name() == u"numFmt") {
            codes[a.value(QStringLiteral("numFmtId")).toInt()] =
                a.value(QStringLiteral("formatCode")).toString();
        } else if (x.name() == u"cellXfs") {
            inCellXfs = true;
        } else if (x.name() == u"xf" && inCellXfs) {
            // A format id without a numFmt element adds an empty string rather than nothing, so
            // positions still match the style indexes. The codes are known by now because numFmts
            // precedes cellXfs in the part.
            formats << codes.value(a.value(QStringLiteral("numFmtId")).toInt());
        }
    }
    return formats;
}

// An elimination day of 0 stands for a defect not yet eliminated. Phrase code 0 goes with the free
// text, which the register is expected to show after the place, as in "Стр.1 - Мусор на пути".
DefectEntry entry(const char* place, DayNumber deadline, DayNumber eliminated, int responsible)
{
    DefectEntry e;
    e.Place = cp(place);
    e.PhraseCode = 0;
    e.FreeText = cp("Мусор на пути");
    e.Station = cp("Луга");
    e.SectionNo = "3";
    e.ResponsibleIndex = static_cast<quint8>(responsible);
    e.Deadline = deadline;
    e.EliminationDate = eliminated;
    return e;
}

// Creates the parent folder first, so an act can go straight into a subfolder. The assertions
// leave only this helper: the calling test runs on after a failure here.
void store(const QString& path, const char* date, const EntryList& entries)
{
    ActHeader header;
    header.InspectionDate = date;
    header.SectionNo = "3";
    header.ForemanName = cp("Сидоров С.С.");
    QString error;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    ASSERT_TRUE(SaveActFile(path, header, entries, error)) << error.toStdString();
}

} // namespace

TEST(DefectRegister, EveryEntryInTreeOrderWithDateCellsAndASummary)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const DayNumber today = dayNumber(QDate(2008, 3, 12));
    const DayNumber d8 = dayNumber(QDate(2008, 3, 8));
    // With today at 12 March and the deadline at 8 March, the first entry was eliminated on 10
    // March, 2 days late, and the second is still open, 4 days overdue. The third is due on 17
    // March, so it is open but not overdue.
    store(
        dir.filePath(QStringLiteral("ПД-3 01.03.2008.cod")), "01.03.2008",
        {entry("Стр.1", d8, d8 + 2, 1), entry("Стр.2", d8, 0, 2), entry("Стр.3", today + 5, 0, 1)});
    // Eliminated one day before its deadline, so in time. The act is older than the other one, yet
    // its row is expected last, which shows that rows follow the folder tree and not the date.
    store(dir.filePath(QStringLiteral("Отработанные/ПД-3 01.01.2008.cod")), "01.01.2008",
          {entry("Стр.4", d8 - 60, d8 - 61, 1)});

    // The folder as a user types it on the command line: relative to the working folder.
    const DefectRegister reg = BuildDefectRegister(QDir::current().relativeFilePath(dir.path()),
                                                   PhraseTable::fromCaptionData(), today);
    const QString book = dir.filePath(QStringLiteral("Реестр.xlsx"));
    QString error;
    ASSERT_TRUE(WriteRegisterWorkbook(reg, ResponsibleSummary(reg.entries, today), book, error))
        << error.toStdString();

    const QByteArray workbook = docx_text::zipEntry(book, "xl/workbook.xml");
    EXPECT_TRUE(workbook.contains("name=\"Реестр\"")) << workbook.toStdString();
    EXPECT_TRUE(workbook.contains("name=\"Итоги\""));

    QStringList extras;
    const std::vector<Row> rows =
        sheetRows(docx_text::zipEntry(book, "xl/worksheets/sheet1.xml"), extras);
    // The filter spans 14 columns, A to N, and 5 rows: the header and four entries.
    EXPECT_EQ(extras, (QStringList{"pane 1 frozen", "filter A1:N5"}));
    ASSERT_EQ(rows.size(), 5u);
    QStringList header;
    for (const Cell& c : rows[0]) {
        header << c.value;
    }
    EXPECT_EQ(header, (QStringList{u("Файл акта"), u("Дата проверки"), u("Околоток"),
                                   u("Станция/перегон"), u("ФИО ПД"), u("№ в акте"), u("Место"),
                                   u("Неисправность"), u("Срок устранения"), u("Ответственный"),
                                   u("Дата устранения"), u("Состояние"), u("Просрочено, дни"), u("Фото")}));
    const struct
    {
        const char* file;
        const char* place;
        const char* status;
        const char* days;
    } expected[] = {
        {"ПД-3 01.03.2008.cod", "Стр.1", "не в срок", "2"},
        {"ПД-3 01.03.2008.cod", "Стр.2", "просрочено", "4"},
        {"ПД-3 01.03.2008.cod", "Стр.3", "не выполнено", ""},
        {"Отработанные/ПД-3 01.01.2008.cod", "Стр.4", "в срок", ""},
    };
    const QStringList formats = styleFormats(docx_text::zipEntry(book, "xl/styles.xml"));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const Row& row = rows[i + 1];
        // Empty trailing cells are not written: a row ends at the state (12 cells) or, if overdue,
        // at the day count (13). Stopping on a mismatch also protects the access to row[12] below.
        ASSERT_EQ(row.size(), expected[i].days[0] ? 13u : 12u) << i;
        EXPECT_EQ(row[0].value, u(expected[i].file)) << i;
        EXPECT_EQ(row[6].value, u(expected[i].place)) << i;
        EXPECT_EQ(row[7].value, u(expected[i].place) + u(" - Мусор на пути")) << i;
        EXPECT_EQ(row[11].value, u(expected[i].status)) << i;
        if (expected[i].days[0]) {
            EXPECT_TRUE(row[12].number);
            EXPECT_EQ(row[12].value, QString::fromLatin1(expected[i].days)) << i;
        }
        EXPECT_TRUE(row[5].number);
        // Dates are serial numbers shown through a date format.
        EXPECT_TRUE(row[8].number) << i;
        EXPECT_EQ(formats.value(row[8].style), QStringLiteral("dd.mm.yyyy")) << i;
        EXPECT_EQ(formats.value(row[1].style), QStringLiteral("dd.mm.yyyy")) << i;
    }
    EXPECT_EQ(rows[1][1].value, QString::number(dayNumber(QDate(2008, 3, 1))));
    EXPECT_EQ(rows[1][8].value, QString::number(d8));
    EXPECT_EQ(rows[1][10].value, QString::number(d8 + 2));
    // Responsible index 1 is shown with the section number of the act, index 2 as "ПЧУ".
    EXPECT_EQ(rows[1][9].value, u("ПД-3"));
    EXPECT_EQ(rows[2][9].value, u("ПЧУ"));

    QStringList summaryExtras;
    const std::vector<Row> summary =
        sheetRows(docx_text::zipEntry(book, "xl/worksheets/sheet2.xml"), summaryExtras);
    ASSERT_EQ(summary.size(), 3u);
    EXPECT_EQ(summary[1][0].value, u("ПД-3"));
    // The first, third and fourth entries belong to ПД-3, which makes 3; the first and fourth of
    // them are eliminated, late or not, which makes 2.
    EXPECT_EQ(summary[1][1].value, "3"); // total
    EXPECT_EQ(summary[1][2].value, "2"); // eliminated
    EXPECT_EQ(summary[2][0].value, u("ПЧУ"));
    EXPECT_EQ(summary[2][4].value, "1"); // expired
}

// A target that cannot be written is reported.
TEST(DefectRegister, AnUnwritableTargetIsReported)
{
    QTemporaryDir dir;
    // A regular file stands where the book's folder would have to be, so the write fails whatever
    // rights the test runs with.
    ASSERT_TRUE(writeAll(dir.filePath(QStringLiteral("файл")), "not a folder"));
    const QString book = dir.filePath(QStringLiteral("файл/Реестр.xlsx"));
    DefectRegister reg;
    QString error;
    EXPECT_FALSE(WriteRegisterWorkbook(reg, {}, book, error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(book));
}
