// sync and query against the folder commands, in a SQLite file and on a PostgreSQL server.
#include "common/text/Cp1251.h"
#include "editor/database/ActStore.h"
#include "editor/storage/ActFile.h"
#include "tests/support/CliRunner.h"
#include "tests/support/HostileFolder.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>
#include <random>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>
#include <utime.h>

using namespace dorvant;

namespace {

const QString kToday = QStringLiteral("12.03.2008");
const DayNumber kTodayDay = dayNumber(QDate(2008, 3, 12));

// A random act: stations, places, codes, deadlines and eliminations drawn so that every list
// has rows, groups change, and some acts are worked out whole.
ActContent randomAct(std::mt19937& random, bool workedOut)
{
    static const char* const stations[] = {"Луга", "Тосно", "Мга"};
    static const char* const places[] = {"Стр.1", "Стр.2", "Путь 3"};
    static const int codes[] = {0, 3, 17, 85};
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    ActContent act;
    act.header.InspectionDate =
        pick(8) == 0 ? QByteArray("не дата")
                     : QByteArray::number(1 + pick(28)).rightJustified(2, '0') + ".02.2008";
    act.header.SectionNo = "3";
    act.header.ChairmanName = cp("Петров П.П.");
    const int count = 1 + pick(6);
    for (int i = 0; i < count; ++i) {
        DefectEntry e;
        e.Station = cp(stations[pick(3)]);
        e.Place = cp(places[pick(3)]);
        e.PhraseCode = static_cast<quint8>(codes[pick(4)]);
        if (usesFreeText(e.PhraseCode)) {
            e.FreeText = cp(pick(2) ? "Мусор на пути" : "Сход'; DROP TABLE entries; --");
        }
        e.Deadline = pick(6) == 0 ? 0 : kTodayDay - 8 + pick(16);
        e.ResponsibleIndex = static_cast<quint8>(pick(7));
        if (usesResponsibleText(e.ResponsibleIndex)) {
            e.ResponsibleText = cp(pick(2) ? "Иванов И.И." : "Сидоров");
        }
        if (workedOut || pick(3) == 0) {
            e.EliminationDate = kTodayDay - 12 + pick(12);
        }
        e.SectionNo = pick(2) ? "3" : "12";
        act.entries.push_back(e);
    }
    return act;
}

bool save(const QString& path, const ActContent& act)
{
    QString error;
    return QDir().mkpath(QFileInfo(path).absolutePath()) &&
           SaveActFile(path, act.header, act.entries, error);
}

// `acts` random acts named "<prefix>ПД-<n>.cod", a few of them in "Отработанные".
bool makeUnit(const QString& folder, unsigned seed, int acts, const QString& prefix = {},
              bool archive = true)
{
    std::mt19937 random(seed);
    bool ok = QDir().mkpath(folder);
    for (int n = 0; n < acts && ok; ++n) {
        const bool archived = archive && random() % 4 == 0;
        const QString name = QStringLiteral("%1%2ПД-%3.cod")
                                 .arg(archived ? QStringLiteral("Отработанные/") : QString())
                                 .arg(prefix)
                                 .arg(n);
        ok = save(folder + u("/") + name, randomAct(random, archived || random() % 5 == 0));
    }
    return ok;
}

// A file whose name Qt cannot remove (not UTF-8), removed by its bytes also when the test
// fails, so that the temporary folder goes too.
struct RemoveByBytes
{
    QByteArray path;
    ~RemoveByBytes() { ::unlink(path.constData()); }
};

struct SyncCounts
{
    int found = -1, loaded = -1, unchanged = -1, removed = -1, damaged = -1;
    bool operator==(const SyncCounts&) const = default;
};

std::ostream& operator<<(std::ostream& out, const SyncCounts& c)
{
    return out << "found " << c.found << " loaded " << c.loaded << " unchanged " << c.unchanged
               << " removed " << c.removed << " damaged " << c.damaged;
}

SyncCounts countsOf(const CliRun& run)
{
    static const QRegularExpression line(
        QStringLiteral("актов (\\d+), загружено (\\d+), без изменений (\\d+), удалено (\\d+), "
                       "повреждённых (\\d+)"));
    const QRegularExpressionMatch m = line.match(run.out);
    if (!m.hasMatch()) {
        return {};
    }
    return {m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
            m.captured(4).toInt(), m.captured(5).toInt()};
}

// Each command with its options; CALENDAR stands for the test's calendar file.
const QList<QStringList> kLists = {
    {QStringLiteral("analyze")},
    {QStringLiteral("overdue")},
    {QStringLiteral("late")},
    {QStringLiteral("due")},
    {QStringLiteral("due"), QStringLiteral("--days"), QStringLiteral("7"),
     QStringLiteral("--calendar"), QStringLiteral("CALENDAR")},
    {QStringLiteral("repeats")},
};

// The database under test: a SQLite file, or a database on the one PostgreSQL server of
// this test program.
class DatabaseCli : public ::testing::TestWithParam<const char*>
{
protected:
    static void SetUpTestSuite() {}
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        if (QLatin1String(GetParam()) == QLatin1String("sqlite")) {
            db = dir.filePath(QStringLiteral("acts.sqlite"));
            return;
        }
        QString error;
        if (!s_server) {
            s_server = std::make_unique<PostgresServer>();
            if (!s_server->start(error)) {
                s_server.reset();
                FAIL() << "PostgreSQL did not start: " << error.toStdString();
            }
        }
        pgName = QStringLiteral("acts%1").arg(++s_databases);
        ASSERT_TRUE(s_server->createDatabase(pgName, db, error)) << error.toStdString();
    }

