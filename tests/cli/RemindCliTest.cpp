// people and remind through the program, against a mail server the test starts on the
// loopback, in a SQLite file and on a throwaway PostgreSQL server.
#include "common/text/Cp1251.h"
#include "editor/storage/ActFile.h"
#include "tests/support/CliRunner.h"
#include "tests/support/PostgresServer.h"
#include "tests/support/SmtpServer.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace dorvant;

namespace {

const QString kToday = QStringLiteral("12.03.2008"); // a Wednesday
DayNumber day(int d, int m)
{
    return dayNumber(QDate(2008, m, d));
}

const char* const kIvanov = "ivanov@pch1.example.ru";
const char* const kPd3 = "pd3@pch2.example.ru";
const char* const kSidorov = "sidorov@example.ru";

// An entry with its own text, so that a letter shows which entries it holds.
DefectEntry entry(const char* text, DayNumber deadline, const char* person,
                  DayNumber eliminated = 0)
{
    DefectEntry e;
    e.Place = cp("Стр.1");
    e.FreeText = cp(text);
    e.Deadline = deadline;
    e.Station = cp("Луга");
    e.SectionNo = "3";
    if (qstrcmp(person, "ПД") == 0) {
        e.ResponsibleIndex = 1; // shown as "ПД-3"
    } else {
        e.ResponsibleIndex = 5;
        e.ResponsibleText = cp(person);
    }
    e.EliminationDate = eliminated;
    return e;
}

bool saveAct(const QString& path, const char* inspection, const EntryList& entries)
{
    ActHeader header;
    header.InspectionDate = inspection;
    header.SectionNo = "3";
    header.Station = cp("Луга");
    QString error;
    return QDir().mkpath(QFileInfo(path).absolutePath()) &&
           SaveActFile(path, header, entries, error);
}

class RemindCli : public ::testing::TestWithParam<const char*>
{
protected:
    static void TearDownTestSuite() { s_server.reset(); }

    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        calendar = dir.filePath(QStringLiteral("Праздники.txt"));
        // Thursday off: three working days from Wednesday end on Tuesday, not Monday.
        ASSERT_TRUE(writeAll(calendar, "13.03.2008\n"));
        const QString one = dir.filePath(QStringLiteral("ПЧ-1"));
        const QString two = dir.filePath(QStringLiteral("ПЧ-2"));
        ASSERT_TRUE(saveAct(one + u("/ПД-1 01.03.2008.cod"), "01.03.2008",
                            {
                                entry("Излом рельса", day(10, 3), "Иванов И.И."),
                                entry("Выплеск", day(18, 3), "Иванов И.И."),
                                entry("Отрыв подкладки", day(5, 3), "Иванов И.И.", day(6, 3)),
                                entry("Угон пути", day(10, 3), "Петров П.П."),
                                entry("Зазор в стыке", day(25, 3), "Иванов И.И."),
                                entry("Износ крестовины", day(11, 3), "ПД"),
                                entry("Трещина накладки", day(11, 3), "Сидоров С.С."),
                                entry("Мусор", day(1, 3), "Орлов О.О.", day(2, 3)),
                            }));
        ASSERT_TRUE(saveAct(two + u("/ПД-3 05.03.2008.cod"), "05.03.2008",
                            {
                                entry("Просадка", day(12, 3), "Иванов И.И."),
                                entry("Ослабление <b>болтов</b> & гаек", day(9, 3), "ПД"),
                                entry("Негабарит", day(17, 3), "Сидоров С.С."),
                            }));
        ASSERT_TRUE(saveAct(two + u("/Отработанные/ПД-3 01.02.2008.cod"), "01.02.2008",
                            {entry("Старый дефект", day(4, 2), "Иванов И.И.", day(5, 2))}));
        useNewDatabase();
    }

