// dorvant-cli overdue, late and repeats as a user runs them.
#include "common/text/Cp1251.h"
#include "editor/storage/ActFile.h"
#include "tests/support/CliRunner.h"
#include "tests/support/DocxText.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dorvant;

namespace {

// An invalid QDate becomes 0, which stands for "no date": no deadline, or not yet eliminated, as
// when the last argument is left out. PhraseCode 0 goes with the wording in FreeText, so the lists
// show "Стр.1 - Мусор на пути".
DefectEntry defect(const char* station, const char* place, const QDate& deadline,
                   const QDate& eliminated = {})
{
    DefectEntry e;
    e.Place = cp(place);
    e.PhraseCode = 0;
    e.FreeText = cp("Мусор на пути");
    e.Station = cp(station);
    e.SectionNo = "3";
    e.ResponsibleIndex = 1;
    e.Deadline = deadline.isValid() ? dayNumber(deadline) : 0;
    e.EliminationDate = eliminated.isValid() ? dayNumber(eliminated) : 0;
    return e;
}

// Makes the folders on the way, so an act can be stored straight into a sub-folder. A failed
// ASSERT here leaves only this helper; the calling test runs on with the failure recorded.
void store(const QString& path, const EntryList& entries)
{
    ActHeader header;
    header.InspectionDate = "01.03.2008";
    header.SectionNo = "3";
    QString error;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    ASSERT_TRUE(SaveActFile(path, header, entries, error)) << error.toStdString();
}

// Output that is not a JSON object gives an empty object, so the comparisons in the tests fail on
// missing values instead of crashing.
QJsonObject json(const CliRun& run)
{
    return QJsonDocument::fromJson(run.out.toUtf8()).object();
}

// The expected entry row for a defect at "Стр.1". Days is a QJsonValue so that an entry without a
// deadline can expect null, which is not the same as 0.
QJsonObject row(int number, const char* deadline, QJsonValue days)
{
    return QJsonObject{{"Number", number},
                       {"DefectText", QStringLiteral("Стр.1 - Мусор на пути")},
                       {"Deadline", QString::fromUtf8(deadline)},
                       {"Responsible", QStringLiteral("ПД-3")},
                       {"Days", days}};
}

// Each test gets its own fixture and so a fresh tree: one act with four entries in the folder and
// one act with a single entry in the sub-folder. The expected counts below, 4 or 5, depend on
// which of the two acts a command reads.
class ListsCli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        acts = dir.filePath(QStringLiteral("acts"));
        const QDate d(2008, 3, 8);
        // Seen from 12.03.2008: the first entry is 4 days overdue, the second was eliminated 2
        // days late, the third is open without a deadline, and the fourth is open but not yet due.
        // Adding an entry here changes the numbers expected in several tests.
        store(acts + QStringLiteral("/ПД-3 01.03.2008.cod"),
              {defect("Луга", "Стр.1", d), defect("Луга", "Стр.1", d, QDate(2008, 3, 10)),
               defect("Тосно", "Стр.1", {}), defect("Тосно", "Стр.1", QDate(2008, 3, 20))});
        // Eliminated on the very day of its deadline, so it would not count as late even if read.
        // It has the same station and text as the first two entries above, which makes it a third
        // repeat.
        store(acts + QStringLiteral("/Отработанные/ПД-3 01.01.2008.cod"),
              {defect("Луга", "Стр.1", QDate(2008, 1, 8), QDate(2008, 1, 8))});
    }

    // Fixes today at 12.03.2008, so the day counts do not depend on when the tests run. The extra
    // arguments follow the folder and the date.
    CliRun run(const char* command, QStringList more = {})
    {
        return cli(QStringList{QString::fromLatin1(command), acts, QStringLiteral("--today"),
                               QStringLiteral("12.03.2008")} +
                   more);
    }

    QTemporaryDir dir;
    QString acts;
};

} // namespace

