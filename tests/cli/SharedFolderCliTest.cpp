// The folder commands over a folder that holds more than acts, and two dispatchers marking
// one act at the same moment.
#include "tests/support/CliRunner.h"
#include "tests/support/HostileFolder.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dorvant;

namespace {

// dorvant-cli with a bound: a command that hangs on a file fails the test instead of
// hanging it.
CliRun cliWithin(const QStringList& args, int ms)
{
    // The process is local, so both ways out must leave it finished: a QProcess destroyed while
    // its program still runs would kill it and complain.
    QProcess process;
    process.start(QStringLiteral(DORVANT_CLI), args);
    CliRun run;
    if (!process.waitForFinished(ms)) {
        // After the kill a second wait collects the dead process. The run is then returned as
        // constructed, with neither exit code nor output filled in.
        process.kill();
        process.waitForFinished();
        return run;
    }
    // QProcess gives no valid exit code for a crashed program, so a crash becomes -1 and cannot
    // pass for success.
    run.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    run.out = QString::fromUtf8(process.readAllStandardOutput());
    run.err = QString::fromUtf8(process.readAllStandardError());
    return run;
}

} // namespace

TEST(FolderCommands, AHostileFolderNeitherHangsNorMiscountsAnyCommand)
{
    QTemporaryDir dir;
    const QString folder = dir.path();
    ASSERT_TRUE(MakeHostileFolder(folder));
    // The temporary folder is removed again when this statement ends; only its unique name is
    // used. The workbook so lands outside the folder under test and has to be deleted by hand at
    // the end.
    const QString xlsx = QTemporaryDir().path() + u(".xlsx");
    const QStringList commands[] = {
        {u("analyze"), folder}, {u("overdue"), folder}, {u("late"), folder},
        {u("due"), folder},     {u("repeats"), folder}, {u("register"), folder, u("-o"), xlsx},
    };
    // Taken by value, since the array is const and the date is appended to the arguments.
    for (QStringList args : commands) {
        args << u("--today") << u("10.04.2024");
        const CliRun run = cliWithin(args, 20000);
        const std::string name = args.front().toStdString();
        ASSERT_EQ(run.exitCode, 0) << name << ": " << run.err.toStdString();
        // Every bad file once, with its reason: in the JSON of analyze, on stderr for the rest.
        QString reports = run.err;
        if (args.front() == u("analyze")) {
            const QJsonObject json = QJsonDocument::fromJson(run.out.toUtf8()).object();
            // Tied to what MakeHostileFolder writes: adding a readable act there changes this 9.
            EXPECT_EQ(json[u("Counts")].toObject()[u("Total")].toInt(), 9) << name;
            reports.clear();
            for (const QJsonValue& damaged : json[u("Damaged")].toArray()) {
                reports += damaged.toObject()[u("Error")].toString() + u("\n");
            }
        }
        for (const HostileFile& file : HostileFiles()) {
            // The whole path with its closing quote is matched, so a name that merely begins like
            // another is not counted. A count of 1 catches a file left out as well as one reported
            // twice.
            const QString line = u("«") + folder + u("/") + u(file.name) + u("»");
            EXPECT_EQ(reports.count(line), 1) << name << " " << file.name;
            EXPECT_TRUE(reports.contains(u(file.reason))) << name << " " << file.name;
        }
        // The act named in Windows-1251 is read, not reported.
        EXPECT_FALSE(reports.contains(HostileWindowsName())) << name;
        EXPECT_FALSE(reports.contains(u("y.cod"))) << name;
    }
    QFile::remove(xlsx);

    const CliRun onAFile = cliWithin({u("analyze"), folder + u("/a.cod")}, 20000);
    EXPECT_EQ(onAFile.exitCode, 1);
    EXPECT_TRUE(onAFile.err.contains(u("файл, а не папка"))) << onAFile.err.toStdString();
}

TEST(MarkCli, TwoDispatchersMarkingOneActAtOnceKeepBothSidesMarks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u("act.cod"));
    ActContent act = HostileGoodAct("Луга");
    // Entries 1 to 2000 are copies of one, so the marks alone tell them apart afterwards.
    act.entries.resize(2000, act.entries.front());
    // A fixed seed gives the same pairs of numbers in each run of the test.
    QRandomGenerator random(20261216);
    for (int round = 0; round < 25; ++round) {
        QString error;
        // Saving the act afresh clears the marks of the round before.
        ASSERT_TRUE(SaveActFile(path, act.header, act.entries, error));
        // The upper bound is exclusive: first lies in 1 to 1000, second in 1001 to 2000. They
        // never coincide, and first is the smaller.
        const int first = random.bounded(1, 1001);
        const int second = random.bounded(1001, 2001);
        QProcess one;
        QProcess two;
        // start() does not wait for the command to end, so both commands can be at work on the act
        // together.
        one.start(QStringLiteral(DORVANT_CLI),
                  {u("mark"), path, QString::number(first), u("--today"), u("11.03.2024")});
        two.start(QStringLiteral(DORVANT_CLI),
                  {u("mark"), path, QString::number(second), u("--today"), u("11.03.2024")});
        ASSERT_TRUE(one.waitForFinished(20000) && two.waitForFinished(20000));
        EXPECT_EQ(one.exitCode(), 0) << one.readAllStandardError().toStdString();
        EXPECT_EQ(two.exitCode(), 0) << two.readAllStandardError().toStdString();
        ActContent after;
        ASSERT_EQ(LoadActFile(path, after, error), ActLoadResult::Loaded);
        std::vector<int> marked;
        for (std::size_t i = 0; i < after.entries.size(); ++i) {
            if (after.entries[i].EliminationDate != 0) {
                // The command counts entries from 1, the vector from 0.
                marked.push_back(static_cast<int>(i) + 1);
            }
        }
        // Had both commands read the act before either wrote it, the later write would drop the
        // other's mark and one number would be absent here. The scan runs upwards, so the order is
        // first, second.
        EXPECT_EQ(marked, (std::vector<int>{first, second})) << "round " << round;
    }
    EXPECT_FALSE(QFile::exists(dir.filePath(u(".act.cod.lock"))));
}

TEST(MarkCli, AnActHeldByAnotherIsRefusedWithWhoHoldsIt)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u("act.cod"));
    const ActContent act = HostileGoodAct("Луга");
    QString error;
    ASSERT_TRUE(SaveActFile(path, act.header, act.entries, error));
    // A live holder on this machine: this test's own process.
    QLockFile held(dir.filePath(u(".act.cod.lock")));
    // The lock lasts as long as this object, beyond the command below. QLockFile records the
    // holder's process id, which the refusal is expected to show.
    ASSERT_TRUE(held.tryLock(0));
    const QByteArray before = readAll(path);
    const CliRun run = cliWithin({u("mark"), path, u("1")}, 30000);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(u("сейчас изменяет"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QString::number(QCoreApplication::applicationPid())))
        << run.err.toStdString();
    EXPECT_EQ(readAll(path), before);
}