    void useNewDatabase()
    {
        ++s_databases;
        if (QLatin1String(GetParam()) == QLatin1String("sqlite")) {
            db = dir.filePath(QStringLiteral("acts%1.sqlite").arg(s_databases));
        } else {
            QString error;
            if (!s_server) {
                s_server = std::make_unique<PostgresServer>();
                if (!s_server->start(error)) {
                    s_server.reset();
                    FAIL() << "PostgreSQL did not start: " << error.toStdString();
                }
            }
            ASSERT_TRUE(
                s_server->createDatabase(QStringLiteral("remind%1").arg(s_databases), db, error))
                << error.toStdString();
        }
        for (const char* unit : {"ПЧ-1", "ПЧ-2"}) {
            const CliRun synced =
                cli({QStringLiteral("sync"), QStringLiteral("--db"), db, dir.filePath(u(unit))});
            ASSERT_EQ(synced.exitCode, 0) << synced.err.toStdString();
        }
        for (const QStringList& person : {QStringList{u("Иванов И.И."), u(kIvanov)},
                                          {u("ПД-3"), u(kPd3), u("ПЧ-2")},
                                          {u("сидоров  с.с."), u(kSidorov)},
                                          {u("Кузнецов К.К."), u("kuz@example.ru")}}) {
            QStringList args{QStringLiteral("set"), person[0], QStringLiteral("--email"),
                             person[1]};
            if (person.size() > 2) {
                args << QStringLiteral("--unit") << person[2];
            }
            const CliRun set = people(args);
            ASSERT_EQ(set.exitCode, 0) << set.err.toStdString();
        }
    }

    CliRun people(const QStringList& args)
    {
        return cli(QStringList{QStringLiteral("people"), QStringLiteral("--db"), db} + args);
    }

    CliRun remind(const QStringList& extra, bool withCalendar = true)
    {
        QStringList args{QStringLiteral("remind"),
                         QStringLiteral("--db"),
                         db,
                         QStringLiteral("--from"),
                         QStringLiteral("dorvant@pch.example.ru"),
                         QStringLiteral("--today"),
                         kToday,
                         QStringLiteral("--base-url"),
                         QStringLiteral("https://dorvant.example/")};
        if (withCalendar) {
            args << QStringLiteral("--calendar") << calendar;
        }
        return cli(args + extra);
    }

    CliRun remindThrough(const SmtpServer& server)
    {
        return remind({QStringLiteral("--smtp"), server.url()});
    }

    // Each message's recipient, in the order they came.
    static QStringList recipients(const SmtpServer& server, int from = 0)
    {
        QStringList out;
        const QStringList messages = server.messages();
        for (int i = from; i < messages.size(); ++i) {
            out << SmtpServer::envelope(messages[i]).value(u("to")).toArray().at(0).toString();
        }
        return out;
    }

    QTemporaryDir dir;
    QString db;
    QString calendar;
    static std::unique_ptr<PostgresServer> s_server;
    static int s_databases;
};

std::unique_ptr<PostgresServer> RemindCli::s_server;
int RemindCli::s_databases = 0;

// The line of `text` that holds `marker`, empty when none.
QString lineWith(const QString& text, const QString& marker)
{
    for (const QString& line : text.split(u'\n')) {
        if (line.contains(marker)) {
            return line;
        }
    }
    return {};
}

} // namespace

// Who gets what: due within the working days of the calendar, overdue, not what is
// eliminated, far off, in a worked-out act or of a person without an address; a person of
// one unit only there; each letter a MIME message with both parts in UTF-8; a dry run sends
// and records nothing, a second run the same day sends nothing.
TEST_P(RemindCli, EachPersonGetsTheirDueAndOverdueDefects)
{
    SmtpServer server;
    QString error;
    ASSERT_TRUE(server.start(dir.filePath(QStringLiteral("mail")), {}, error))
        << error.toStdString();

    // Without the calendar Monday is the third working day: Tuesday's deadline is not due.
    const CliRun dry = remind({QStringLiteral("--dry-run")}, false);
    ASSERT_EQ(dry.exitCode, 0) << dry.err.toStdString();
    EXPECT_TRUE(dry.out.contains(u("Кому: Иванов И.И. <ivanov@pch1.example.ru>")))
        << dry.out.toStdString();
    EXPECT_TRUE(dry.out.contains(u("Излом рельса")));
    EXPECT_FALSE(dry.out.contains(u("Выплеск")));
    EXPECT_TRUE(server.messages().isEmpty());

    const CliRun run = remindThrough(server);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(recipients(server), (QStringList{u(kIvanov), u(kPd3), u(kSidorov)}));

    QHash<QString, QJsonObject> letters; // by recipient
    for (const QString& path : server.messages()) {
        const QJsonObject letter = SmtpServer::parse(path);
        const QString to = SmtpServer::envelope(path).value(u("to")).toArray().at(0).toString();
        SCOPED_TRACE(to.toStdString());
        EXPECT_EQ(letter.value(u("type")).toString(), u("multipart/alternative"));
        EXPECT_TRUE(letter.value(u("defects")).toArray().isEmpty());
        EXPECT_TRUE(letter.value(u("subject")).toString().contains(u("12.03.2008")));
        EXPECT_TRUE(letter.value(u("to")).toString().contains(u("<") + to + u(">")));
        const QJsonArray parts = letter.value(u("parts")).toArray();
        ASSERT_EQ(parts.size(), 2);
        EXPECT_EQ(parts[0].toObject().value(u("type")).toString(), u("text/plain"));
        EXPECT_EQ(parts[1].toObject().value(u("type")).toString(), u("text/html"));
        for (const QJsonValue part : parts) {
            EXPECT_EQ(part.toObject().value(u("charset")).toString(), u("utf-8"));
        }
        letters.insert(to, letter);
    }
    const auto part = [&](const char* to, int n) {
        return letters.value(u(to))
            .value(u("parts"))
            .toArray()[n]
            .toObject()
            .value(u("text"))
            .toString();
    };

    struct Case
    {
        const char* defect;
        const char* to; // null: in no letter
        const char* state;
    };
    const Case cases[] = {
        {"Излом рельса", kIvanov, "срок 10.03.2008, просрочено на 2 дня"},
        {"Выплеск", kIvanov, "срок 18.03.2008, осталось 3 рабочих дня"},
        {"Просадка", kIvanov, "срок истекает сегодня"},
        {"Отрыв подкладки", nullptr, "eliminated"},
        {"Угон пути", nullptr, "no address"},
        {"Зазор в стыке", nullptr, "beyond the working days"},
        {"Износ крестовины", nullptr, "ПД-3 of the other unit"},
        {"Старый дефект", nullptr, "worked-out act"},
        {"Ослабление <b>болтов</b> & гаек", kPd3, "просрочено на 3 дня"},
        {"Трещина накладки", kSidorov, "просрочено на 1 день"},
        {"Негабарит", kSidorov, "осталось 2 рабочих дня"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.defect);
        for (const char* to : {kIvanov, kPd3, kSidorov}) {
            const QString line = lineWith(part(to, 0), u(c.defect));
            if (c.to && qstrcmp(c.to, to) == 0) {
                EXPECT_TRUE(line.contains(u(c.state))) << line.toStdString();
            } else {
                EXPECT_TRUE(line.isEmpty()) << to << ": " << line.toStdString();
            }
        }
    }
    // Grouped by unit, then act, each act with the link to its page.
    const QString ivanov = part(kIvanov, 0);
    EXPECT_LT(ivanov.indexOf(u("Подразделение «ПЧ-1»")), ivanov.indexOf(u("Излом рельса")));
    EXPECT_LT(ivanov.indexOf(u("Выплеск")), ivanov.indexOf(u("Подразделение «ПЧ-2»")));
    EXPECT_LT(ivanov.indexOf(u("Подразделение «ПЧ-2»")), ivanov.indexOf(u("Просадка")));
    EXPECT_EQ(ivanov.count(u("https://dorvant.example/acts/")), 2);
    EXPECT_TRUE(part(kIvanov, 1).contains(u("<a href=\"https://dorvant.example/acts/")));
    // The act's texts are escaped in the HTML.
    EXPECT_TRUE(part(kPd3, 1).contains(u("Ослабление &lt;b&gt;болтов&lt;/b&gt; &amp; гаек")));
    EXPECT_FALSE(part(kPd3, 1).contains(u("<b>болтов")));

    const CliRun again = remindThrough(server);
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_EQ(server.messages().size(), 3);
    EXPECT_EQ(again.out.count(u("уже отправлено сегодня")), 3) << again.out.toStdString();
}

// A refused recipient and a connection dropped halfway are reported, the exit code says so,
// what went out stays recorded and the next run sends exactly the rest.
TEST_P(RemindCli, WhatWasNotSentIsSentByTheNextRun)
{
    struct Case
    {
        const char* name;
        QStringList options;
        QStringList first;    // the recipients of the first run
        QStringList reported; // in its errors
        QStringList rest;     // of the next run
    };
    const Case cases[] = {
        {"refused",
         {QStringLiteral("--refuse"), u(kPd3)},
         {u(kIvanov), u(kSidorov)},
         {u("сервер не принял письмо для ПД-3 (ПЧ-2) <pd3@pch2.example.ru>: 550 5.1.1")},
         {u(kPd3)}},
        {"dropped",
         {QStringLiteral("--drop-after"), QStringLiteral("1")},
         {u(kIvanov)},
         {u("письмо для ПД-3 (ПЧ-2) <pd3@pch2.example.ru> не отправлено: нет связи"),
          u("письмо для сидоров с.с. <sidorov@example.ru> не отправлено: почтовый сервер "
            "перестал отвечать")},
         {u(kPd3), u(kSidorov)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useNewDatabase();
        SmtpServer server;
        QString error;
        ASSERT_TRUE(
            server.start(dir.filePath(QStringLiteral("mail-%1").arg(u(c.name))), c.options, error))
            << error.toStdString();
        const CliRun first = remindThrough(server);
        EXPECT_EQ(first.exitCode, 1) << first.err.toStdString();
        EXPECT_EQ(recipients(server), c.first);
        for (const QString& reported : c.reported) {
            EXPECT_TRUE(first.err.contains(reported)) << first.err.toStdString();
        }
        SmtpServer working;
        ASSERT_TRUE(
            working.start(dir.filePath(QStringLiteral("mail-%1-next").arg(u(c.name))), {}, error))
            << error.toStdString();
        const CliRun next = remindThrough(working);
        EXPECT_EQ(next.exitCode, 0) << next.err.toStdString();
        EXPECT_EQ(recipients(working), c.rest);
        EXPECT_EQ(remindThrough(working).exitCode, 0);
        EXPECT_EQ(working.messages().size(), c.rest.size());
    }
}

// The addresses: set, changed, removed; list marks a name no act uses; --missing lists the
// responsible people of open defects without an address, each in its unit.
TEST_P(RemindCli, PeopleAreListedAgainstTheActs)
{
    const CliRun list = people({QStringLiteral("list")});
    ASSERT_EQ(list.exitCode, 0) << list.err.toStdString();
    EXPECT_EQ(list.out.toStdString(),
              "Иванов И.И.\tвсе подразделения\tivanov@pch1.example.ru\n"
              "Кузнецов К.К.\tвсе подразделения\tkuz@example.ru\tнет в актах\n"
              "ПД-3\tПЧ-2\tpd3@pch2.example.ru\n"
              "сидоров с.с.\tвсе подразделения\tsidorov@example.ru\n");
    const CliRun missing = people({QStringLiteral("list"), QStringLiteral("--missing")});
    ASSERT_EQ(missing.exitCode, 0) << missing.err.toStdString();
    // Орлов's only defect is eliminated; ПД-3 has an address in ПЧ-2 only.
    EXPECT_EQ(missing.out.toStdString(), "ПЧ-1\tПД-3\nПЧ-1\tПетров П.П.\n");

    const CliRun changed = people({QStringLiteral("set"), u("Иванов И.И."),
                                   QStringLiteral("--email"), QStringLiteral("ii@example.ru")});
    EXPECT_EQ(changed.exitCode, 0);
    EXPECT_TRUE(changed.err.contains(u("изменён"))) << changed.err.toStdString();
    EXPECT_EQ(people({QStringLiteral("remove"), u("ПД-3")}).exitCode, 1); // not for every unit
    const CliRun removed =
        people({QStringLiteral("remove"), u("ПД-3"), QStringLiteral("--unit"), u("ПЧ-2")});
    EXPECT_EQ(removed.exitCode, 0) << removed.err.toStdString();
    const CliRun json = people({QStringLiteral("list"), QStringLiteral("--json")});
    const QJsonArray rows = QJsonDocument::fromJson(json.out.toUtf8()).array();
    ASSERT_EQ(rows.size(), 3) << json.out.toStdString();
    EXPECT_EQ(rows[0].toObject().value(u("Email")).toString(), u("ii@example.ru"));
    EXPECT_EQ(rows[1].toObject().value(u("Used")).toBool(), false);
    const CliRun after = people({QStringLiteral("list"), QStringLiteral("--missing")});
    EXPECT_EQ(after.out.toStdString(), "ПЧ-1\tПД-3\nПЧ-1\tПетров П.П.\nПЧ-2\tПД-3\n");
}

// import takes the whole file or nothing; a bad line is named by its number.
TEST_P(RemindCli, ImportTakesTheWholeFileOrNothing)
{
    struct Case
    {
        const char* name;
        QByteArray file;
        int exitCode;
        const char* message;
        int peopleAfter;
    };
    const Case cases[] = {
        {"header and semicolons",
         "Имя;Адрес;Подразделение\r\nПетров П.П.;petrov@example.ru;ПЧ-1\r\n\"Орлов О.О.\";"
         "orlov@example.ru\r\n",
         0, "Записано адресов: 2", 6},
        {"commas in Windows-1251",
         cp("Петров П.П.,petrov2@example.ru\nПД-3,pd3@pch1.example.ru,ПЧ-1\n"), 0,
         "Записано адресов: 2", 6},
        {"a bad address",
         "Петров П.П.;petrov@example.ru\nОрлов О.О.;orlov@example.ru\nСмирнов;smirnov@\n", 1,
         "строка 3: «smirnov@» не похоже на адрес", 4},
        {"a missing address", "Петров П.П.;petrov@example.ru\nОрлов О.О.\n", 1, "строка 2: нужно",
         4},
        {"a person twice", "Петров П.П.;a@example.ru\nПетров П.П.;b@example.ru\n", 1,
         "строка 2: «Петров П.П.» уже есть в строке 1", 4},
        {"a header alone", "name;email\n", 1, "нет ни одной строки", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        useNewDatabase();
        const QString file = dir.filePath(QStringLiteral("people.csv"));
        ASSERT_TRUE(writeAll(file, c.file));
        const CliRun imported = people({QStringLiteral("import"), file});
        EXPECT_EQ(imported.exitCode, c.exitCode) << imported.err.toStdString();
        EXPECT_TRUE(imported.err.contains(u(c.message))) << imported.err.toStdString();
        const CliRun json = people({QStringLiteral("list"), QStringLiteral("--json")});
        EXPECT_EQ(QJsonDocument::fromJson(json.out.toUtf8()).array().size(), c.peopleAfter)
            << json.out.toStdString();
    }
}

// The transport and the arguments, the same whatever the database: in SQLite only.
class RemindSqlite : public RemindCli
{
};

// STARTTLS and a login: the password from a file, never in an output; a wrong one stops the
// run with the server's answer.
TEST_P(RemindSqlite, StartTlsAndLogin)
{
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
    ASSERT_TRUE(openssl.waitForFinished(60000) && openssl.exitCode() == 0)
        << openssl.readAllStandardError().toStdString();
    const QString secret = dir.filePath(QStringLiteral("secret"));
    const QString wrong = dir.filePath(QStringLiteral("wrong"));
    ASSERT_TRUE(writeAll(secret, "Kx9-pa55word-Zq\n"));
    ASSERT_TRUE(writeAll(wrong, "Wr0ng-pa55word\n"));
    SmtpServer server;
    QString error;
    ASSERT_TRUE(server.start(dir.filePath(QStringLiteral("mail")),
                             {QStringLiteral("--tls"), cert, key, QStringLiteral("--login"),
                              QStringLiteral("dorvant"), secret},
                             error))
        << error.toStdString();
    const auto run = [&](const QString& passwordFile) {
        return remind({QStringLiteral("--smtp"), server.url(), QStringLiteral("--starttls"),
                       QStringLiteral("--smtp-ca"), cert, QStringLiteral("--smtp-user"),
                       QStringLiteral("dorvant"), QStringLiteral("--smtp-password-file"),
                       passwordFile});
    };
    const CliRun refused = run(wrong);
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(u("почтовый сервер не принял вход")))
        << refused.err.toStdString();
    EXPECT_TRUE(server.messages().isEmpty());
    const CliRun sent = run(secret);
    EXPECT_EQ(sent.exitCode, 0) << sent.err.toStdString();
    ASSERT_EQ(server.messages().size(), 3);
    EXPECT_TRUE(SmtpServer::envelope(server.messages()[0]).value(u("tls")).toBool());
    for (const CliRun& r : {refused, sent}) {
        EXPECT_FALSE((r.out + r.err).contains(u("pa55word")));
    }
}

// Every bad input is refused with its reason before anything is sent.
TEST_P(RemindSqlite, BadInputIsRefused)
{
    const QString smtp = QStringLiteral("smtp://127.0.0.1:9");
    struct Case
    {
        const char* name;
        QStringList args;
        const char* message;
    };
    const Case cases[] = {
        {"no server", {}, "не указан почтовый сервер"},
        {"not an SMTP address",
         {QStringLiteral("--smtp"), QStringLiteral("http://127.0.0.1")},
         "ждёт адрес smtp://"},
        {"a password in the address",
         {QStringLiteral("--smtp"), QStringLiteral("smtp://u:Secret7@127.0.0.1:25")},
         "имя и пароль в адресе не принимаются"},
        {"a login without encryption",
         {QStringLiteral("--smtp"), smtp, QStringLiteral("--smtp-user"), QStringLiteral("u")},
         "нужен --starttls или smtps://"},
        {"a login without a password",
         {QStringLiteral("--smtp"), smtp, QStringLiteral("--starttls"),
          QStringLiteral("--smtp-user"), QStringLiteral("u")},
         "нужен пароль"},
        {"a bad sender",
         {QStringLiteral("--smtp"), smtp, QStringLiteral("--from"), QStringLiteral("me")},
         "--from: «me» не похоже на адрес"},
        {"a bad link base",
         {QStringLiteral("--smtp"), smtp, QStringLiteral("--base-url"), QStringLiteral("ftp://x")},
         "--base-url ждёт адрес веб-службы"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CliRun r = remind(c.args);
        EXPECT_EQ(r.exitCode, 1);
        EXPECT_TRUE(r.err.contains(u(c.message))) << r.err.toStdString();
        EXPECT_FALSE(r.err.contains(u("Secret7")));
    }
}

INSTANTIATE_TEST_SUITE_P(Backends, RemindCli, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return std::string(info.param); });
INSTANTIATE_TEST_SUITE_P(Sqlite, RemindSqlite, ::testing::Values("sqlite"),
                         [](const auto& info) { return std::string(info.param); });