    // Statements run on the database under test, for the test to shape what a sync finds.
    bool execute(const char* sql)
    {
        if (postgres()) {
            QString error;
            const bool ok = s_server->execute(pgName, QString::fromUtf8(sql), error);
            EXPECT_TRUE(ok) << error.toStdString();
            return ok;
        }
        sqlite3* handle = nullptr;
        char* message = nullptr;
        const bool ok = sqlite3_open(QFile::encodeName(db).constData(), &handle) == SQLITE_OK &&
                        sqlite3_exec(handle, sql, nullptr, nullptr, &message) == SQLITE_OK;
        EXPECT_TRUE(ok) << (message ? message : sqlite3_errmsg(handle));
        sqlite3_free(message);
        sqlite3_close(handle);
        return ok;
    }

    bool postgres() const { return QLatin1String(GetParam()) == QLatin1String("postgres"); }

    CliRun sync(const QString& folder, const QString& unit = {})
    {
        QStringList args{QStringLiteral("sync"), QStringLiteral("--db"), db, folder};
        if (!unit.isNull()) {
            args << QStringLiteral("--unit") << unit;
        }
        return cli(args);
    }

    CliRun query(const QString& list, const QString& unit = {})
    {
        return query(QStringList{list}, unit);
    }

    CliRun query(const QStringList& list, const QString& unit)
    {
        QStringList args = QStringList{QStringLiteral("query"), QStringLiteral("--db"), db} + list +
                           QStringList{QStringLiteral("--today"), kToday};
        if (!unit.isNull()) {
            args << QStringLiteral("--unit") << unit;
        }
        return cli(args);
    }

