/*
 * Runs dorvant-cli as a separate command and judges it by its exit code, its two output streams
 * and the files it leaves. The tests share one fixture, which saves a three-entry act in a fresh
 * temporary folder before each test, and they build their expectations on the dates and texts of
 * that act. Conversion, display, failures, help, names beginning with a minus and output that
 * cannot be written are covered in turn. Within a table of runs the order can matter, since some
 * commands read files that earlier rows made.
 */
#include "common/text/Cp1251.h"
#include "editor/storage/ActFile.h"
#include "tests/support/CliRunner.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dorvant;

namespace {

// An act as the editor saves it: catalogue, head and free-text entries, a named
// responsible, one entry eliminated.
ActContent sampleAct()
{
    ActContent act;
    act.header.InspectionDate = QByteArray("12.03.2008");
    act.header.SectionNo = QByteArray("3");
    act.header.Station = cp("Луговая");
    act.header.ForemanName = cp("Иванов И.И.");
    act.header.ChairmanName = cp("Петров П.П.");
    act.header.ChairmanPost = cp("ПЧ");
    // Longer than the 250 bytes an act file keeps of a header text, so the stored act holds a cut
    // name and the round trip starts from that.
    act.header.Member1Name = QByteArray(260, 'm');
    // One object is changed and pushed three times, so a field not set again carries over: the
    // second entry keeps the place, deadline and responsible of the first, and all three share the
    // station and section.
    DefectEntry entry;
    entry.Place = cp("Стр.12");
    entry.PhraseCode = 1;
    entry.Deadline = dayNumber(QDate(2008, 3, 15));
    entry.ResponsibleIndex = 1;
    entry.Station = cp("Луговая");
    entry.SectionNo = QByteArray("3");
    act.entries.push_back(entry);
    entry.PhraseCode = 87;
    entry.FreeText = cp("6 мм.");
    // One day before the deadline of the 15th, which makes this entry done in time whatever day is
    // given as today.
    entry.EliminationDate = dayNumber(QDate(2008, 3, 14));
    act.entries.push_back(entry);
    entry.Place = QByteArray();
    entry.PhraseCode = 0;
    entry.FreeText = cp("Убрать мусор с междупутья.");
    // Due on the day of the inspection itself, which the show command words as "немедленно"
    // instead of a date.
    entry.Deadline = dayNumber(QDate(2008, 3, 12));
    // With this index the responsible is named by ResponsibleText, which is then what the label
    // shows.
    entry.ResponsibleIndex = 9;
    entry.ResponsibleText = cp("Сидоров С.С.");
    // Has to be cleared, or the third entry would inherit the elimination date of the second.
    entry.EliminationDate = 0;
    act.entries.push_back(entry);
    return act;
}

class Cli : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const ActContent act = sampleAct();
        QString error;
        ASSERT_TRUE(SaveActFile(path("act.cod"), act.header, act.entries, error));
    }
    QString path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }

    QTemporaryDir m_dir;
};

} // namespace

