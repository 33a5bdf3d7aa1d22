// sync and query against the folder commands, in a SQLite file and on a PostgreSQL server.
#include "common/text/Cp1251.h"
#include "editor/database/ActStore.h"
#include "editor/storage/ActFile.h"
#include "tests/cli/OldSchemas.h"
#include "tests/support/CliRunner.h"
#include "tests/support/HostileFolder.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPictures.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <memory>
#include <random>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

    // The database under test replaced by a new empty one (the old one stays).
    void useNewDatabase()
    {
        if (!postgres()) {
            db = dir.filePath(QStringLiteral("acts%1.sqlite").arg(++s_databases));
            return;
        }
        QString error;
        pgName = QStringLiteral("acts%1").arg(++s_databases);
        ASSERT_TRUE(s_server->createDatabase(pgName, db, error)) << error.toStdString();
    }

    // The rows of a query on the database under test, one a line, columns split by "|".
    QString rows(const char* sql)
    {
        QString out;
        if (postgres()) {
            QString error;
            EXPECT_TRUE(s_server->select(pgName, QString::fromUtf8(sql), out, error))
                << error.toStdString();
            return out;
        }
        sqlite3* handle = nullptr;
        EXPECT_EQ(sqlite3_open_v2(QFile::encodeName(db).constData(), &handle, SQLITE_OPEN_READONLY,
                                  nullptr),
                  SQLITE_OK);
        sqlite3_stmt* stmt = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(handle, sql, -1, &stmt, nullptr), SQLITE_OK)
            << sqlite3_errmsg(handle);
        while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
            QStringList columns;
            for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
                columns << QString::fromUtf8(
                    reinterpret_cast<const char*>(sqlite3_column_text(stmt, i)));
            }
            out += columns.join(u("|")) + u("\n");
        }
        sqlite3_finalize(stmt);
        sqlite3_close(handle);
        return out;
    }

    // What the catalogue says of the database's tables: columns (in name order: every
    // statement names them), indexes, keys, foreign keys and checks.
    QString catalogue()
    {
        if (postgres()) {
            return rows("SELECT table_name, column_name, data_type, is_nullable, "
                        "coalesce(column_default, ''), is_identity FROM information_schema.columns "
                        "WHERE table_schema = current_schema() ORDER BY 1, 2") +
                   rows("SELECT indexname, indexdef FROM pg_indexes "
                        "WHERE schemaname = current_schema() ORDER BY 1") +
                   rows("SELECT conrelid::regclass::text, conname, pg_get_constraintdef(oid) "
                        "FROM pg_constraint WHERE connamespace = current_schema()::regnamespace "
                        "ORDER BY 1, 2");
        }
        QString checks;
        static const QRegularExpression check(
            QStringLiteral("CHECK\\s*\\((?:[^()]|\\([^()]*\\))*\\)"));
        for (const QString& table : rows("SELECT name || ': ' || replace(sql, char(10), ' ') "
                                         "FROM sqlite_schema WHERE type = 'table' ORDER BY name")
                                        .split(u("\n"), Qt::SkipEmptyParts)) {
            auto found = check.globalMatch(table);
            while (found.hasNext()) {
                checks += table.section(u(":"), 0, 0) + u(" ") + found.next().captured() + u("\n");
            }
        }
        return rows("SELECT m.name, p.name, p.type, p.\"notnull\", p.dflt_value, p.pk "
                    "FROM sqlite_schema m JOIN pragma_table_info(m.name) p "
                    "WHERE m.type = 'table' AND m.name NOT LIKE 'sqlite_stat%' ORDER BY 1, 2") +
               rows("SELECT m.name, i.name, i.\"unique\", i.origin, i.partial, "
                    "(SELECT group_concat(c.name) FROM pragma_index_info(i.name) c) "
                    "FROM sqlite_schema m JOIN pragma_index_list(m.name) i "
                    "WHERE m.type = 'table' ORDER BY 1, 2") +
               rows("SELECT name, replace(replace(sql, char(10), ' '), '    ', ' ') "
                    "FROM sqlite_schema WHERE type = 'index' AND sql IS NOT NULL ORDER BY 1") +
               rows("SELECT m.name, f.\"table\", f.\"from\", f.\"to\", f.on_delete "
                    "FROM sqlite_schema m JOIN pragma_foreign_key_list(m.name) f "
                    "WHERE m.type = 'table' ORDER BY 1, 2, 3") +
               rows("SELECT name, sql FROM sqlite_schema WHERE sql LIKE 'CREATE VIRTUAL%'") +
               checks;
    }

    // The database under test made by the statements of the program that wrote schema
    // `version`, holding what a sync of `folder` stores in the columns that schema had.
    void makeOldDatabase(int version, const QString& folder)
    {
        const char* acts = "id, unit_id, path, native_path, sort_key, archived, size, modified_ns, "
                           "digest, error, inspection_date, section_no, station, foreman_name, "
                           "chairman_name, chairman_post, member1_name, member1_post, "
                           "member2_name, member2_post";
        const char* entries = "act_id, position, place, phrase_code, free_text, deadline, "
                              "responsible_index, responsible_text, elimination_date, station, "
                              "section_no";
        const QString actColumns =
            QString::fromLatin1(acts) + (version == 2 ? u(", entry_count, open_count") : QString());
        const QString entryColumns =
            QString::fromLatin1(entries) + (version == 2 ? u(", unit_id") : QString());
        const auto copy = [&](const QString& from, const char* overriding) {
            return QStringLiteral("INSERT INTO units (id, name) %3 SELECT id, name FROM %1units;"
                                  "INSERT INTO acts (%2) %3 SELECT %2 FROM %1acts;")
                       .arg(from, actColumns, QLatin1String(overriding)) +
                   QStringLiteral("INSERT INTO entries (%2) SELECT %2 FROM %1entries;")
                       .arg(from, entryColumns);
        };
        if (!postgres()) {
            const QString source = db;
            ASSERT_EQ(sync(folder).exitCode, 0);
            useNewDatabase();
            ASSERT_TRUE(execute(
                (QString::fromUtf8(version == 1 ? old_schemas::kSqlite1 : old_schemas::kSqlite2) +
                 u("ATTACH DATABASE '") + source + u("' AS src;") + copy(u("src."), "") +
                 u("DETACH DATABASE src;"))
                    .toUtf8()
                    .constData()));
            return;
        }
        // The rows of a sync moved aside, the old tables made, the rows copied back.
        ASSERT_EQ(sync(folder).exitCode, 0);
        QString script = u("CREATE SCHEMA src;");
        for (const char* table : {"schema_version", "units", "acts", "entries", "login_failures",
                                  "sessions", "account_units", "accounts", "people", "reminders",
                                  "photo_blobs", "photo_folders", "act_photos"}) {
            script += QStringLiteral("ALTER TABLE %1 SET SCHEMA src;").arg(QLatin1String(table));
        }
        script +=
            QString::fromUtf8(version == 1 ? old_schemas::kPostgres1 : old_schemas::kPostgres2) +
            copy(u("src."), "OVERRIDING SYSTEM VALUE") +
            u("SELECT setval(pg_get_serial_sequence('units', 'id'), max(id)) FROM units;"
              "SELECT setval(pg_get_serial_sequence('acts', 'id'), max(id)) FROM acts;"
              "DROP SCHEMA src CASCADE;");
        ASSERT_TRUE(execute(script.toUtf8().constData()));
    }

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
        // The dashboard of the unit's whole tree.
        const CliRun fromFolder = cli({QStringLiteral("stats"), folder, QStringLiteral("--json"),
                                       QStringLiteral("--today"), kToday});
        const CliRun fromDb = query(QStringLiteral("stats"), unit);
        ASSERT_EQ(fromDb.exitCode, 0) << step << ": " << fromDb.err.toStdString();
        EXPECT_EQ(fromDb.out.toStdString(), fromFolder.out.toStdString()) << step << ", stats";
        EXPECT_EQ(fromDb.err.toStdString(), fromFolder.err.toStdString()) << step << ", stats";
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
    // Nothing was written, so nothing "saved before the failure" is claimed.
    EXPECT_FALSE(emptied.err.contains(QStringLiteral("до сбоя"))) << emptied.err.toStdString();
    EXPECT_EQ(query(QStringLiteral("analyze"), QStringLiteral("unit")).out, before.out);
}

