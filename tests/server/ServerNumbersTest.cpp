// The start page's numbers (GET /api/units), read by aggregates, against `query analyze` and
// `query due` on random units: damaged files, acts in "Отработанные", deadlines of 0,
// inspection dates that are no dates, worked-out acts. In SQLite and in PostgreSQL.
#include "common/text/Cp1251.h"
#include "editor/storage/ActFile.h"
#include "tests/support/CliRunner.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TestFiles.h"
#include "tests/support/WebClient.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

using namespace dorvant;

namespace {

// syncUnits() fills a database with six units of seeded random acts through the command line's
// `sync`, and compare() then starts the service on it, signs in as a directorate account and holds
// one /api/units answer against fresh `query` runs over the same data. Both tests share these two
// steps, because `db` may be a SQLite file path or a PostgreSQL address. The date here has to
// equal the --today given to the service and to `query`, or the generated deadlines would no
// longer lie around today.
const DayNumber kToday = dayNumber(QDate(2008, 3, 12));

ActContent randomAct(std::mt19937& random, bool workedOut)
{
    // Taking the remainder of mt19937, whose sequence the C++ standard fixes, gives the same acts
    // for a seed on every platform; the standard distributions may differ between libraries. The
    // result lies in 0..n-1.
    const auto pick = [&](int n) { return int(random() % unsigned(n)); };
    ActContent act;
    act.header.InspectionDate =
        pick(8) == 0 ? QByteArray("не дата")
                     : QByteArray::number(1 + pick(28)).rightJustified(2, '0') + ".02.2008";
    act.header.SectionNo = "3";
    const int count = pick(7); // acts without entries too
    for (int i = 0; i < count; ++i) {
        DefectEntry e;
        e.Station = toCp1251(pick(2) ? QStringLiteral("Луга") : QStringLiteral("Мга"));
        e.Place = "1";
        e.PhraseCode = 3;
        // One deadline in six is 0; the others run from 8 days before today to 7 days after it, so
        // overdue, due and later entries all occur.
        e.Deadline = pick(6) == 0 ? 0 : kToday - 8 + pick(16);
        e.ResponsibleIndex = static_cast<quint8>(pick(5));
        // With workedOut set, every entry gets a date and no number is drawn for the choice. The
        // date lies 30 to 1 days before today, so it can fall on either side of the deadline and
        // give both timely and late work.
        if (workedOut || pick(3) == 0) {
            e.EliminationDate = kToday - 30 + pick(30);
        }
        e.SectionNo = "3";
        act.entries.push_back(e);
    }
    return act;
}

// Returns void because gtest's ASSERT macros leave the function with a plain return. The seed
// alone decides the unit's contents.
void makeUnit(const QString& folder, unsigned seed, int acts)
{
    std::mt19937 random(seed);
    QDir().mkpath(folder + QStringLiteral("/Отработанные"));
    for (int n = 0; n < acts; ++n) {
        const bool archived = random() % 5 == 0;
        // The two-argument arg() fills %1 and %2 in one pass, and the next call fills %3 with the
        // number padded to three digits: n = 7 gives ПД-007.cod.
        const QString path =
            QStringLiteral("%1/%2ПД-%3.cod")
                .arg(folder, archived ? QStringLiteral("Отработанные/") : QString())
                .arg(n, 3, 10, QLatin1Char('0'));
        // Acts in the archive folder are worked out throughout; one in four of the others is too,
        // so finished acts also occur outside that folder.
        const ActContent act = randomAct(random, archived || random() % 4 == 0);
        QString error;
        ASSERT_TRUE(SaveActFile(path, act.header, act.entries, error));
    }
    // A damaged file: read as the folder commands read it, not counted.
    ASSERT_TRUE(writeAll(folder + QStringLiteral("/ПД-испорчен.cod"), QByteArray(40, '\x7f')));
}

void compare(const QString& db)
{
    QProcess user;
    user.start(QStringLiteral(DORVANT_CLI),
               {QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("--db"), db,
                QStringLiteral("boss"), QStringLiteral("--role"), QStringLiteral("directorate")});
    // The password goes in through standard input; closing the channel afterwards gives the
    // command its end of input.
    user.write("пароль-дирекции\n");
    user.closeWriteChannel();
    ASSERT_TRUE(user.waitForFinished(60000));
    ASSERT_EQ(user.exitCode(), 0) << user.readAllStandardError().toStdString();
    ServerProcess server;
    QString error;
    ASSERT_TRUE(server.start(
        {QStringLiteral("--db"), db, QStringLiteral("--today"), QStringLiteral("12.03.2008")},
        error))
        << error.toStdString();
    WebClient client(server.port());
    ASSERT_EQ(client.signIn("boss", "пароль-дирекции"), 303);
    auto r = client.get("/api/units");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200);
    const QJsonArray units = QJsonDocument::fromJson(QByteArray::fromStdString(r->body)).array();
    ASSERT_EQ(units.size(), 6);
    // Starts at the largest value so that the first unit passes the descending order check below.
    qint64 previous = std::numeric_limits<qint64>::max();
    for (const QJsonValue value : units) {
        const QJsonObject unit = value.toObject();
        const QString name = unit.value(QStringLiteral("Unit")).toString();
        // The lambda returns a value, so it can only use EXPECT; a failed run yields an empty
        // object, whose counts read as 0.
        const auto query = [&](const char* list) {
            const CliRun run = cli({QStringLiteral("query"), QStringLiteral("--db"), db,
                                    QLatin1String(list), QStringLiteral("--unit"), name,
                                    QStringLiteral("--today"), QStringLiteral("12.03.2008")});
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
            return QJsonDocument::fromJson(run.out.toUtf8()).object();
        };
        const QJsonObject analysis = query("analyze");
        const QJsonObject counts = analysis.value(QStringLiteral("Counts")).toObject();
        EXPECT_EQ(unit.value(QStringLiteral("Acts")).toInteger(),
                  analysis.value(QStringLiteral("Acts")).toArray().size())
            << name.toStdString();
        EXPECT_EQ(unit.value(QStringLiteral("Open")).toInteger(),
                  counts.value(QStringLiteral("NotDone")).toInteger())
            << name.toStdString();
        EXPECT_EQ(unit.value(QStringLiteral("Overdue")).toInteger(),
                  counts.value(QStringLiteral("Overdue")).toInteger())
            << name.toStdString();
        EXPECT_EQ(unit.value(QStringLiteral("Late")).toInteger(),
                  counts.value(QStringLiteral("DoneLate")).toInteger())
            << name.toStdString();
        EXPECT_EQ(unit.value(QStringLiteral("DueSoon")).toInteger(),
                  query("due").value(QStringLiteral("Listed")).toInteger())
            << name.toStdString();
        // The time of the sync differs from run to run, so only its format is checked.
        EXPECT_TRUE(QDateTime::fromString(unit.value(QStringLiteral("LastSync")).toString(),
                                          QStringLiteral("dd.MM.yyyy hh:mm:ss"))
                        .isValid());
        // Most overdue first.
        EXPECT_LE(unit.value(QStringLiteral("Overdue")).toInteger(), previous);
        previous = unit.value(QStringLiteral("Overdue")).toInteger();
    }
}