TEST_F(Cli, RoundTripThroughJsonIsByteIdentical)
{
    // The kind of conversion follows from the file names: .cod to .json first, then back.
    CliRun run = cli({QStringLiteral("convert"), path("act.cod"), path("act.json")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    run = cli({QStringLiteral("convert"), path("act.json"), path("back.cod")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // Compared as spaced hex, so that a failure shows which bytes differ.
    EXPECT_EQ(readAll(path("back.cod")).toHex(' '), readAll(path("act.cod")).toHex(' '));

    // The JSON is looked at as well, because equal bytes after the way back would not show whether
    // the text in between is readable.
    const QJsonObject json = QJsonDocument::fromJson(readAll(path("act.json"))).object();
    EXPECT_EQ(
        json.value(QStringLiteral("header")).toObject().value(QStringLiteral("Station")).toString(),
        QStringLiteral("Луговая"));
    EXPECT_EQ(json.value(QStringLiteral("entries")).toArray().size(), 3);
}

TEST_F(Cli, ShowsTheActWithStatusForTheGivenToday)
{
    // The first entry is due on the 15th: still NotDone on that day and Overdue on the 16th, so
    // the deadline day itself counts as in time. The third, due on the 12th, follows the same
    // rule.
    const struct
    {
        const char* today;
        const char* statuses[3];
    } rows[] = {
        {"15.03.2008", {"NotDone", "DoneInTime", "Overdue"}},
        {"16.03.2008", {"Overdue", "DoneInTime", "Overdue"}},
        {"12.03.2008", {"NotDone", "DoneInTime", "NotDone"}},
    };
    for (const auto& row : rows) {
        const CliRun run = cli({QStringLiteral("show"), path("act.cod"), QStringLiteral("--json"),
                                QStringLiteral("--today"), QString::fromUtf8(row.today)});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QJsonArray entries = QJsonDocument::fromJson(run.out.toUtf8())
                                       .object()
                                       .value(QStringLiteral("entries"))
                                       .toArray();
        ASSERT_EQ(entries.size(), 3);
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(entries[i].toObject().value(QStringLiteral("Status")).toString(),
                      QString::fromUtf8(row.statuses[i]))
                << row.today << " entry " << i + 1;
        }
    }

    // Run without a given today, so just the fields that do not depend on the day are read from
    // this output.
    const CliRun json = cli({QStringLiteral("show"), path("act.cod"), QStringLiteral("--json")});
    const QJsonObject third = QJsonDocument::fromJson(json.out.toUtf8())
                                  .object()
                                  .value(QStringLiteral("entries"))
                                  .toArray()[2]
                                  .toObject();
    // The entry has no place, and the separator that normally follows a place still stands at the
    // front.
    EXPECT_EQ(third.value(QStringLiteral("DefectText")).toString(),
              QStringLiteral(" - Убрать мусор с междупутья."));
    EXPECT_EQ(third.value(QStringLiteral("DeadlineText")).toString(), QStringLiteral("немедленно"));
    EXPECT_EQ(third.value(QStringLiteral("ResponsibleLabel")).toString(),
              QStringLiteral("Сидоров С.С."));

    const CliRun text = cli({QStringLiteral("show"), path("act.cod"), QStringLiteral("--today"),
                             QStringLiteral("16.03.2008")});
    ASSERT_EQ(text.exitCode, 0) << text.err.toStdString();
    EXPECT_TRUE(text.out.contains(QStringLiteral("1. Стр.12 - Заменить крестовину по износу.")))
        << text.out.toStdString();
    // Code 87 is a phrase completed by the free text, here "6 мм.", whereas code 1 above stands
    // alone.
    EXPECT_TRUE(
        text.out.contains(QStringLiteral("2. Стр.12 - Уровень в крестовине по боковому - 6 мм.")));
    // On the 16th the first and third entries are past their deadlines and the second was done in
    // time, hence 2 and 1.
    EXPECT_TRUE(text.out.contains(QStringLiteral("С истёкшим сроком: 2")));
    EXPECT_TRUE(text.out.contains(QStringLiteral("Выполненных в срок: 1")));
}

TEST_F(Cli, PrintsThePhrases)
{
    const CliRun run = cli({QStringLiteral("phrases")});
    ASSERT_EQ(run.exitCode, 0);
    const QStringList lines = run.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One line for each code from 1 to 121, so the line at index 92 belongs to code 93.
    ASSERT_EQ(lines.size(), 121);
    EXPECT_EQ(lines.first(), QStringLiteral("1\tЗаменить крестовину по износу."));
    // The phrase ends in a space because a value follows it in an act; the output must not trim
    // it.
    EXPECT_EQ(lines[92], QStringLiteral("93\tУровень "));
    EXPECT_EQ(lines.last(), QStringLiteral("121\tРазогнать шпалы по эпюре."));
}

// Every failure ends with exit code 1 and a message on stderr naming what is wrong;
// nothing is written.
TEST_F(Cli, FailuresNameTheFileAndExitWithOne)
{
    const QByteArray good = readAll(path("act.cod"));
    // Three bytes off the end leave the count at 3 but break the last entry, so the message must
    // point to entry 3 of 3.
    ASSERT_TRUE(writeAll(path("cut.cod"), good.left(good.size() - 3)));
    // An act written without entries is its header followed by a four-byte entry count, so taking
    // off 4 gives the offset of that count.
    const qsizetype headerSize = WriteActBytes(sampleAct().header, {}).size() - 4;
    // Overwrites the count alone. Read with the low byte first, FFFFFF7F is 2147483647, far more
    // entries than the bytes after it can hold.
    ASSERT_TRUE(writeAll(path("huge.cod"), good.left(headerSize) + QByteArray::fromHex("FFFFFF7F") +
                                               good.mid(headerSize + 4)));
    // The first file breaks off in the middle and is no JSON at all; the second parses, but its
    // header lacks a field that must be there.
    ASSERT_TRUE(writeAll(path("bad.json"), QByteArray("{\"header\": ")));
    ASSERT_TRUE(writeAll(path("wrong.json"), QByteArray("{\"header\": {}, \"entries\": []}")));

    // A row gives the arguments, the parts that must appear in the message and, where the command
    // was to write a file, the name that must not exist afterwards.
    const struct
    {
        QStringList args;
        const char* errorParts[2];
        const char* mustNotExist;
    } rows[] = {
        {{"show", path("cut.cod")}, {"cut.cod» повреждён", "запись 3 из 3"}, nullptr},
        {{"show", path("huge.cod"), "--json"}, {"huge.cod» повреждён", "число записей"}, nullptr},
        {{"convert", path("cut.cod"), path("out.json")}, {"cut.cod» повреждён", ""}, "out.json"},
        {{"show", path("none.cod")}, {"none.cod", "Не удалось открыть"}, nullptr},
        {{"convert", path("bad.json"), path("out.cod")},
         {"bad.json", "не является JSON"},
         "out.cod"},
        {{"convert", path("wrong.json"), path("out.cod")},
         {"wrong.json", "header.InspectionDate"},
         "out.cod"},
        {{"convert", path("act.cod"), path("out.txt")}, {"out.txt", ".json"}, "out.txt"},
        {{"show", path("act.cod"), "--today", "31.02.2008"},
         {"31.02.2008", "неправильная дата"},
         nullptr},
        {{"show"}, {"не указан файл", ""}, nullptr},
        {{"frobnicate"}, {"frobnicate", ""}, nullptr},
        {{}, {"Использование", ""}, nullptr},
    };
    for (const auto& row : rows) {
        const CliRun run = cli(row.args);
        const std::string what = row.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(run.exitCode, 1) << what;
        // The message belongs on stderr alone, so a script that reads stdout gets nothing from a
        // failed run.
        EXPECT_TRUE(run.out.isEmpty()) << what;
        for (const char* part : row.errorParts) {
            EXPECT_TRUE(run.err.contains(QString::fromUtf8(part)))
                << what << ": " << run.err.toStdString();
        }
        if (row.mustNotExist) {
            EXPECT_FALSE(QFile::exists(path(row.mustNotExist))) << what;
        }
    }
}

// The system's reason comes in Russian whatever the locale (Qt's words where it has them).
TEST_F(Cli, SystemReasonsAreRussian)
{
    // Two different failures to open: a file that does not exist, and a folder given in place of a
    // file.
    for (const QString& file : {path("none.cod"), m_dir.path()}) {
        const CliRun run = cli({QStringLiteral("show"), file});
        EXPECT_EQ(run.exitCode, 1);
        // Takes what follows the quoted file name, because the path itself has Latin letters and
        // would fail the check below.
        const QString reason = run.err.section(QStringLiteral("»: "), 1).trimmed();
        EXPECT_FALSE(reason.isEmpty()) << run.err.toStdString();
        EXPECT_FALSE(reason.contains(QRegularExpression(QStringLiteral("[A-Za-z]"))))
            << run.err.toStdString();
    }
}

TEST_F(Cli, EveryCommandHasHelp)
{
    for (const char* command : {"phrases", "show", "convert"}) {
        const CliRun run = cli({QString::fromUtf8(command), QStringLiteral("--help")});
        EXPECT_EQ(run.exitCode, 0) << command;
        EXPECT_TRUE(run.out.contains(QStringLiteral("dorvant-cli ") + QLatin1String(command)))
            << command;
    }
    const CliRun top = cli({QStringLiteral("--help")});
    EXPECT_EQ(top.exitCode, 0);
    // The general help must name the commands whose own help was checked above.
    for (const char* command : {"phrases", "show", "convert"}) {
        EXPECT_TRUE(top.out.contains(QLatin1String(command))) << command;
    }
}

// "--" ends the options of every command, so files whose names begin with "-" can be given.
TEST_F(Cli, EveryCommandTakesNamesBeginningWithMinusAfterTheEndOfOptions)
{
    ASSERT_TRUE(QFile::copy(path("act.cod"), path("-act.cod")));
    ASSERT_TRUE(QDir(m_dir.path()).mkdir(QStringLiteral("-acts")));
    ASSERT_TRUE(QFile::copy(path("act.cod"), path("-acts/ПД-3 12.03.2008.cod")));
    // The rows run in this order and build on each other: -out.json from one conversion is the
    // input of the next, and -Nastr.ini has to be made before the two rows that show it.
    const struct
    {
        QStringList args;
        const char* written; // a file the command makes, or nullptr
    } rows[] = {
        {{"phrases", "--"}, nullptr},
        {{"show", "--", "-act.cod"}, nullptr},
        {{"show", "--json", "--", "-act.cod"}, nullptr},
        {{"convert", "--", "-act.cod", "-out.json"}, "-out.json"},
        {{"convert", "--", "-out.json", "-back.cod"}, "-back.cod"},
        {{"settings", "initial", "-o", "-Nastr.ini", "--"}, "-Nastr.ini"},
        {{"settings", "show", "--", "-Nastr.ini"}, nullptr},
        {{"settings", "--", "show", "-Nastr.ini"}, nullptr},
        {{"document", "-o", "-act.doc", "--", "-act.cod"}, "-act.doc"},
        {{"analyze", "--", "-acts"}, nullptr},
        {{"overdue", "--", "-acts"}, nullptr},
        {{"late", "--", "-acts"}, nullptr},
        {{"due", "--", "-acts"}, nullptr},
        {{"repeats", "--", "-acts"}, nullptr},
        {{"report", "-o", "-report.doc", "--", "-acts"}, "-report.doc"},
        {{"register", "-o", "-reg.xlsx", "--", "-acts"}, "-reg.xlsx"},
    };
    for (const auto& row : rows) {
        const std::string what = row.args.join(QLatin1Char(' ')).toStdString();
        // Run inside the temporary folder, so the names can be given relative and really begin
        // with a minus; an absolute path would not.
        const CliRun run = cli(row.args, CliOutput::Pipe, m_dir.path());
        EXPECT_EQ(run.exitCode, 0) << what << ": " << run.err.toStdString();
        if (row.written) {
            EXPECT_TRUE(QFile::exists(path(row.written))) << what;
        }
    }
    // The act went through -out.json and back in two of the rows, so its bytes must be the
    // original ones.
    EXPECT_EQ(readAll(path("-back.cod")), readAll(path("act.cod")));

    // Without "--" such a name is an unknown option, and the message says what to do.
    const CliRun refused =
        cli({QStringLiteral("show"), QStringLiteral("-act.cod")}, CliOutput::Pipe, m_dir.path());
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("неизвестный параметр «-act.cod»")));
    EXPECT_TRUE(refused.err.contains(QStringLiteral("«--»"))) << refused.err.toStdString();
}

// Output that cannot be written (a full disk, a closed stream) is a failure of the command,
// never a success with nothing printed.
TEST_F(Cli, EveryCommandThatPrintsFailsWhenItsOutputCannotBeWritten)
{
    // The settings commands below need a file to show, so this must succeed before the table is
    // run.
    ASSERT_EQ(cli({QStringLiteral("settings"), QStringLiteral("initial"), QStringLiteral("-o"),
                   path("Nastr.ini")})
                  .exitCode,
              0);
    // Results go to a folder of their own, since the folder commands read m_dir and would
    // otherwise take marked.cod for one more act.
    QTemporaryDir out;
    ASSERT_TRUE(out.isValid());
    const QString act = path("act.cod");
    const QString today = QStringLiteral("--today");
    const QString day = QStringLiteral("20.03.2008");
    const QString o = QStringLiteral("-o");
    const QString folder = m_dir.path();
    const QStringList commands[] = {
        {"--help"},
        {"phrases"},
        {"phrases", "--help"},
        {"show", act},
        {"show", act, "--json"},
        {"settings", "show", path("Nastr.ini")},
        {"settings", "show", path("Nastr.ini"), "--json"},
        {"mark", act, "1", today, day, o, out.filePath(QStringLiteral("marked.cod"))},
        {"analyze", folder, today, day},
        {"overdue", folder, today, day},
        {"late", folder, today, day},
        {"due", folder, today, day},
        {"repeats", folder},
        {"document", act, o, out.filePath(QStringLiteral("act.doc"))},
        {"report", folder, o, out.filePath(QStringLiteral("report.doc"))},
        {"register", folder, o, out.filePath(QStringLiteral("reg.xlsx"))},
    };
    for (const QStringList& args : commands) {
        const std::string what = args.join(QLatin1Char(' ')).toStdString();
        // The ordinary run comes first to prove that the arguments are good and that the command
        // does print. An exit code of 1 below can then come from the output alone.
        const CliRun printed = cli(args);
        ASSERT_EQ(printed.exitCode, 0) << what << ": " << printed.err.toStdString();
        ASSERT_FALSE(printed.out.isEmpty()) << what;
        // The same arguments are run again, once with a full output and once with a closed one;
        // both must end in the write error.
        for (const CliOutput output : {CliOutput::Full, CliOutput::Closed}) {
            const CliRun run = cli(args, output);
            EXPECT_EQ(run.exitCode, 1) << what;
            EXPECT_TRUE(run.err.contains(QStringLiteral("ошибка записи")))
                << what << ": " << run.err.toStdString();
        }
    }
}