// A group row with the station comes before its entries and is not counted in Listed: four rows,
// two listed. Number runs on across the groups. An open entry without a deadline is listed as
// overdue with null days, while the one due on 20.03 is left out. Entries is 4, so the act in the
// sub-folder is not read.
TEST_F(ListsCli, OverdueAndLateAsJsonInTableOrder)
{
    const CliRun overdue = run("overdue");
    ASSERT_EQ(overdue.exitCode, 0) << overdue.err.toStdString();
    EXPECT_EQ(json(overdue),
              (QJsonObject{{"Entries", 4},
                           {"Listed", 2},
                           {"Rows", QJsonArray{QJsonObject{{"Group", QStringLiteral("Луга")}},
                                               row(1, "08.03.2008", 4),
                                               QJsonObject{{"Group", QStringLiteral("Тосно")}},
                                               row(2, "срок не указан", QJsonValue())}}}));

    const CliRun late = run("late");
    ASSERT_EQ(late.exitCode, 0) << late.err.toStdString();
    // Late counts from the deadline to the elimination, 08.03 to 10.03, so 2 days, and today plays
    // no part in it. The numbering starts again at 1.
    EXPECT_EQ(json(late),
              (QJsonObject{{"Entries", 4},
                           {"Listed", 1},
                           {"Rows", QJsonArray{QJsonObject{{"Group", QStringLiteral("Луга")}},
                                               row(1, "08.03.2008", 2)}}}));
}

// All five entries have the same text, yet they make two distinct defects because the station
// separates them: three rows for Луга, one of them from the sub-folder, and two for Тосно.
TEST_F(ListsCli, RepeatsReadTheWorkedOutActsToo)
{
    const CliRun repeats = run("repeats");
    ASSERT_EQ(repeats.exitCode, 0) << repeats.err.toStdString();
    const QJsonObject result = json(repeats);
    EXPECT_EQ(result.value("Distinct").toInt(), 2);
    const QJsonArray groups = result.value("Groups").toArray();
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].toObject().value("Station").toString(), QStringLiteral("Луга"));
    const QJsonArray luga = groups[0].toObject().value("Rows").toArray();
    ASSERT_EQ(luga.size(), 3);
    // The act of the folder comes before the one in its sub-folder.
    EXPECT_EQ(luga[2].toObject(),
              (QJsonObject{{"DefectText", QStringLiteral("Стр.1 - Мусор на пути")},
                           {"Deadline", QStringLiteral("08.01.2008")}}));
    EXPECT_EQ(groups[1].toObject().value("Rows").toArray().size(), 2);
}

// The documents hold the rows of the JSON; the folder is left as it was.
TEST_F(ListsCli, DocumentsAgreeWithTheJsonAndTheFolderStaysUntouched)
{
    const QByteArray before = readAll(acts + QStringLiteral("/ПД-3 01.03.2008.cod"));
    const QString doc = dir.filePath(QStringLiteral("overdue.doc"));
    const QString pdf = dir.filePath(QStringLiteral("overdue.pdf"));
    // One run writes both files. Of the PDF only the signature is checked; the rows are compared
    // through the document.
    const CliRun written =
        run("overdue", {QStringLiteral("-o"), doc, QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    EXPECT_TRUE(readAll(pdf).startsWith("%PDF"));
    const docx_text::Parsed parsed = docx_text::parse(docx_text::documentXml(doc));
    const QJsonArray rows = json(run("overdue")).value("Rows").toArray();
    // The table has one heading row more than the JSON has rows, and group rows take a table row
    // as well: four JSON rows make five here. The heading is why the loop reads row i + 1.
    ASSERT_EQ(parsed.rows.size(), static_cast<std::size_t>(rows.size()) + 1);
    for (int i = 0; i < rows.size(); ++i) {
        const QJsonObject r = rows[i].toObject();
        const QStringList& cells = parsed.rows[static_cast<std::size_t>(i) + 1];
        if (r.contains("Group")) {
            // The station of a group row stands in the column of the defect text. Such a row has
            // none of the other keys, so the checks below would not fit it.
            EXPECT_EQ(cells[1], r.value("Group").toString());
            continue;
        }
        EXPECT_EQ(cells[0], QString::number(r.value("Number").toInt()));
        EXPECT_EQ(cells[1], r.value("DefectText").toString());
        EXPECT_EQ(cells[2], r.value("Deadline").toString());
        // Null must be tested first, because toInt() turns it into 0 and the empty cell of an
        // entry without a deadline would be compared with "0".
        EXPECT_EQ(cells[4],
                  r.value("Days").isNull() ? QString() : QString::number(r.value("Days").toInt()));
    }

    const QString repeatsDoc = dir.filePath(QStringLiteral("repeats.doc"));
    ASSERT_EQ(run("repeats", {QStringLiteral("-o"), repeatsDoc}).exitCode, 0);
    // One table more than the two station groups.
    EXPECT_EQ(docx_text::parse(docx_text::documentXml(repeatsDoc)).tables.size(), 3u);

    // By now three commands have read the folder, two of them writing documents, and the act must
    // still have the same bytes and no new file beside it.
    EXPECT_EQ(readAll(acts + QStringLiteral("/ПД-3 01.03.2008.cod")), before);
    EXPECT_EQ(QDir(acts).entryList(QDir::Files),
              QStringList{QStringLiteral("ПД-3 01.03.2008.cod")});
}

TEST_F(ListsCli, MistakesAreToldWithExitCodeOne)
{
    const QString out = dir.filePath(QStringLiteral("x.doc"));
    // This folder exists but holds no acts, unlike "нет", which is never made. The two must lead
    // to different messages.
    const QString empty = dir.filePath(QStringLiteral("empty"));
    QDir().mkpath(empty);
    // The cases share one output path, which no case may create. A file left by one would make the
    // later ones fail too.
    const struct
    {
        const char* name;
        QStringList args;
        const char* says;
    } cases[] = {
        {"a missing folder",
         {QStringLiteral("late"), dir.filePath(QStringLiteral("нет"))},
         "не найдена"},
        {"--pdf without -o", {QStringLiteral("overdue"), acts, QStringLiteral("--pdf"), out}, "-o"},
        {"nothing to list", {QStringLiteral("late"), empty, QStringLiteral("-o"), out}, "нечего"},
        {"no entries to search",
         {QStringLiteral("repeats"), empty, QStringLiteral("-o"), out},
         "нет неисправностей"},
        {"a bad date",
         {QStringLiteral("overdue"), acts, QStringLiteral("--today"), QStringLiteral("31.02.2008")},
         ""},
    };
    for (const auto& c : cases) {
        const CliRun r = cli(c.args);
        EXPECT_EQ(r.exitCode, 1) << c.name;
        // Only a fragment of the message is compared, so the wording around it is free to change.
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << c.name << r.err.toStdString();
        EXPECT_FALSE(QFile::exists(out)) << c.name;
    }
}

// Friday 14.03.2008: Monday is one working day away, Wednesday three, Thursday four.
TEST(DueCli, ListsWhatComesDueWithinWorkingDaysOfTheCalendar)
{
    QTemporaryDir dir;
    const QString acts = dir.filePath(QStringLiteral("acts"));
    // The six deadlines seen from Friday: today, 1, 3 and 4 working days ahead, one already passed
    // on Thursday, and one for Monday that was eliminated on Friday. The last two never belong in
    // the list.
    store(acts + QStringLiteral("/ПД-3 01.03.2008.cod"),
          {defect("Луга", "Стр.1", QDate(2008, 3, 14)), defect("Луга", "Стр.1", QDate(2008, 3, 17)),
           defect("Луга", "Стр.1", QDate(2008, 3, 19)), defect("Луга", "Стр.1", QDate(2008, 3, 20)),
           defect("Луга", "Стр.1", QDate(2008, 3, 13)),
           defect("Луга", "Стр.1", QDate(2008, 3, 17), QDate(2008, 3, 14))});
    const QString calendar = dir.filePath(QStringLiteral("Праздники.txt"));
    // A line starting with # is skipped, and a bare date makes that day a day off.
    ASSERT_TRUE(writeAll(calendar, "# Monday off\n17.03.2008\n"));
    // By default the list reaches three working days ahead, so 20.03 with four is left out. With
    // Monday off, the deadline on Monday has no working day before it and gives 0, Wednesday gives
    // 2 (Tuesday, Wednesday), and Thursday gives 3 and so comes into the list.
    const struct
    {
        const char* name;
        QStringList more;
        QList<int> daysLeft; // of the listed rows, in order
    } cases[] = {
        {"three working days", {}, {0, 1, 3}},
        {"today only", {QStringLiteral("--days"), QStringLiteral("0")}, {0}},
        {"Monday a day off", {QStringLiteral("--calendar"), calendar}, {0, 0, 2, 3}},
    };
    for (const auto& c : cases) {
        const CliRun r = cli(QStringList{QStringLiteral("due"), acts, QStringLiteral("--today"),
                                         QStringLiteral("14.03.2008")} +
                             c.more);
        ASSERT_EQ(r.exitCode, 0) << c.name << r.err.toStdString();
        const QJsonObject result = json(r);
        // Entries counts every entry read, including the passed and the eliminated one; Listed
        // counts just those within the days asked for.
        EXPECT_EQ(result.value("Entries").toInt(), 6) << c.name;
        EXPECT_EQ(result.value("Listed").toInt(), c.daysLeft.size()) << c.name;
        QList<int> left;
        for (const QJsonValue& row : result.value("Rows").toArray()) {
            // Rows also holds rows that are not entries, and these have no DaysLeft. Without the
            // test they would add zeros to the list.
            if (row.toObject().contains("DaysLeft")) {
                left << row.toObject().value("DaysLeft").toInt();
            }
        }
        EXPECT_EQ(left, c.daysLeft) << c.name;
    }
    // Replaces the calendar of the cases above, so it has to come after the loop. The first line
    // has the form accepted there; the message must point to the second, and the command must fail
    // instead of passing over it.
    ASSERT_TRUE(writeAll(calendar, "17.03.2008\n+18.03.2008\n"));
    const CliRun bad = cli({QStringLiteral("due"), acts, QStringLiteral("--calendar"), calendar});
    EXPECT_EQ(bad.exitCode, 1);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("строка 2"))) << bad.err.toStdString();
}

TEST_F(ListsCli, RegisterWritesEveryEntryOfTheTree)
{
    const QString book = dir.filePath(QStringLiteral("Реестр.xlsx"));
    // Its working files go beside the book, never to the temporary folder.
    const QByteArray tmp = qgetenv("TMPDIR");
    // The folder does not exist, so a working file meant for TMPDIR could not be created.
    qputenv("TMPDIR", dir.filePath(QStringLiteral("no such folder")).toUtf8());
    const CliRun r = run("register", {QStringLiteral("-o"), book});
    // Put back before the first ASSERT, which would leave the test at once and let the changed
    // value reach later tests in this process.
    qputenv("TMPDIR", tmp);
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // Four entries from the act of the folder and one from the sub-folder.
    EXPECT_TRUE(r.out.contains(QStringLiteral("(5 неисправностей)"))) << r.out.toStdString();
    // A working file with a leading dot is hidden, so the listing has to ask for hidden files. The
    // finished "Реестр.xlsx" has no dot before its name and does not match the filter.
    EXPECT_TRUE(QDir(dir.path())
                    .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                    .filter(QStringLiteral(".Реестр"))
                    .isEmpty());
    const QByteArray sheet = docx_text::zipEntry(book, "xl/worksheets/sheet1.xml");
    EXPECT_EQ(sheet.count("<row "), 6); // the header and five entries
    // Printed across, one page wide (as many pages down as it takes), the header row on
    // every page.
    EXPECT_TRUE(sheet.contains("<pageSetUpPr fitToPage=\"1\"/>")) << sheet.left(600).data();
    EXPECT_TRUE(sheet.contains("orientation=\"landscape\"")) << sheet.right(600).data();
    EXPECT_TRUE(sheet.contains("fitToHeight=\"0\"")) << sheet.right(600).data();
    const QByteArray workbook = docx_text::zipEntry(book, "xl/workbook.xml");
    // Print_Titles with $1:$1 repeats the first row on each printed page; localSheetId 0 ties it
    // to the first sheet.
    EXPECT_TRUE(workbook.contains(u("<definedName name=\"_xlnm.Print_Titles\" localSheetId=\"0\">"
                                    "'Реестр'!$1:$1</definedName>")
                                      .toUtf8()))
        << workbook.data();
    // The act in the sub-folder is named by its path relative to the folder given, with a forward
    // slash.
    EXPECT_TRUE(sheet.contains(u("Отработанные/ПД-3 01.01.2008.cod").toUtf8()));
    EXPECT_EQ(QDir(acts).entryList(QDir::Files),
              QStringList{QStringLiteral("ПД-3 01.03.2008.cod")});
    // Without -o there is no file to write the register to, and the command must fail.
    const CliRun missing = cli({QStringLiteral("register"), acts});
    EXPECT_EQ(missing.exitCode, 1);
}