namespace {

struct PhotoCounts
{
    int folders = 0, prepared = 0, removed = 0;
    bool operator==(const PhotoCounts&) const = default;
};

std::ostream& operator<<(std::ostream& out, const PhotoCounts& c)
{
    return out << "folders " << c.folders << " prepared " << c.prepared << " removed " << c.removed;
}

// What a sync says of the photos; nothing said is nothing done.
PhotoCounts photoCountsOf(const CliRun& run)
{
    static const QRegularExpression line(
        QStringLiteral("папок снимков обновлено (\\d+), снимков подготовлено (\\d+), удалено "
                       "из базы (\\d+)"));
    const QRegularExpressionMatch m = line.match(run.out);
    return m.hasMatch()
               ? PhotoCounts{m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt()}
               : PhotoCounts{};
}

// An act of `count` distinct defects.
ActContent actOf(int count)
{
    ActContent act;
    act.header.InspectionDate = "01.03.2008";
    act.header.SectionNo = "3";
    for (int i = 0; i < count; ++i) {
        DefectEntry e;
        e.Station = cp("Луга");
        e.Place = cp("Стр.") + QByteArray::number(i + 1);
        e.PhraseCode = 5;
        e.Deadline = kTodayDay + i;
        e.SectionNo = "3";
        act.entries.push_back(e);
    }
    return act;
}

} // namespace

