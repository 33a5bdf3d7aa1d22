// dorvant-cli mark, analyze and report as a user runs them.
#include "common/text/Cp1251.h"
#include "editor/storage/ActFile.h"
#include "tests/support/CliRunner.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dorvant;

namespace {

// The tests pass this same day to the CLI as "--today 12.03.2008", so results do not depend on
// when they run. It falls four days after the 08.03 deadline of the sample entries: a mark made on
// it counts as late, and an entry still open counts as overdue.
const DayNumber Today = dayNumber(QDate(2008, 3, 12));

// Three entries of an act inspected on 01.03.2008, due 08.03; the first `eliminated` done.
ActContent act(int eliminated = 0)
{
    ActContent a;
    a.header.InspectionDate = "01.03.2008";
    a.header.SectionNo = "3";
    a.header.Station = cp("Луга");
    for (int i = 0; i < 3; ++i) {
        DefectEntry e;
        e.Place = cp("Стр.1");
        e.PhraseCode = 5;
        e.Deadline = dayNumber(QDate(2008, 3, 8));
        // Entries 1 and 2 share one responsible index and entry 3 has another, which gives the
        // analyze test two groups of sizes 2 and 1.
        e.ResponsibleIndex = static_cast<quint8>(i == 2 ? 2 : 1);
        e.SectionNo = "3";
        // Zero stands for "not eliminated yet". The 05.03 date lies before the deadline, so
        // entries prepared as done count as done in time, unlike those marked with Today.
        e.EliminationDate = i < eliminated ? dayNumber(QDate(2008, 3, 5)) : 0;
        a.entries.push_back(e);
    }
    return a;
}

// Output that is not a JSON object yields an empty object here, so a missing "Outcome" reads as an
// empty string and fails the comparison instead of crashing.
QJsonObject json(const CliRun& run)
{
    return QJsonDocument::fromJson(run.out.toUtf8()).object();
}

// Done and NotDone are derived: counts(3, 0, 2, 1) gives Done 2 and NotDone 1. Overdue is passed
// in because it depends on deadlines and the current day, which the other numbers do not carry.
QJsonObject counts(int total, int inTime, int late, int overdue)
{
    return QJsonObject{{"Total", total},
                       {"DoneInTime", inTime},
                       {"DoneLate", late},
                       {"Done", inTime + late},
                       {"NotDone", total - inTime - late},
                       {"Overdue", overdue}};
}

} // namespace

// Each row runs the command on a fresh three-entry act and checks exit code, stderr, JSON and
// files together. A refusal does not undo numbers accepted before it: "1,5" marks entry 1, stops
// at 5, exits with 2 and still writes the act, leaving one entry late and two overdue.
TEST(MarkCli, MarksLikeTheDispatcherAndWritesTheAct)
{
    const struct
    {
        const char* text;
        const char* outcome;
        // Entry numbers as the user types them, counted from 1.
        QJsonArray marked;
        // Whether the output file must exist; in these rows that is exactly when at least one
        // entry was marked, even if the text was then refused.
        bool written;
        bool workedOut;
        QJsonObject counts;
        int exitCode;       // 2: the text was refused before its end
        const char* reason; // on stderr for a refusal
    } cases[] = {
        {"1,3", "Normal", {1, 3}, true, false, counts(3, 0, 2, 1), 0, ""},
        {"1-3", "Normal", {1, 2, 3}, true, true, counts(3, 0, 3, 0), 0, ""},
        {"1,5", "TooLarge", {1}, true, false, counts(3, 0, 1, 2), 2, "в акте 3 неисправности"},
        {"4", "TooLarge", {}, false, false, counts(3, 0, 0, 3), 2, "больше количества"},
        {"3,", "Aborted", {3}, true, false, counts(3, 0, 1, 2), 2, "«3,»"},
        {"0", "Aborted", {}, false, false, counts(3, 0, 0, 3), 2, "нулевой"},
        {"x", "Aborted", {}, false, false, counts(3, 0, 0, 3), 2, "Ничего не отмечено"},
        {"", "Ignored", {}, false, false, counts(3, 0, 0, 3), 2, "не указаны номера"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // A new folder for each row, so an output file left by an earlier row cannot satisfy or
        // break the existence check below.
        QTemporaryDir dir;
        const QString in = dir.filePath(QStringLiteral("in.cod"));
        const QString out = dir.filePath(QStringLiteral("out.cod"));
        QString error;
        ASSERT_TRUE(SaveActFile(in, act().header, act().entries, error));
        const QByteArray before = readAll(in);
        const CliRun run =
            cli({QStringLiteral("mark"), in, QString::fromLatin1(c.text), QStringLiteral("--today"),
                 QStringLiteral("12.03.2008"), QStringLiteral("-o"), out});
        // A failed ASSERT leaves the whole test function, so the remaining rows are not run after
        // a wrong exit code.
        ASSERT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        if (c.exitCode == 0) {
            EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
        } else {
            EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.reason))) << run.err.toStdString();
        }
        const QJsonObject result = json(run);
        EXPECT_EQ(result.value("Outcome").toString(), QString::fromLatin1(c.outcome));
        EXPECT_EQ(result.value("Marked").toArray(), c.marked);
        EXPECT_EQ(result.value("WorkedOut").toBool(), c.workedOut);
        EXPECT_EQ(result.value("Counts").toObject(), c.counts);
        EXPECT_EQ(readAll(in), before); // -o leaves the act itself alone
        EXPECT_EQ(QFile::exists(out), c.written);
        if (c.written) {
            // The expected act is rebuilt from the same sample with only the marked dates changed.
            // Comparing whole files byte for byte then also catches a change to the header or to
            // an unmarked entry.
            ActContent expected = act();
            for (const QJsonValue number : c.marked) {
                // Numbers start at 1 and the vector at 0, so number 3 dates entries[2].
                expected.entries[static_cast<std::size_t>(number.toInt() - 1)].EliminationDate =
                    Today;
            }
            EXPECT_EQ(readAll(out), WriteActBytes(expected.header, expected.entries));
        }
    }
}