    // Every list from the database is the folder command's, byte for byte.
    void expectSameAsFolder(const QString& folder, const QString& unit, const char* step)
    {
        const QString calendar = dir.filePath(QStringLiteral("Праздники.txt"));
        // A day off and a worked Saturday in the days the due list looks at.
        ASSERT_TRUE(writeAll(calendar, "13.03.2008\n+15.03.2008\n"));
        for (QStringList list : kLists) {
            list.replaceInStrings(QStringLiteral("CALENDAR"), calendar);
            const QString name = list.join(u(" "));
            QStringList folderArgs = list;
            folderArgs.insert(1, folder);
            const CliRun fromFolder =
                cli(folderArgs + QStringList{QStringLiteral("--today"), kToday});
            const CliRun fromDb = query(list, unit);
            ASSERT_EQ(fromFolder.exitCode, 0) << fromFolder.err.toStdString();
            ASSERT_EQ(fromDb.exitCode, 0) << step << ": " << fromDb.err.toStdString();
            EXPECT_EQ(fromDb.out.toStdString(), fromFolder.out.toStdString())
                << step << ", " << name.toStdString();
            // Damaged acts are reported the same way.
            EXPECT_EQ(fromDb.err.toStdString(), fromFolder.err.toStdString())
                << step << ", " << name.toStdString();
            EXPECT_GT(fromFolder.out.size(), 40) << name.toStdString();
        }
    }

    QTemporaryDir dir;
    QString db;
    QString pgName;
    static std::unique_ptr<PostgresServer> s_server;
    static int s_databases;
};

std::unique_ptr<PostgresServer> DatabaseCli::s_server;
int DatabaseCli::s_databases = 0;

} // namespace

// Two units whose acts share file names, one with a hostile name, one with the hostile
// folder's pipes, links and damaged files: each unit's answers are its folder's.
TEST_P(DatabaseCli, EachUnitAnswersAsItsFolder)
{
    const QString first = dir.filePath(QStringLiteral("Околоток 1"));
    const QString second = dir.filePath(QStringLiteral("second"));
    const QString hostile = dir.filePath(QStringLiteral("hostile"));
    ASSERT_TRUE(makeUnit(first, 1, 40));
    ASSERT_TRUE(makeUnit(second, 2, 40));
    ASSERT_TRUE(save(second + u("/'; DROP TABLE acts; --.cod"),
                     randomAct(*std::make_unique<std::mt19937>(3), false)));
    ASSERT_TRUE(MakeHostileFolder(hostile));
    const RemoveByBytes windowsName{QFile::encodeName(hostile) + "/\xcf\xc4.cod"};
    const QString hostileUnit = QStringLiteral("x'); DELETE FROM units; --\t\"Околоток\"");

    const CliRun one = sync(first);
    ASSERT_EQ(one.exitCode, 0) << one.err.toStdString();
    EXPECT_EQ(countsOf(one), (SyncCounts{40, 40, 0, 0, 0}));
    ASSERT_EQ(sync(second, hostileUnit).exitCode, 0);
    const CliRun third = sync(hostile, QStringLiteral("Чужая папка"));
    ASSERT_EQ(third.exitCode, 0) << third.err.toStdString();
    EXPECT_EQ(countsOf(third).damaged, int(HostileFiles().size()));
    EXPECT_TRUE(third.err.contains(QStringLiteral("pipe.cod"))) << third.err.toStdString();

    expectSameAsFolder(first, QStringLiteral("Околоток 1"), "first unit");
    expectSameAsFolder(second, hostileUnit, "hostile unit name");
    expectSameAsFolder(hostile, QStringLiteral("Чужая папка"), "hostile folder");
    EXPECT_TRUE(query(QStringLiteral("analyze"), hostileUnit)
                    .out.contains(QStringLiteral("'; DROP TABLE acts; --.cod")));

    const CliRun missing = query(QStringLiteral("overdue"), QStringLiteral("Нет такого"));
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(QStringLiteral("«Нет такого» нет в базе")))
        << missing.err.toStdString();
}

