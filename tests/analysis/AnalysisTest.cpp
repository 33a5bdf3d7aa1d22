/*
 * Checks the analysis of act files without its window: finding the files of a folder, summing
 * their defects per responsible person, and writing the sums into a Word report. The summary and
 * report tests pass entries or ready rows straight in, while the scan tests put files into a
 * temporary folder and read them back. The dates are fixed around 12 March 2008, so no result
 * depends on the day of the run.
 */
#include "common/text/Cp1251.h"
#include "editor/analysis/ActScan.h"
#include "editor/analysis/ResponsibleSummary.h"
#include "editor/storage/ActFile.h"
#include "editor/word/AnalysisReportBuilder.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dorvant;

namespace {

const DayNumber Today = dayNumber(QDate(2008, 3, 12));

// Indices 1, 2 and 3 stand for posts, and 1 takes the section number into the name, so entry(1,
// "5", ...) is ПД-5; 5 and 6 take the name typed in person. A zero in eliminated means the defect
// is still open.
DefectEntry entry(int responsible, const char* section, DayNumber deadline,
                  DayNumber eliminated = 0, const char* person = "")
{
    DefectEntry e;
    e.ResponsibleIndex = static_cast<quint8>(responsible);
    e.ResponsibleText = cp(person);
    e.SectionNo = QByteArray(section);
    e.Deadline = deadline;
    e.EliminationDate = eliminated;
    return e;
}

// notEliminated includes expired, so three defects with one eliminated and one past its deadline
// read 1, 2, 1.
struct Row
{
    const char* name;
    int eliminated, notEliminated, expired;
};

} // namespace

TEST(ResponsibleSummary, OneRowPerPersonInTheOrderOfFirstAppearance)
{
    const struct
    {
        const char* name;
        EntryList entries;
        std::vector<Row> rows;
    } cases[] = {
        {"ПД of section 5 and ПЧУ, twice each",
         {entry(1, "5", Today), entry(2, "5", Today), entry(1, "5", Today), entry(2, "5", Today)},
         {{"ПД-5", 0, 2, 0}, {"ПЧУ", 0, 2, 0}}},
        {"foremen of two sections are two persons",
         {entry(1, "3", Today), entry(1, "4", Today)},
         {{"ПД-3", 0, 1, 0}, {"ПД-4", 0, 1, 0}}},
        {"a typed name in two letter cases is two persons",
         {entry(5, "3", Today, 0, "Сидоров"), entry(5, "3", Today, 0, "сидоров")},
         {{"Сидоров", 0, 1, 0}, {"сидоров", 0, 1, 0}}},
        {"a post and the same name typed are one person, whichever comes first",
         {entry(5, "3", Today, 0, "ПЧУ"), entry(2, "5", Today), entry(2, "4", Today),
          entry(1, "3", Today), entry(6, "4", Today, 0, "ПД-3"), entry(5, "4", Today, 0, "ПЧУ")},
         {{"ПЧУ", 0, 4, 0}, {"ПД-3", 0, 2, 0}}},
        {"due today is not expired, due yesterday is; eliminated counts whatever its deadline",
         {entry(3, "3", Today), entry(3, "3", Today - 1), entry(3, "3", Today - 30, Today)},
         {{"ПЧЗ", 1, 2, 1}}},
    };
    for (const auto& c : cases) {
        const std::vector<SummaryRow> rows = ResponsibleSummary(c.entries, Today);
        // Stops before the loop below could index past the expected rows.
        ASSERT_EQ(rows.size(), c.rows.size()) << c.name;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(fromCp1251(rows[i].PersonName), QString::fromUtf8(c.rows[i].name)) << c.name;
            EXPECT_EQ(rows[i].EliminatedCount, c.rows[i].eliminated) << c.name;
            EXPECT_EQ(rows[i].NotEliminatedCount, c.rows[i].notEliminated) << c.name;
            EXPECT_EQ(rows[i].ExpiredCount, c.rows[i].expired) << c.name;
        }
    }
    // A long typed name is cut to 150 bytes.
    const EntryList longName{entry(5, "3", Today, 0, QByteArray(200, 'x').constData())};
    EXPECT_EQ(ResponsibleSummary(longName, Today)[0].PersonName.size(), 150);
}