// Photo folders through sync, each step followed by query photos against photos --json of
// the folder, the pictures the database holds, and a second sync that finds nothing to do.
TEST_P(DatabaseCli, PhotosTravelWithSync)
{
    const QString unit = dir.filePath(QStringLiteral("unit"));
    const QString a = unit + u("/ПД-1.cod");
    const QString b = unit + u("/ПД-2.cod");
    const QString archived = unit + u("/Отработанные/ПД-1.cod");
    ASSERT_TRUE(save(a, actOf(3)));
    ASSERT_TRUE(save(b, actOf(2)));
    const QString red = dir.filePath(u("red.jpg"));
    const QString blue = dir.filePath(u("blue.jpg"));
    const QString green = dir.filePath(u("green.jpg"));
    ASSERT_TRUE(WritePicture(red, EncodedPicture(64, 48, "jpeg", QColor(200, 30, 30))));
    ASSERT_TRUE(WritePicture(blue, DatedJpeg(48, 64, "2008:02:27 10:00:00")));
    ASSERT_TRUE(WritePicture(green, EncodedPicture(64, 64, "jpeg", QColor(30, 200, 30))));
    const auto attach = [](const QString& act, const char* number, const QString& file,
                           bool after = false) {
        QStringList args{u("attach"), act, u(number), file};
        if (after) {
            args << u("--after");
        }
        return cli(args).exitCode == 0;
    };
    const QString folderA = unit + u("/ПД-1.фото");
    QByteArray goodIndex;
    struct Step
    {
        const char* name;
        std::function<bool()> change;
        PhotoCounts expected;
        int blobs;        // pictures the database holds after it
        QStringList acts; // with their photo folders, relative to the unit
    };
    const std::vector<Step> steps = {
        {"new",
         [&] { return attach(a, "1", red) && attach(a, "2", blue, true); },
         {1, 2, 0},
         2,
         {u("ПД-1.cod")}},
        {"unchanged", [] { return true; }, {0, 0, 0}, 2, {u("ПД-1.cod")}},
        {"a picture replaced",
         [&] { return WritePicture(folderA + u("/red.jpg"), readAll(green)); },
         {1, 1, 1},
         2,
         {u("ПД-1.cod")}},
        {"a picture removed",
         [&] { return QFile::remove(folderA + u("/blue.jpg")); },
         {1, 0, 1},
         1,
         {u("ПД-1.cod")}},
        {"the same picture in two acts",
         [&] { return attach(b, "2", green); },
         {1, 0, 0},
         1,
         {u("ПД-1.cod"), u("ПД-2.cod")}},
        {"a damaged index, the act changed",
         [&] {
             goodIndex = readAll(folderA + u("/Фото.json"));
             return save(a, actOf(4)) && writeAll(folderA + u("/Фото.json"), "{\"Photos\": [");
         },
         {1, 0, 0},
         1,
         {u("ПД-1.cod"), u("ПД-2.cod")}},
        {"moved into the worked-out folder",
         [&] {
             return writeAll(folderA + u("/Фото.json"), goodIndex) &&
                    QDir().mkpath(unit + u("/Отработанные")) && QFile::rename(a, archived) &&
                    QDir().rename(folderA, unit + u("/Отработанные/ПД-1.фото"));
         },
         {1, 0, 0},
         1,
         {u("Отработанные/ПД-1.cod"), u("ПД-2.cod")}},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(step.change()) << step.name;
        const CliRun run = sync(unit);
        ASSERT_EQ(run.exitCode, 0) << step.name << ": " << run.err.toStdString();
        EXPECT_EQ(photoCountsOf(run), step.expected) << step.name << "\n" << run.out.toStdString();
        EXPECT_EQ(rows("SELECT count(*) FROM photo_blobs").trimmed().toInt(), step.blobs)
            << step.name;
        QString problems;
        for (const QString& act : step.acts) {
            const CliRun folder = cli({u("photos"), unit + u("/") + act, u("--json")});
            const CliRun stored = cli({u("query"), u("--db"), db, u("photos"), act});
            ASSERT_EQ(stored.exitCode, 0) << step.name << ": " << stored.err.toStdString();
            EXPECT_EQ(stored.out.toStdString(), folder.out.toStdString()) << step.name;
            EXPECT_EQ(stored.err.toStdString(), folder.err.toStdString()) << step.name;
            problems += folder.err;
        }
        // A damaged index is told by sync as photos tells it, every time it syncs.
        EXPECT_EQ(problems.contains(u("Список фотографий")),
                  QLatin1String(step.name).contains(u("damaged")))
            << step.name << ": " << problems.toStdString();
        EXPECT_TRUE(run.err.contains(problems)) << step.name << ": " << run.err.toStdString();
        const CliRun again = sync(unit);
        EXPECT_EQ(photoCountsOf(again), PhotoCounts{}) << step.name;
        EXPECT_TRUE(again.err.contains(problems)) << step.name;
    }
    // The act with the damaged index was stored with its entries.
    EXPECT_EQ(rows("SELECT entry_count FROM acts WHERE path = 'Отработанные/ПД-1.cod'").trimmed(),
              u("4"));
    const CliRun damagedStep = cli({u("photos"), archived, u("--json")});
    EXPECT_TRUE(damagedStep.err.isEmpty()) << damagedStep.err.toStdString();

    const CliRun missing = cli({u("query"), u("--db"), db, u("photos"), u("ПД-9.cod")});
    EXPECT_EQ(missing.exitCode, 1);
    EXPECT_TRUE(missing.err.contains(u("«ПД-9.cod» нет в базе"))) << missing.err.toStdString();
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
            const CliRun printed{1, QString::fromUtf8(process.readAllStandardOutput()), {}};
            QString error;
            std::unique_ptr<ActStore> store = OpenActStore(db, StoreMode::Read, error);
            qint64 id = 0;
            std::vector<StoredActFile> acts;
            ASSERT_TRUE(store && store->unit(unit, false, id) && store->actFiles(id, acts))
                << error.toStdString();
            stored = int(acts.size());
            // The count it printed is what it committed, not what it tried.
            EXPECT_EQ(countsOf(printed).loaded, stored) << printed.out.toStdString();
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

// Databases of the first and the second schema, made by the statements of the programs that
// wrote them: refused by query with what to do, brought up to date by the next sync, and then
// answering as the folder and laid out as a new database.
TEST_P(DatabaseCli, AnOlderDatabaseIsUpgradedByTheNextSync)
{
    for (const int version : {1, 2}) {
        SCOPED_TRACE(version);
        const QString name = QStringLiteral("unit%1").arg(version);
        const QString unit = dir.filePath(name);
        ASSERT_TRUE(makeUnit(unit, 11, 40, {}, false));
        useNewDatabase();
        makeOldDatabase(version, unit);
        if (HasFatalFailure()) {
            return;
        }
        const CliRun refused = query(QStringLiteral("overdue"));
        EXPECT_EQ(refused.exitCode, 1);
        EXPECT_TRUE(refused.err.contains(QStringLiteral("старой схеме %1").arg(version)))
            << refused.err.toStdString();

        std::mt19937 random(12);
        ASSERT_TRUE(save(unit + u("/ПД-3.cod"), randomAct(random, false)));
        ASSERT_TRUE(QFile::remove(unit + u("/ПД-4.cod")));
        const CliRun upgraded = sync(unit);
        ASSERT_EQ(upgraded.exitCode, 0) << upgraded.err.toStdString();
        EXPECT_EQ(countsOf(upgraded), (SyncCounts{39, 1, 38, 1, 0}));
        expectSameAsFolder(unit, name, "upgraded");
        const QString upgradedCatalogue = catalogue();
        const QStringList search = {QStringLiteral("search"), QStringLiteral("мусора")};
        const CliRun upgradedSearch = query(search, name);

        useNewDatabase();
        ASSERT_EQ(sync(unit).exitCode, 0);
        expectSameAsFolder(unit, name, "new");
        EXPECT_EQ(upgradedCatalogue.toStdString(), catalogue().toStdString());
        // The words of the entries stored before the upgrade are found as a new sync's.
        const CliRun newSearch = query(search, name);
        EXPECT_EQ(upgradedSearch.out.toStdString(), newSearch.out.toStdString());
        EXPECT_GT(
            QJsonDocument::fromJson(newSearch.out.toUtf8()).object().value(u("Found")).toInt(), 0);
        EXPECT_TRUE(upgradedCatalogue.contains(u("login_failures")));
        EXPECT_TRUE(upgradedCatalogue.contains(u("entries_search")));
        EXPECT_TRUE(upgradedCatalogue.contains(u("reminders")));
    }
}

// query stats prints what stats prints: for a unit, its folder's tree (the worked-out acts
// and a damaged file too); for all units together, one folder holding them one after another.
TEST_P(DatabaseCli, StatsAnswerAsTheFolderCommand)
{
    const QString a = dir.filePath(QStringLiteral("А"));
    const QString b = dir.filePath(QStringLiteral("Б"));
    const QString both = dir.filePath(QStringLiteral("both"));
    const QString tree = dir.filePath(QStringLiteral("tree"));
    ASSERT_TRUE(makeUnit(b, 31, 30, QStringLiteral("b "), false));
    ASSERT_TRUE(makeUnit(a, 32, 30, QStringLiteral("a "), false));
    ASSERT_TRUE(makeUnit(both, 32, 30, QStringLiteral("a "), false));
    ASSERT_TRUE(makeUnit(both, 31, 30, QStringLiteral("b "), false));
    ASSERT_TRUE(makeUnit(tree, 33, 60));
    ASSERT_TRUE(writeAll(tree + u("/ПД-5.cod"), "не акт"));
    for (const QString& folder : {b, a}) {
        ASSERT_EQ(sync(folder).exitCode, 0);
    }
    const QStringList periods[] = {{},
                                   {QStringLiteral("--months"), QStringLiteral("1")},
                                   {QStringLiteral("--months"), QStringLiteral("3")},
                                   {QStringLiteral("--months"), QStringLiteral("all")}};
    const auto compare = [&](const QString& folder, const QString& unit) {
        for (const QStringList& period : periods) {
            const QString name = period.join(u(" ")) + u(" ") + unit;
            const CliRun fromFolder =
                cli(QStringList{QStringLiteral("stats"), folder, QStringLiteral("--json"),
                                QStringLiteral("--today"), kToday} +
                    period);
            const CliRun fromDb = query(QStringList{QStringLiteral("stats")} + period, unit);
            ASSERT_EQ(fromFolder.exitCode, 0) << fromFolder.err.toStdString();
            ASSERT_EQ(fromDb.exitCode, 0) << fromDb.err.toStdString();
            EXPECT_EQ(fromDb.out.toStdString(), fromFolder.out.toStdString()) << name.toStdString();
            EXPECT_EQ(fromDb.err.toStdString(), fromFolder.err.toStdString()) << name.toStdString();
            // Twelve months hold the acts: every chart has numbers.
            EXPECT_TRUE(!period.isEmpty() || fromFolder.out.contains(u("\"InTime\"")))
                << name.toStdString();
        }
    };
    compare(both, QString());
    compare(a, QStringLiteral("А"));
    ASSERT_EQ(sync(tree).exitCode, 0);
    compare(tree, QStringLiteral("tree"));
    EXPECT_TRUE(query(QStringLiteral("stats"), QStringLiteral("tree"))
                    .err.contains(QStringLiteral("Файл акта не учтён")));
}

// One table of searches, the same answers from both back ends: word forms, case and ё, a word
// of the place, the station or the person, a unit, a period, nothing found, and hostile
// texts answered as their words.
TEST_P(DatabaseCli, SearchFindsEntriesByTheirWords)
{
    struct Row
    {
        const char* text;
        const char* place;
        const char* station;
        const char* person;
    };
    const auto act = [](const char* date, std::initializer_list<Row> rows) {
        ActContent out;
        out.header.InspectionDate = date;
        for (const Row& row : rows) {
            DefectEntry e;
            e.FreeText = cp(row.text);
            e.Place = cp(row.place);
            e.Station = cp(row.station);
            e.ResponsibleIndex = 5;
            e.ResponsibleText = cp(row.person);
            e.Deadline = kTodayDay + 3;
            out.entries.push_back(e);
        }
        return out;
    };
    const QString first = dir.filePath(QStringLiteral("Околоток"));
    const QString second = dir.filePath(QStringLiteral("Дистанция"));
    ASSERT_TRUE(save(first + u("/ПД-1.cod"),
                     act("10.02.2008", {{"Излом рельсов на стыке", "Стр.5", "Луга", "Иванов И.И."},
                                        {"Мусор", "Путь 1", "Луга", "Петров"}})));
    ASSERT_TRUE(save(first + u("/ПД-2.cod"),
                     act("20.02.2008", {{"Трещина РЕЛЬСА", "Путь 3", "Тосно", "Сидоров"},
                                        {"Ёлка упала на путь", "Путь 2", "Тосно", "Сидоров"}})));
    ASSERT_TRUE(save(second + u("/ПД-3.cod"),
                     act("01.03.2008", {{"Рельс лопнул", "Ежиково, стрелка 4", "Мга", "Орлов"}})));
    ASSERT_EQ(sync(first).exitCode, 0);
    ASSERT_EQ(sync(second).exitCode, 0);

    struct Case
    {
        const char* name;
        QStringList args;
        QStringList found; // "unit/act#number", newest act first
    };
    const QString o = QStringLiteral("Околоток/ПД-");
    const QString d = QStringLiteral("Дистанция/ПД-");
    const QStringList rails = {d + u("3.cod#1"), o + u("2.cod#1"), o + u("1.cod#1")};
    const std::vector<Case> cases = {
        {"word forms", {QStringLiteral("рельс")}, rails},
        {"another form, upper case", {QStringLiteral("РЕЛЬСАМИ")}, rails},
        {"two words", {QStringLiteral("трещины рельса")}, {o + u("2.cod#1")}},
        {"е for ё", {QStringLiteral("елку")}, {o + u("2.cod#2")}},
        {"ё for е", {QStringLiteral("Ёжиково")}, {d + u("3.cod#1")}},
        {"a station", {QStringLiteral("тосно")}, {o + u("2.cod#1"), o + u("2.cod#2")}},
        {"a place", {QStringLiteral("стыке стр")}, {o + u("1.cod#1")}},
        {"a person", {QStringLiteral("ИВАНОВ")}, {o + u("1.cod#1")}},
        {"one unit",
         {QStringLiteral("рельс"), QStringLiteral("--unit"), QStringLiteral("Околоток")},
         {o + u("2.cod#1"), o + u("1.cod#1")}},
        {"a period",
         {QStringLiteral("рельс"), QStringLiteral("--from"), QStringLiteral("15.02.2008"),
          QStringLiteral("--to"), QStringLiteral("29.02.2008")},
         {o + u("2.cod#1")}},
        {"a limit",
         {QStringLiteral("рельс"), QStringLiteral("--limit"), QStringLiteral("2")},
         rails.mid(0, 2)},
        {"nothing found", {QStringLiteral("шпала")}, {}},
        {"FTS operators", {QStringLiteral("рельс\" OR \"шпала")}, {}},
        {"a prefix mark", {QStringLiteral("рельс*")}, rails},
        {"SQL", {QStringLiteral("'; DROP TABLE entries; --")}, {}},
        {"no word at all", {QStringLiteral("\"'*()")}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The text after "--": it may begin with "-".
        const CliRun run =
            cli(QStringList{QStringLiteral("query"), QStringLiteral("--db"), db,
                            QStringLiteral("search"), QStringLiteral("--today"), kToday} +
                c.args.mid(1) + QStringList{QStringLiteral("--")} + c.args.mid(0, 1));
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        const QJsonObject answer = QJsonDocument::fromJson(run.out.toUtf8()).object();
        QStringList found;
        for (const QJsonValue row : answer.value(u("Rows")).toArray()) {
            const QJsonObject r = row.toObject();
            found << r.value(u("Unit")).toString() + u("/") +
                         r.value(u("Act")).toObject().value(u("Path")).toString() + u("#") +
                         QString::number(r.value(u("Entry")).toObject().value(u("Number")).toInt());
        }
        EXPECT_EQ(found.join(u(", ")).toStdString(), c.found.join(u(", ")).toStdString());
        EXPECT_EQ(answer.value(u("Found")).toInt(), c.found.size());
    }
    // The first row in full, as the README defines it.
    const CliRun one =
        cli({QStringLiteral("query"), QStringLiteral("--db"), db, QStringLiteral("search"),
             QStringLiteral("ёлка"), QStringLiteral("--today"), kToday});
    const QJsonObject row =
        QJsonDocument::fromJson(one.out.toUtf8()).object().value(u("Rows")).toArray()[0].toObject();
    const QJsonObject entry = row.value(u("Entry")).toObject();
    EXPECT_EQ(entry.value(u("DefectText")).toString(),
              QStringLiteral("Путь 2 - Ёлка упала на путь"));
    EXPECT_EQ(entry.value(u("Station")).toString(), QStringLiteral("Тосно"));
    EXPECT_EQ(entry.value(u("ResponsibleLabel")).toString(), QStringLiteral("Сидоров"));
    EXPECT_EQ(entry.value(u("Status")).toString(), QStringLiteral("NotDone"));
    EXPECT_EQ(row.value(u("Act"))
                  .toObject()
                  .value(u("header"))
                  .toObject()
                  .value(u("InspectionDate"))
                  .toString(),
              QStringLiteral("20.02.2008"));
    // The database is whole after the hostile texts, and a later sync keeps the search.
    ASSERT_TRUE(QFile::remove(first + u("/ПД-2.cod")));
    ASSERT_EQ(sync(first).exitCode, 0);
    const CliRun after = cli({QStringLiteral("query"), QStringLiteral("--db"), db,
                              QStringLiteral("search"), QStringLiteral("рельс")});
    EXPECT_EQ(QJsonDocument::fromJson(after.out.toUtf8()).object().value(u("Found")).toInt(), 2)
        << after.out.toStdString();
}

// A search looks into the newest acts first: a page that they fill is the answer, and any
// fewer hits there must not hide the older ones.
TEST_P(DatabaseCli, SearchReachesBeyondTheNewestActs)
{
    const QString unit = dir.filePath(QStringLiteral("Участок"));
    constexpr int kActs = 230; // more than the newest acts a search tries first
    for (int i = 0; i < kActs; ++i) {
        ActContent act;
        const QDate date = QDate(2007, 1, 1).addDays(i);
        act.header.InspectionDate = date.toString(QStringLiteral("dd.MM.yyyy")).toLatin1();
        DefectEntry e;
        // "костыль" in the newest act and in the two oldest, "болт" in every act.
        e.FreeText = cp(i == kActs - 1 || i < 2 ? "Болт и костыль" : "Болт");
        e.Place = cp("Путь 1");
        e.Deadline = kTodayDay + 3;
        act.entries.push_back(e);
        ASSERT_TRUE(save(unit + QStringLiteral("/ПД-%1.cod").arg(i, 3, 10, QLatin1Char('0')), act));
    }
    ASSERT_EQ(sync(unit).exitCode, 0);
    struct Case
    {
        const char* word;
        const char* limit;
        QStringList acts; // newest first
    };
    const std::vector<Case> cases = {
        {"болт", "3", {u("ПД-229.cod"), u("ПД-228.cod"), u("ПД-227.cod")}},
        {"костыль", "3", {u("ПД-229.cod"), u("ПД-001.cod"), u("ПД-000.cod")}},
        {"костыль", "2", {u("ПД-229.cod"), u("ПД-001.cod")}},
        {"костыль", "100", {u("ПД-229.cod"), u("ПД-001.cod"), u("ПД-000.cod")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.word) + " " + c.limit);
        const CliRun run = cli({QStringLiteral("query"), QStringLiteral("--db"), db,
                                QStringLiteral("search"), QString::fromUtf8(c.word),
                                QStringLiteral("--limit"), QString::fromLatin1(c.limit)});
        ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        QStringList acts;
        const QJsonArray rows =
            QJsonDocument::fromJson(run.out.toUtf8()).object().value(u("Rows")).toArray();
        for (const QJsonValue row : rows) {
            acts << row.toObject().value(u("Act")).toObject().value(u("Path")).toString();
        }
        EXPECT_EQ(acts.join(u(", ")).toStdString(), c.acts.join(u(", ")).toStdString());
    }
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
        {{QStringLiteral("query"), QStringLiteral("--db"), db, QStringLiteral("search")},
         "укажите текст поиска"},
        {{QStringLiteral("query"), QStringLiteral("--db"), db, QStringLiteral("search"),
          QStringLiteral("рельс"), QStringLiteral("--limit"), QStringLiteral("0")},
         "--limit ждёт"},
        {{QStringLiteral("query"), QStringLiteral("--db"), db, QStringLiteral("search"),
          QStringLiteral("рельс"), QStringLiteral("--from"), QStringLiteral("31.02.2008")},
         "31.02.2008"},
        {{QStringLiteral("query"), QStringLiteral("--db"), db, QStringLiteral("stats"),
          QStringLiteral("--months"), QStringLiteral("0")},
         "--months ждёт"},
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

namespace {

// The files of a folder, for a test to see that nothing was created or left in it.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System, QDir::Name);
}

} // namespace

// Every malformed form of an address with a password, in sync and in query: refused with a
// reason, the password on no output, and no file made under the address's name.
TEST(DatabaseAddress, PasswordIsNeverShown)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString unit = dir.filePath(QStringLiteral("unit"));
    ASSERT_TRUE(makeUnit(unit, 21, 2));
    const QString work = dir.filePath(QStringLiteral("work"));
    ASSERT_TRUE(QDir().mkpath(work));
    const char* const addresses[] = {
        "postgresql://postgres:S3cretPw@[::1/acts",
        "postgresql://postgres:S3cretPw@[::1]x/acts",
        "postgres://postgres:S3cretPw%zz@localhost/acts",
        "postgresql://postgres:S3cretPw@localhost/acts?sslmode=%zz",
        "postgresql://postgres:S3cretPw@localhost/acts?nosuchoption=1",
        "postgresql://postgres:S3cretPw@localhost:99x/acts",
        "postgresql://postgres:S3cr%65tPw@localhost/acts",
        "postgresql:/postgres:S3cretPw@localhost/acts",
        "POSTGRESQL://postgres:S3cretPw@[::1/acts",
        "postgresql://postgres@localhost/acts?password=S3cretPw&host=[::1",
        "host=localhost password=S3cretPw dbname='acts",
        "password=S3cretPw host",
        "password='S3cretPw",
        "host=localhost password = 'S3cret\\'Pw' nosuchoption=1",
        "dbname=acts password=S3cretPw nosuchoption=1",
    };
    for (const char* address : addresses) {
        const QString db = QString::fromUtf8(address);
        const QList<QStringList> runs = {
            {QStringLiteral("sync"), QStringLiteral("--db"), db, unit},
            {QStringLiteral("query"), QStringLiteral("--db"), db, QStringLiteral("overdue")},
            {QStringLiteral("query"), QStringLiteral("--db=") + db, QStringLiteral("overdue")},
            {QStringLiteral("query"), QStringLiteral("--db"), dir.filePath(QStringLiteral("x")),
             QStringLiteral("overdue"), db},
        };
        for (const QStringList& args : runs) {
            const CliRun run = cli(args, CliOutput::Pipe, work);
            const std::string shown = args.join(u(" ")).toStdString();
            EXPECT_EQ(run.exitCode, 1) << shown;
            EXPECT_GT(run.err.size(), 20) << shown;
            for (const char* secret : {"S3cretPw", "S3cret", "S3cr%65tPw", "S3cret\\'Pw"}) {
                EXPECT_FALSE(run.err.contains(QLatin1String(secret)))
                    << shown << ": " << run.err.toStdString();
                EXPECT_FALSE(run.out.contains(QLatin1String(secret))) << shown;
            }
        }
        EXPECT_EQ(filesIn(work), QStringList()) << address;
    }
}

// A file that is not an acts database is refused by sync and query before anything in it
// changes: its bytes stay, and nothing is left beside it.
TEST(SqliteDatabase, AForeignFileIsNeverChanged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString unit = dir.filePath(QStringLiteral("unit"));
    ASSERT_TRUE(makeUnit(unit, 22, 3));
    struct Case
    {
        const char* name;
        const char* sql; // null: not SQLite at all
    };
    const Case cases[] = {
        {"another program's tables", "CREATE TABLE notes (id INTEGER, body TEXT);"
                                     "INSERT INTO notes VALUES (1, 'keep');"},
        {"a table of our name", "CREATE TABLE units (id INTEGER, label TEXT);"
                                "INSERT INTO units VALUES (1, 'theirs');"},
        {"their own schema_version", "CREATE TABLE schema_version (installed_rank INTEGER, "
                                     "script TEXT); INSERT INTO schema_version VALUES (1, 'x');"},
        {"our names, not our columns",
         "CREATE TABLE schema_version (version INTEGER); INSERT INTO schema_version VALUES (2);"
         "CREATE TABLE units (id INTEGER, label TEXT); CREATE TABLE acts (id INTEGER);"
         "CREATE TABLE entries (id INTEGER);"},
        {"not a database", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString folder = dir.filePath(QString::fromUtf8(c.name));
        ASSERT_TRUE(QDir().mkpath(folder));
        const QString db = folder + u("/foreign.sqlite");
        if (c.sql) {
            sqlite3* handle = nullptr;
            ASSERT_EQ(sqlite3_open(QFile::encodeName(db).constData(), &handle), SQLITE_OK);
            EXPECT_EQ(sqlite3_exec(handle, c.sql, nullptr, nullptr, nullptr), SQLITE_OK);
            sqlite3_close(handle);
        } else {
            ASSERT_TRUE(writeAll(db, QByteArray(4096, 'x')));
        }
        const QByteArray before = readAll(db);
        ASSERT_FALSE(before.isEmpty());
        for (const QStringList& args :
             {QStringList{QStringLiteral("sync"), QStringLiteral("--db"), db, unit},
              QStringList{QStringLiteral("query"), QStringLiteral("--db"), db,
                          QStringLiteral("analyze")}}) {
            const CliRun run = cli(args);
            EXPECT_EQ(run.exitCode, 1) << args[0].toStdString();
            EXPECT_TRUE(run.err.contains(QStringLiteral("не база актов")))
                << args[0].toStdString() << ": " << run.err.toStdString();
        }
        EXPECT_EQ(readAll(db), before);
        EXPECT_EQ(filesIn(folder), QStringList{QStringLiteral("foreign.sqlite")});
    }
}

// Tables of our names that are not ours (in the file, or in the server's schema): refused,
// and left as they were.
TEST_P(DatabaseCli, ForeignTablesOfOurNamesAreRefused)
{
    const QString unit = dir.filePath(QStringLiteral("unit"));
    ASSERT_TRUE(makeUnit(unit, 23, 3));
    ASSERT_TRUE(execute("CREATE TABLE units (id INTEGER, label TEXT);"
                        "INSERT INTO units VALUES (7, 'theirs');"));
    const QByteArray before = postgres() ? QByteArray() : readAll(db);
    const CliRun run = sync(unit);
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(QStringLiteral("чужие таблицы (units)"))) << run.err.toStdString();
    EXPECT_EQ(countsOf(run), SyncCounts{});
    if (postgres()) {
        // Nothing of ours was made beside them, and their row is theirs still.
        EXPECT_TRUE(execute("DO $$ BEGIN IF to_regclass('schema_version') IS NOT NULL OR "
                            "(SELECT label FROM units WHERE id = 7) <> 'theirs' THEN "
                            "RAISE EXCEPTION 'changed'; END IF; END $$"));
    } else {
        EXPECT_EQ(readAll(db), before);
    }
}

// Two first syncs into one new database at once: one makes the schema, the other waits for
// it and loads; both end well, round after round.
TEST_P(DatabaseCli, TwoFirstSyncsAtOnceBothLoad)
{
    const QString first = dir.filePath(QStringLiteral("first"));
    const QString second = dir.filePath(QStringLiteral("second"));
    ASSERT_TRUE(makeUnit(first, 24, 30));
    ASSERT_TRUE(makeUnit(second, 25, 30));
    const int rounds = postgres() ? 3 : 6;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE(round);
        if (round > 0) {
            if (postgres()) {
                QString error;
                pgName = QStringLiteral("acts%1").arg(++s_databases);
                ASSERT_TRUE(s_server->createDatabase(pgName, db, error)) << error.toStdString();
            } else {
                db = dir.filePath(QStringLiteral("round%1.sqlite").arg(round));
            }
        }
        QProcess a, b;
        a.start(QStringLiteral(DORVANT_CLI),
                {QStringLiteral("sync"), QStringLiteral("--db"), db, first});
        b.start(QStringLiteral(DORVANT_CLI),
                {QStringLiteral("sync"), QStringLiteral("--db"), db, second});
        for (QProcess* p : {&a, &b}) {
            ASSERT_TRUE(p->waitForFinished(60000));
            const QString err = QString::fromUtf8(p->readAllStandardError());
            EXPECT_EQ(p->exitCode(), 0) << err.toStdString();
            const CliRun run{p->exitCode(), QString::fromUtf8(p->readAllStandardOutput()), err};
            EXPECT_EQ(countsOf(run).loaded, 30) << run.out.toStdString();
        }
        EXPECT_EQ(countsOf(sync(first)), (SyncCounts{30, 0, 30, 0, 0}));
        EXPECT_EQ(countsOf(sync(second)), (SyncCounts{30, 0, 30, 0, 0}));
    }
}

namespace {

// dorvant-cli run as another account (setpriv), from a copy every account can run.
struct SystemAccount
{
    uid_t uid;
    gid_t gid;
    QString program;

    CliRun run(const QStringList& args) const
    {
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), QStringLiteral("/tmp"));
        env.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        process.setProcessEnvironment(env);
        process.start(QStringLiteral("setpriv"),
                      QStringList{QStringLiteral("--reuid=%1").arg(uid),
                                  QStringLiteral("--regid=%1").arg(gid),
                                  QStringLiteral("--clear-groups"), QStringLiteral("--"), program} +
                          args);
        CliRun out;
        if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit) {
            out.exitCode = process.exitCode();
            out.out = QString::fromUtf8(process.readAllStandardOutput());
            out.err = QString::fromUtf8(process.readAllStandardError());
        }
        return out;
    }
};

} // namespace

// An owner syncs, another account reads: the reader leaves nothing that blocks the owner's
// next sync, a reader that would have to create files is refused with the reason, and files
// another account left are named with their owner.
TEST(SqliteDatabase, AnotherAccountsReadNeverBlocksTheOwner)
{
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to run dorvant-cli as two other accounts (setpriv)";
    }
    // getpwnam's answer lives until its next call: each is copied at once.
    SystemAccount owner{}, reader{};
    for (auto [name, account] : {std::pair{"daemon", &owner}, std::pair{"nobody", &reader}}) {
        const passwd* found = ::getpwnam(name);
        if (!found) {
            GTEST_SKIP() << "no account " << name << " to run as";
        }
        account->uid = found->pw_uid;
        account->gid = found->pw_gid;
    }
    QTemporaryDir dir(QStringLiteral("/tmp/dorvant-accounts-XXXXXX"));
    ASSERT_TRUE(dir.isValid());
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);
    const QString program = dir.filePath(QStringLiteral("dorvant-cli"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(DORVANT_CLI), program));
    owner.program = reader.program = program;
    const QString unit = dir.filePath(QStringLiteral("unit"));
    ASSERT_TRUE(makeUnit(unit, 26, 20, {}, false));
    ASSERT_EQ(::system(QStringLiteral("chmod -R a+rX '%1'").arg(dir.path()).toUtf8().constData()),
              0);
    // The owner's folder, which the reader may write too (a shared folder) or not.
    const QString folder = dir.filePath(QStringLiteral("db"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const QByteArray nativeFolder = QFile::encodeName(folder);
    ASSERT_EQ(::chown(nativeFolder.constData(), owner.uid, owner.gid), 0);
    ASSERT_EQ(::chmod(nativeFolder.constData(), 0777), 0);
    const QString db = folder + u("/acts.sqlite");
    const QStringList syncArgs{QStringLiteral("sync"), QStringLiteral("--db"), db, unit};
    const QStringList queryArgs{QStringLiteral("query"),   QStringLiteral("--db"),    db,
                                QStringLiteral("overdue"), QStringLiteral("--today"), kToday};

    const CliRun first = owner.run(syncArgs);
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    const QStringList ownerFiles = filesIn(folder);
    const CliRun read = reader.run(queryArgs);
    ASSERT_EQ(read.exitCode, 0) << read.err.toStdString();
    EXPECT_EQ(read.out, owner.run(queryArgs).out);
    EXPECT_EQ(filesIn(folder), ownerFiles);
    std::mt19937 random(27);
    ASSERT_TRUE(save(unit + u("/ПД-3.cod"), randomAct(random, false)));
    const CliRun again = owner.run(syncArgs);
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(countsOf(again).loaded, 1);

    // Without the -wal and -shm files (as an older version left the database), a reader
    // would make them its own: refused, nothing made; unable to make them, refused too.
    for (const char* suffix : {"-wal", "-shm"}) {
        ASSERT_TRUE(QFile::remove(db + QLatin1String(suffix)));
    }
    const QStringList bare = filesIn(folder);
    for (const mode_t mode : {mode_t(0777), mode_t(0755)}) {
        ASSERT_EQ(::chmod(nativeFolder.constData(), mode), 0);
        const CliRun refused = reader.run(queryArgs);
        EXPECT_EQ(refused.exitCode, 1) << mode;
        EXPECT_TRUE(refused.err.contains(mode == 0755 ? QStringLiteral("нет прав на запись в папку")
                                                      : QStringLiteral("daemon")))
            << refused.err.toStdString();
        EXPECT_FALSE(refused.err.contains(QStringLiteral("не база актов")));
        EXPECT_EQ(filesIn(folder), bare) << mode;
    }
    ASSERT_EQ(::chmod(nativeFolder.constData(), 0777), 0);
    EXPECT_EQ(owner.run(queryArgs).exitCode, 0);

    // Files another account left (as a reader of an older version did): the owner's sync
    // names them and their owner, and changes nothing.
    for (const char* suffix : {"-wal", "-shm"}) {
        const QByteArray file = QFile::encodeName(db) + suffix;
        ASSERT_TRUE(writeAll(QFile::decodeName(file), {}));
        ASSERT_EQ(::chown(file.constData(), reader.uid, reader.gid), 0);
        ASSERT_EQ(::chmod(file.constData(), 0644), 0);
    }
    const QByteArray before = readAll(db);
    const CliRun blocked = owner.run(syncArgs);
    EXPECT_EQ(blocked.exitCode, 1);
    EXPECT_TRUE(blocked.err.contains(QStringLiteral("acts.sqlite-shm")) &&
                blocked.err.contains(QStringLiteral("nobody")))
        << blocked.err.toStdString();
    EXPECT_EQ(readAll(db), before);
}

namespace {

// A plain TCP socket on 127.0.0.1 that accepts connections (the kernel does) and never
// answers; closed when the test ends, also when it fails.
class SilentServer
{
public:
    SilentServer()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof address;
        if (m_socket >= 0 &&
            ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
            ::listen(m_socket, 16) == 0 &&
            ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) == 0) {
            m_port = ntohs(address.sin_port);
        }
    }
    ~SilentServer()
    {
        if (m_socket >= 0) {
            ::close(m_socket);
        }
    }
    int port() const { return m_port; }

private:
    int m_socket = -1;
    int m_port = 0;
};

// Processes stopped with SIGSTOP, continued when the test ends, also when it fails.
struct Frozen
{
    std::vector<pid_t> pids;
    explicit Frozen(std::vector<pid_t> stopped) : pids(std::move(stopped))
    {
        for (const pid_t pid : pids) {
            ::kill(pid, SIGSTOP);
        }
    }
    ~Frozen()
    {
        for (const pid_t pid : pids) {
            ::kill(pid, SIGCONT);
        }
    }
};

// The command run, with how long it took.
CliRun timed(const QStringList& args, qint64& ms)
{
    QElapsedTimer clock;
    clock.start();
    CliRun run = cli(args);
    ms = clock.elapsed();
    return run;
}

} // namespace

// A server that takes the connection and never answers, a postmaster stopped with SIGSTOP,
// and a server stopped while a statement waits: sync and query end within their limits (the
// address's connect_timeout, the statement's limit and some seconds more) with a message.
TEST(PostgresDatabase, AFrozenServerEndsTheCommands)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString unit = dir.filePath(QStringLiteral("unit"));
    ASSERT_TRUE(makeUnit(unit, 28, 20, {}, false));
    const auto commands = [&](const QString& db) {
        return QList<QStringList>{
            {QStringLiteral("sync"), QStringLiteral("--db"), db, unit},
            {QStringLiteral("query"), QStringLiteral("--db"), db, QStringLiteral("overdue")}};
    };

    SilentServer silent;
    ASSERT_GT(silent.port(), 0);
    for (const QStringList& args :
         commands(QStringLiteral("postgresql://postgres@127.0.0.1:%1/acts?connect_timeout=2")
                      .arg(silent.port()))) {
        qint64 ms = 0;
        const CliRun run = timed(args, ms);
        EXPECT_EQ(run.exitCode, 1) << args[0].toStdString();
        EXPECT_TRUE(run.err.contains(QStringLiteral("сервер базы недоступен")))
            << run.err.toStdString();
        EXPECT_LT(ms, 12000) << args[0].toStdString();
    }

    PostgresServer server;
    QString error, db;
    ASSERT_TRUE(server.start(error)) << error.toStdString();
    ASSERT_TRUE(server.createDatabase(QStringLiteral("acts"), db, error)) << error.toStdString();
    db += QStringLiteral("&connect_timeout=2");
    ASSERT_EQ(cli(commands(db)[0]).exitCode, 0);
    {
        const std::vector<pid_t> processes = server.processes();
        ASSERT_FALSE(processes.empty());
        const Frozen postmaster({processes.front()});
        for (const QStringList& args : commands(db)) {
            qint64 ms = 0;
            const CliRun run = timed(args, ms);
            EXPECT_EQ(run.exitCode, 1) << args[0].toStdString();
            EXPECT_TRUE(run.err.contains(QStringLiteral("сервер базы недоступен")))
                << run.err.toStdString();
            EXPECT_LT(ms, 12000) << args[0].toStdString();
        }
    }

    // A statement waits for a lock another session holds: the server ends it at the
    // statement limit; with the whole server frozen meanwhile, the program stops waiting.
    QProcess holder;
    holder.start(QStringLiteral("/usr/lib/postgresql/15/bin/psql"),
                 {QStringLiteral("-h"), server.socketFolder(), QStringLiteral("-U"),
                  QStringLiteral("postgres"), QStringLiteral("-d"), QStringLiteral("acts"),
                  QStringLiteral("-c"),
                  QStringLiteral("BEGIN; LOCK TABLE acts IN ACCESS EXCLUSIVE MODE; "
                                 "SELECT pg_sleep(60); COMMIT;")});
    const auto stopHolder = qScopeGuard([&] {
        holder.kill();
        holder.waitForFinished();
    });
    const auto waitFor = [&](const char* condition) {
        for (int i = 0; i < 200; ++i) {
            QString ignored;
            if (server.execute(QStringLiteral("acts"),
                               QStringLiteral("DO $$ BEGIN IF NOT (%1) THEN RAISE EXCEPTION "
                                              "'not yet'; END IF; END $$")
                                   .arg(QString::fromUtf8(condition)),
                               ignored)) {
                return true;
            }
            QThread::msleep(50);
        }
        return false;
    };
    const char* locked = "EXISTS (SELECT 1 FROM pg_locks l JOIN pg_class c ON c.oid = "
                         "l.relation WHERE c.relname = 'acts' AND l.granted AND "
                         "l.mode = 'AccessExclusiveLock')";
    ASSERT_TRUE(waitFor(locked));
    const QString limited = db + QStringLiteral("&options=-c%20statement_timeout%3D1000");
    qint64 ms = 0;
    const CliRun ended = timed(commands(limited)[1], ms);
    EXPECT_EQ(ended.exitCode, 1);
    EXPECT_TRUE(ended.err.contains(QStringLiteral("statement timeout"))) << ended.err.toStdString();
    EXPECT_LT(ms, 10000);

    // Frozen well before the server's limit of 3 s: only the program's own limit ends it.
    QProcess waiting;
    waiting.start(QStringLiteral(DORVANT_CLI),
                  commands(db + QStringLiteral("&options=-c%20statement_timeout%3D3000"))[1]);
    ASSERT_TRUE(waitFor("EXISTS (SELECT 1 FROM pg_locks WHERE NOT granted)"));
    QElapsedTimer clock;
    clock.start();
    {
        const Frozen all(server.processes());
        ASSERT_TRUE(waiting.waitForFinished(20000));
    }
    EXPECT_EQ(waiting.exitCode(), 1);
    EXPECT_TRUE(waiting.readAllStandardError().contains("не ответил"));
    EXPECT_LT(clock.elapsed(), 10000);
}