// Without --unit the units come one after another in the order of their names: the same as
// one folder holding the first unit's acts and then the second's.
TEST_P(DatabaseCli, AllUnitsInTheOrderOfTheirNames)
{
    const QString b = dir.filePath(QStringLiteral("Б"));
    const QString a = dir.filePath(QStringLiteral("А"));
    const QString both = dir.filePath(QStringLiteral("both"));
    ASSERT_TRUE(makeUnit(b, 5, 30, QStringLiteral("b "), false));
    ASSERT_TRUE(makeUnit(a, 6, 30, QStringLiteral("a "), false));
    ASSERT_TRUE(makeUnit(both, 6, 30, QStringLiteral("a "), false));
    ASSERT_TRUE(makeUnit(both, 5, 30, QStringLiteral("b "), false));
    // Synced out of order: the order comes from the names.
    ASSERT_EQ(sync(b).exitCode, 0);
    ASSERT_EQ(sync(a).exitCode, 0);
    expectSameAsFolder(both, QString(), "all units");
}

// Each step changes the folder, syncs, and must leave the database answering as the folder;
// a second sync right after it changes nothing.
TEST_P(DatabaseCli, IncrementalSyncFollowsTheFolder)
{
    const QString unit = dir.filePath(QStringLiteral("unit"));
    ASSERT_TRUE(makeUnit(unit, 7, 12, {}, false));
    const QString act = unit + u("/ПД-3.cod");
    std::mt19937 random(8);
    struct Step
    {
        const char* name;
        std::function<bool()> change;
        SyncCounts expected;
    };
    const std::vector<Step> steps = {
        {"first load", [] { return true; }, {12, 12, 0, 0, 0}},
        {"unchanged bytes, new time",
         [&] {
             const struct utimbuf times
             {
                 1000000000, 1000000000
             };
             return ::utime(QFile::encodeName(act).constData(), &times) == 0;
         },
         {12, 0, 12, 0, 0}},
        {"changed", [&] { return save(act, randomAct(random, false)); }, {12, 1, 11, 0, 0}},
        {"deleted", [&] { return QFile::remove(unit + u("/ПД-4.cod")); }, {11, 0, 11, 1, 0}},
        {"damaged", [&] { return writeAll(unit + u("/ПД-5.cod"), "не акт"); }, {11, 1, 10, 0, 1}},
        {"renamed",
         [&] { return QFile::rename(unit + u("/ПД-6.cod"), unit + u("/ПД-60.cod")); },
         {11, 1, 10, 1, 1}},
        {"moved into the worked-out folder",
         [&] {
             return QDir().mkpath(unit + u("/Отработанные")) &&
                    QFile::rename(unit + u("/ПД-7.cod"), unit + u("/Отработанные/ПД-7.cod"));
         },
         {11, 1, 10, 1, 1}},
        {"damaged mended",
         [&] { return save(unit + u("/ПД-5.cod"), randomAct(random, true)); },
         {11, 1, 10, 0, 0}},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(step.change()) << step.name;
        const CliRun run = sync(unit);
        ASSERT_EQ(run.exitCode, 0) << step.name << ": " << run.err.toStdString();
        EXPECT_EQ(countsOf(run), step.expected) << step.name;
        expectSameAsFolder(unit, QStringLiteral("unit"), step.name);
        const SyncCounts again = countsOf(sync(unit));
        EXPECT_EQ(again.loaded, 0) << step.name;
        EXPECT_EQ(again.removed, 0) << step.name;
    }

    // A folder that lost every act (an unmounted share) leaves the unit as it was.
    const CliRun before = query(QStringLiteral("analyze"), QStringLiteral("unit"));
    ASSERT_TRUE(QDir(unit).removeRecursively() && QDir().mkpath(unit));
    const CliRun emptied = sync(unit);
    EXPECT_EQ(emptied.exitCode, 1);
    EXPECT_TRUE(emptied.err.contains(QStringLiteral("База не изменена")))
        << emptied.err.toStdString();
    EXPECT_EQ(query(QStringLiteral("analyze"), QStringLiteral("unit")).out, before.out);
}