TEST(ActScan, FilesOfOneFolderInCodePointOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // By code point the Latin a (U+0061) comes before Б (U+0411) and б (U+0431), and the dot
    // before Z; sorting by locale or without regard to case could give another order. notes.txt
    // must drop out by its extension.
    const char* names[] = {"ПД-3 б.cod",  "ПД-3 a.cod", "ПД-3 Б.cod",
                           ".hidden.cod", "Z.cod",      "notes.txt"};
    for (const char* name : names) {
        ASSERT_TRUE(writeAll(dir.filePath(QString::fromUtf8(name)), QByteArray("x")));
    }
    // The act in the subfolder must not be found, and a directory that merely ends in .cod must
    // not pass for a file.
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("Отработанные")));
    ASSERT_TRUE(writeAll(dir.filePath(QStringLiteral("Отработанные/ПД-1.cod")), "x"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.cod")));
    QStringList found;
    for (const QString& path : ActFilesOf(dir.path())) {
        found << QFileInfo(path).fileName();
    }
    EXPECT_EQ(found, (QStringList{QStringLiteral(".hidden.cod"), QStringLiteral("Z.cod"),
                                  QString::fromUtf8("ПД-3 a.cod"), QString::fromUtf8("ПД-3 Б.cod"),
                                  QString::fromUtf8("ПД-3 б.cod")}));
}

TEST(AnalysisReport, TitleTableAndRows)
{
    std::vector<SummaryRow> rows{{cp("ПД-5"), 1, 2, 1}, {cp("ПЧУ"), 0, 3, 0}};
    WordApp app;
    // Stands in for the word processor: open notes the path and reports success, so the test can
    // go on to look at the model left in app.document.
    struct Shown : DocumentOutput
    {
        bool open(const QString& path, QString&) override
        {
            opened << path;
            return true;
        }
        bool print(const DocumentModel&, QString&) override { return false; }
        QStringList opened;
    } output;
    app.output = &output;
    NoProgress progress;
    ASSERT_TRUE(WriteAnalysisReport(app, rows, QDate(2008, 3, 5), progress))
        << app.lastError.toStdString();
    EXPECT_EQ(output.opened.size(), 1);
    const DocumentModel& doc = *app.document;
    const auto* title = std::get_if<Paragraph>(&doc.blocks.front());
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(title->text(), QString::fromUtf8("Анализ актов на 05 марта 2008 года."));
    EXPECT_EQ(title->firstLineIndent, 40);
    ASSERT_EQ(doc.tableCount(), 1);
    const Table& t = *doc.table(1);
    EXPECT_EQ(t.columnWidths, (std::vector<double>{28, 120, 80, 80, 80, 80}));
    ASSERT_EQ(t.rowCount(), 3);
    EXPECT_TRUE(t.borders);
    EXPECT_EQ(t.leftPadding, 0);
    // Cells are addressed from 1, so row(1) is the heading, while the list it returns counts from
    // 0: [5] is the sixth column.
    const auto row = [&t](int r) {
        QStringList texts;
        for (int c = 1; c <= 6; ++c) {
            texts << t.cell(r, c)->text;
        }
        return texts;
    };
    EXPECT_EQ(row(1)[5], QStringLiteral("C истёкшими сроками"));
    EXPECT_EQ(row(1)[5].at(0), QLatin1Char('C')); // Latin, not Cyrillic
    EXPECT_EQ(row(2), (QStringList{"1", QString::fromUtf8("ПД-5"), "3", "1", "2", "1"}));
    EXPECT_EQ(row(3), (QStringList{"2", QString::fromUtf8("ПЧУ"), "3", "0", "3", "0"}));
    for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(t.rows[static_cast<std::size_t>(r - 1)].height, 25);
        EXPECT_TRUE(t.rows[static_cast<std::size_t>(r - 1)].centred);
    }
}

namespace {

// A failed assertion here leaves only this helper, not the test that called it. The section in the
// header is fixed at 3.
void storeAct(const QString& path, const char* date, std::vector<DefectEntry> entries)
{
    ActHeader header;
    header.InspectionDate = date;
    header.SectionNo = "3";
    QString error;
    ASSERT_TRUE(SaveActFile(path, header, entries, error)) << error.toStdString();
}

} // namespace

TEST(ActScan, MergesTheFolderAndClosesAWorkedOutActOnTheWay)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const DayNumber march1 = dayNumber(QDate(2008, 3, 1));
    // Read first and fully eliminated: closed, its entries do not count.
    storeAct(dir.filePath(QStringLiteral("a.cod")), "01.03.2008",
             {entry(1, "3", march1 + 5, march1 + 2)});
    // Eliminated without a deadline, three days after its own inspection: late, even though
    // the act read last was inspected later.
    storeAct(dir.filePath(QStringLiteral("b.cod")), "01.03.2008",
             {entry(1, "3", 0, march1 + 3), entry(1, "3", march1 + 5)});
    // Two bytes make no readable act, so this file must land in damaged and add nothing to the
    // list.
    ASSERT_TRUE(writeAll(dir.filePath(QStringLiteral("c.cod")), QByteArray("\x05\x00", 2)));
    storeAct(dir.filePath(QStringLiteral("d.cod")), "10.03.2008", {entry(1, "3", Today + 5)});

    EntryList list;
    std::vector<DayNumber> dates;
    QStringList closed;
    ScanHooks hooks;
    hooks.workedOut = [&](const QString& path, const ActHeader&) { closed << path; };
    const ScanResult scan = ScanActs(dir.path(), list, dates, Today, hooks);
    EXPECT_EQ(scan.acts.size(), 4);
    EXPECT_EQ(closed, QStringList{dir.filePath(QStringLiteral("a.cod"))});
    EXPECT_EQ(scan.workedOut, closed);
    ASSERT_EQ(scan.damaged.size(), 1u);
    EXPECT_EQ(scan.damaged[0].path, dir.filePath(QStringLiteral("c.cod")));
    // a's entry went with its act and c gave none, which leaves two from b and one from d; dates
    // runs parallel to list, with one inspection day per entry.
    EXPECT_EQ(list.size(), 3u);
    EXPECT_EQ(dates.size(), 3u);
    // The three split into one late and two not done; b's overdue entry is counted in notDone as
    // well.
    EXPECT_EQ(scan.counts.total, 3);
    EXPECT_EQ(scan.counts.late, 1);
    EXPECT_EQ(scan.counts.inTime, 0);
    EXPECT_EQ(scan.counts.overdue, 1); // b's second entry, due 06.03
    EXPECT_EQ(scan.counts.notDone, 2);
    // The same counts from the merged list again.
    const EntryCountsResult again = MergedCounts(list, dates, Today);
    // list and dates alone must be enough to reach the same verdicts, because late depends on each
    // entry's own inspection day.
    EXPECT_EQ(again.late, scan.counts.late);
    EXPECT_EQ(again.overdue, scan.counts.overdue);
}