// "--" ends the options of a command, so a text that begins with "-" reaches the numbers
// as the dispatcher's field would take it; without "--" it is an unknown option.
TEST(MarkCli, TextsBeginningWithMinusComeAfterTheEndOfOptions)
{
    const struct
    {
        QStringList args; // "IN" and "OUT" stand for the act and the output file
        int exitCode;
        const char* outcome; // nullptr: no JSON
        const char* err;
    } cases[] = {
        {{"mark", "IN", "--today", "12.03.2008", "-o", "OUT", "--", "-5"}, 2, "Aborted", "«-5»"},
        {{"mark", "IN", "-5", "--today", "12.03.2008", "-o", "OUT"}, 1, nullptr, "«--»"},
        {{"mark", "--", "IN", "--today"}, 2, "Aborted", "«--today»"},
        {{"mark", "--today", "12.03.2008", "-o", "OUT", "--", "IN", "2"}, 0, "Normal", ""},
        {{"mark", "IN", "--today", "12.03.2008", "-o", "OUT", "--", "--help"},
         2,
         "Aborted",
         "«--help»"},
        {{"mark", "IN", "1", "--", "2"}, 1, nullptr, "лишний параметр «2»"},
        {{"mark", "IN", "--", "--", "1"}, 1, nullptr, "лишний параметр «1»"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        const QString in = dir.filePath(QStringLiteral("in.cod"));
        const QString out = dir.filePath(QStringLiteral("out.cod"));
        QString error;
        ASSERT_TRUE(SaveActFile(in, act().header, act().entries, error));
        // The row stays unchanged so that the trace can print the short placeholders instead of
        // temporary paths.
        QStringList args = c.args;
        // The anchors limit the replacement to an argument that is exactly the placeholder;
        // replaceInStrings would otherwise also change matching parts of longer arguments.
        args.replaceInStrings(QRegularExpression(QStringLiteral("^IN$")), in);
        args.replaceInStrings(QRegularExpression(QStringLiteral("^OUT$")), out);
        SCOPED_TRACE(c.args.join(QLatin1Char(' ')).toStdString());
        const CliRun run = cli(args);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.err))) << run.err.toStdString();
        // A refused number text exits with 2 but still reports its outcome as JSON. A command line
        // that cannot be accepted exits with 1, prints nothing on stdout and creates no output
        // file.
        if (c.outcome) {
            EXPECT_EQ(json(run).value("Outcome").toString(), QString::fromLatin1(c.outcome));
        } else {
            EXPECT_TRUE(run.out.isEmpty());
            EXPECT_FALSE(QFile::exists(out));
        }
    }
}

// Without -o the command rewrites the act in place. Marking 1-2 when entry 1 is already done on
// 05.03 must keep that date and give 12.03 to entry 2 alone.
TEST(MarkCli, KeepsAnEarlierDateWritesBackAndRefusesADamagedAct)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("act.cod"));
    QString error;
    ASSERT_TRUE(SaveActFile(path, act(1).header, act(1).entries, error));
    const CliRun run = cli({QStringLiteral("mark"), path, QStringLiteral("1-2"),
                            QStringLiteral("--today"), QStringLiteral("12.03.2008")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    ActContent back;
    ASSERT_EQ(LoadActFile(path, back, error), ActLoadResult::Loaded);
    EXPECT_EQ(back.entries[0].EliminationDate, dayNumber(QDate(2008, 3, 5)));
    EXPECT_EQ(back.entries[1].EliminationDate, Today);

    // The length is given explicitly because the second byte is zero; without it the array would
    // end after the first byte.
    const QByteArray damaged("\x05\x00", 2);
    ASSERT_TRUE(writeAll(path, damaged));
    const CliRun refused = cli({QStringLiteral("mark"), path, QStringLiteral("1")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(path)) << refused.err.toStdString();
    // A failed load must leave the file as it was, even though this command normally writes back
    // to the same path.
    EXPECT_EQ(readAll(path), damaged);
}

TEST(AnalyzeCli, ReadsTheFolderAsTheEditorWouldAndChangesNothing)
{
    QTemporaryDir dir;
    QString error;
    // Read first and worked out: the editor would close it; here it only leaves the totals.
    ASSERT_TRUE(SaveActFile(dir.filePath(QStringLiteral("ПД-1 a.cod")), act(3).header,
                            act(3).entries, error));
    ASSERT_TRUE(SaveActFile(dir.filePath(QStringLiteral("ПД-2 b.cod")), act(1).header,
                            act(1).entries, error));
    ASSERT_TRUE(writeAll(dir.filePath(QStringLiteral("ПД-3 c.cod")), QByteArray("\x05\x00", 2)));
    // An act in this subfolder must stay out of the results: if it were read, its three open
    // entries would raise the totals.
    QDir(dir.path()).mkdir(QStringLiteral("Отработанные"));
    ASSERT_TRUE(SaveActFile(dir.filePath(QStringLiteral("Отработанные/ПД-0.cod")), act().header,
                            act().entries, error));
    // Names of the files directly in the folder, compared again after the run to show that none
    // was moved, added or removed.
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);

    const CliRun run = cli({QStringLiteral("analyze"), dir.path(), QStringLiteral("--today"),
                            QStringLiteral("12.03.2008")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    const QJsonObject result = json(run);
    // The damaged file is listed under "Damaged" only.
    EXPECT_EQ(result.value("Acts").toArray(),
              (QJsonArray{QStringLiteral("ПД-1 a.cod"), QStringLiteral("ПД-2 b.cod")}));
    EXPECT_EQ(result.value("WorkedOut").toArray(), QJsonArray{QStringLiteral("ПД-1 a.cod")});
    // Only the second act is counted: one entry done on 05.03 in time, and two open entries past
    // 08.03, hence overdue.
    EXPECT_EQ(result.value("Counts").toObject(), counts(3, 1, 0, 2));
    const QJsonArray responsible = result.value("Responsible").toArray();
    // Must hold before the elements are indexed below. The first group is entries 1 and 2 of the
    // second act, one done and one expired; the second group is entry 3.
    ASSERT_EQ(responsible.size(), 2);
    EXPECT_EQ(responsible[0].toObject(), (QJsonObject{{"Name", QStringLiteral("ПД-3")},
                                                      {"Total", 2},
                                                      {"Eliminated", 1},
                                                      {"NotEliminated", 1},
                                                      {"Expired", 1}}));
    EXPECT_EQ(responsible[1].toObject().value("Name").toString(), QStringLiteral("ПЧУ"));
    const QJsonArray damaged = result.value("Damaged").toArray();
    ASSERT_EQ(damaged.size(), 1);
    EXPECT_EQ(damaged[0].toObject().value("File").toString(), QStringLiteral("ПД-3 c.cod"));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before);
}

// The same folder is reported twice, first empty and then with one act. The empty run has to come
// first, because both write to the same output path and its check is that no file appears.
TEST(ReportCli, WritesTheDocumentOrSaysThereIsNothing)
{
    QTemporaryDir dir;
    QString error;
    const QString acts = dir.filePath(QStringLiteral("acts"));
    QDir().mkpath(acts);
    const QString out = dir.filePath(QStringLiteral("report.doc"));
    const CliRun empty = cli({QStringLiteral("report"), acts, QStringLiteral("-o"), out});
    EXPECT_EQ(empty.exitCode, 1);
    EXPECT_FALSE(QFile::exists(out));

    ASSERT_TRUE(
        SaveActFile(acts + QStringLiteral("/ПД-2 b.cod"), act(1).header, act(1).entries, error));
    const QString pdf = dir.filePath(QStringLiteral("report.pdf"));
    const CliRun run = cli(
        {QStringLiteral("report"), acts, QStringLiteral("-o"), out, QStringLiteral("--pdf"), pdf});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // "PK" is the signature of a ZIP container, so the document is a ZIP-based format despite its
    // .doc name. These two checks look at the file signatures, not at the contents.
    EXPECT_TRUE(readAll(out).startsWith("PK"));
    EXPECT_TRUE(readAll(pdf).startsWith("%PDF"));
}