// A sync killed, or left by its server, while it loads leaves every stored act whole; the
// next one completes it.
TEST_P(DatabaseCli, InterruptedSyncIsCompletedByTheNext)
{
    // Many of the sync's transactions, so that it is caught well before its end.
    constexpr int kActs = 3000;
    const QString folder = dir.filePath(QStringLiteral("unit"));
    ASSERT_TRUE(makeUnit(folder, 9, kActs));
    struct Interruption
    {
        const char* name;
        std::function<bool(QProcess&)> cut; // none: the sync runs into a full disk
    };
    std::vector<Interruption> interruptions = {
        {"killed", [](QProcess& sync) { return ::kill(pid_t(sync.processId()), SIGKILL) == 0; }},
    };
    if (postgres()) {
        interruptions.push_back({"server gone", [](QProcess&) { return s_server->crash(); }});
    } else {
        interruptions.push_back({"disk full", {}});
    }
    for (const Interruption& interruption : interruptions) {
        SCOPED_TRACE(interruption.name);
        const QString unit = QString::fromUtf8(interruption.name);
        QProcess process;
        const bool diskFull = !interruption.cut;
        if (diskFull) {
            // The database's files may not grow past 1 MiB: a write beyond fails as on a
            // full disk, once some transactions are in.
            process.setChildProcessModifier([] {
                ::signal(SIGXFSZ, SIG_IGN);
                const rlimit limit{1 << 20, 1 << 20};
                ::setrlimit(RLIMIT_FSIZE, &limit);
            });
        }
        process.start(QStringLiteral(DORVANT_CLI), {QStringLiteral("sync"), QStringLiteral("--db"),
                                                    db, folder, QStringLiteral("--unit"), unit});
        ASSERT_TRUE(process.waitForStarted());
        // Cut once some acts, not all, are in.
        int stored = 0;
        for (int i = 0; !diskFull && i < 20000 && process.state() == QProcess::Running; ++i) {
            QString error;
            std::unique_ptr<ActStore> store = OpenActStore(db, StoreMode::Read, error);
            qint64 id = 0;
            std::vector<StoredActFile> acts;
            if (store && store->unit(unit, false, id) && id != 0 && store->actFiles(id, acts) &&
                !acts.empty()) {
                stored = int(acts.size());
                ASSERT_TRUE(interruption.cut(process));
                break;
            }
            QThread::usleep(500);
        }
        process.waitForFinished();
        if (diskFull) {
            EXPECT_EQ(process.exitCode(), 1);
            EXPECT_TRUE(process.readAllStandardError().contains("до сбоя"));
            QString error;
            std::unique_ptr<ActStore> store = OpenActStore(db, StoreMode::Read, error);
            qint64 id = 0;
            std::vector<StoredActFile> acts;
            ASSERT_TRUE(store && store->unit(unit, false, id) && store->actFiles(id, acts))
                << error.toStdString();
            stored = int(acts.size());
        }
        if (postgres() && QLatin1String(interruption.name) == QLatin1String("server gone")) {
            EXPECT_EQ(process.exitCode(), 1);
            EXPECT_TRUE(process.readAllStandardError().contains("до сбоя"));
            QString error;
            ASSERT_TRUE(s_server->resume(error)) << error.toStdString();
        }
        ASSERT_GT(stored, 0) << "the sync ended before it could be cut";
        ASSERT_LT(stored, kActs) << "the sync ended before it could be cut";

        // What is stored is whole: every stored act has all the entries of its file.
        QString error;
        std::unique_ptr<ActStore> store = OpenActStore(db, StoreMode::Read, error);
        ASSERT_TRUE(store) << error.toStdString();
        qint64 id = 0;
        ASSERT_TRUE(store->unit(unit, false, id));
        int checked = 0;
        ASSERT_TRUE(store->readActs(id, true, [&](ReadBackAct& act) {
            ActContent file;
            ASSERT_EQ(LoadActFile(folder + u("/") + act.path, file, error), ActLoadResult::Loaded);
            EXPECT_EQ(act.content.entries, file.entries) << act.path.toStdString();
            EXPECT_EQ(act.content.header, file.header) << act.path.toStdString();
            ++checked;
        }));
        // A transaction may end between the look and the cut: never fewer, never all.
        EXPECT_GE(checked, stored);
        EXPECT_LT(checked, kActs);
        store.reset();

        const CliRun again = sync(folder, unit);
        ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
        const SyncCounts counts = countsOf(again);
        EXPECT_EQ(counts.found, kActs);
        EXPECT_EQ(counts.loaded + counts.unchanged, kActs) << counts;
        expectSameAsFolder(folder, unit, interruption.name);
    }
}