void syncUnits(const QTemporaryDir& dir, const QString& db)
{
    for (unsigned seed = 1; seed <= 6; ++seed) {
        const QString folder = dir.filePath(QStringLiteral("ПЧ-%1").arg(seed));
        // The units get 22, 29, 36, 43, 50 and 57 acts for seeds 1 to 6.
        makeUnit(folder, seed, 15 + int(seed) * 7);
        const CliRun sync = cli({QStringLiteral("sync"), folder, QStringLiteral("--db"), db});
        ASSERT_EQ(sync.exitCode, 0) << sync.err.toStdString();
    }
}

} // namespace

TEST(ServerNumbers, StartPageEqualsQueryInSqlite)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("acts.sqlite"));
    syncUnits(dir, db);
    compare(db);
}

TEST(ServerNumbers, StartPageEqualsQueryInPostgres)
{
    PostgresServer postgres;
    QString error;
    // A machine without a PostgreSQL server skips this test rather than failing it.
    if (!postgres.start(error)) {
        GTEST_SKIP() << "no PostgreSQL server: " << error.toStdString();
    }
    QString address;
    ASSERT_TRUE(postgres.createDatabase(QStringLiteral("acts"), address, error))
        << error.toStdString();
    QTemporaryDir dir;
    syncUnits(dir, address);
    compare(address);
}