// A database of the first schema: refused by query with what to do, brought up to date by
// the next sync, and then answering as the folder.
TEST_P(DatabaseCli, AnOlderDatabaseIsUpgradedByTheNextSync)
{
    const QString unit = dir.filePath(QStringLiteral("unit"));
    ASSERT_TRUE(makeUnit(unit, 11, 40, {}, false));
    ASSERT_EQ(sync(unit).exitCode, 0);
    // Back to the first schema, as a sync of the first version left it.
    ASSERT_TRUE(execute("DROP INDEX entries_open; DROP INDEX entries_late;"
                        "ALTER TABLE entries DROP COLUMN unit_id;"
                        "ALTER TABLE acts DROP COLUMN entry_count;"
                        "ALTER TABLE acts DROP COLUMN open_count;"
                        "CREATE INDEX entries_open_by_deadline ON entries (deadline) "
                        "WHERE elimination_date = 0;"
                        "UPDATE schema_version SET version = 1;"));
    if (postgres()) {
        ASSERT_TRUE(execute("ALTER TABLE entries ADD FOREIGN KEY (act_id) REFERENCES acts(id) "
                            "ON DELETE CASCADE"));
    }
    const CliRun refused = query(QStringLiteral("overdue"));
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("старой схеме 1")))
        << refused.err.toStdString();

    std::mt19937 random(12);
    ASSERT_TRUE(save(unit + u("/ПД-3.cod"), randomAct(random, false)));
    ASSERT_TRUE(QFile::remove(unit + u("/ПД-4.cod")));
    const CliRun upgraded = sync(unit);
    ASSERT_EQ(upgraded.exitCode, 0) << upgraded.err.toStdString();
    EXPECT_EQ(countsOf(upgraded), (SyncCounts{39, 1, 38, 1, 0}));
    expectSameAsFolder(unit, QStringLiteral("unit"), "upgraded");
}

TEST_P(DatabaseCli, BadInputIsRefusedWithAReason)
{
    const QString unit = dir.filePath(QStringLiteral("unit"));
    ASSERT_TRUE(makeUnit(unit, 10, 2));
    struct Case
    {
        QStringList args;
        const char* message;
    };
    const std::vector<Case> cases = {
        {{QStringLiteral("sync"), unit}, "не указана база"},
        {{QStringLiteral("sync"), QStringLiteral("--db"), db, dir.filePath(QStringLiteral("нет"))},
         "не найдена"},
        {{QStringLiteral("sync"), QStringLiteral("--db"), db, unit, unit, QStringLiteral("--unit"),
          QStringLiteral("X")},
         "--unit задаёт имя одной папки"},
        {{QStringLiteral("sync"), QStringLiteral("--db"),
          QStringLiteral("postgresql://u:secret@localhost/acts"), unit},
         "пароль в адресе базы не принимается"},
        {{QStringLiteral("query"), QStringLiteral("--db"), db, QStringLiteral("overdue")}, "sync"},
        {{QStringLiteral("query"), QStringLiteral("--db"), db, QStringLiteral("everything")},
         "укажите одно из"},
    };
    for (const Case& c : cases) {
        const CliRun run = cli(c.args);
        EXPECT_EQ(run.exitCode, 1) << c.args.join(u(" ")).toStdString();
        EXPECT_TRUE(run.err.contains(QString::fromUtf8(c.message)))
            << c.args.join(u(" ")).toStdString() << ": " << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QStringLiteral("secret")));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, DatabaseCli, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });
