// The web service's pages and answers for a directorate account, a unit account and no
// account: who may see what, the CSRF tokens, the sign-in throttle, expired sessions, hostile
// input, the search and the lists' links to their acts, and the JSON against `dorvant-cli
// query` and `show --json`.
#include "common/text/Cp1251.h"
#include "editor/storage/ActFile.h"
#include "tests/support/CliRunner.h"
#include "tests/support/ServerProcess.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPictures.h"
#include "tests/support/WebClient.h"
#include "tests/support/ZipParts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <sqlite3.h>

using namespace dorvant;

namespace {

// The tests act as browsers against a real service process: SetUpTestSuite() builds act files,
// attaches photos, syncs them into one SQLite database, adds accounts and starts the service once.
// The ServerPages tests then share that database, so a test that locks an account or changes a
// password adds its own, and each test signs in anew because another may have expired the
// sessions. Expected answers come from fixed tables or from running the command line on the same
// data. The ServerAnswers tests at the end build databases of their own, since they rewrite acts
// while the service runs.
const DayNumber kToday = dayNumber(QDate(2008, 3, 12));

// Act files hold their texts in Windows-1251 while this source is UTF-8, so literals pass through
// here before they enter an entry or a header.
QByteArray cp(const char* utf8)
{
    return toCp1251(QString::fromUtf8(utf8));
}

// Dates are given as offsets from kToday, so a row shows at once which list it belongs to: -5, 0
// is open and overdue since 07.03.2008, 2, 0 is due on 14.03.2008, and -3, -1 was due on
// 09.03.2008 but done on 11.03.2008, hence late.
DefectEntry entry(const char* station, const char* place, int deadlineFromToday,
                  int eliminatedFromToday, int responsible)
{
    DefectEntry e;
    e.Station = cp(station);
    e.Place = cp(place);
    e.PhraseCode = 0;
    e.FreeText = cp("Убрать посторонние предметы");
    e.Deadline = kToday + deadlineFromToday;
    // An offset of 0 stands for "not eliminated" and is stored as 0, so this helper cannot express
    // work done today itself.
    e.EliminationDate = eliminatedFromToday == 0 ? 0 : kToday + eliminatedFromToday;
    e.ResponsibleIndex = static_cast<quint8>(responsible);
    e.SectionNo = "3";
    return e;
}

// Writes an act with a fixed header, so that acts differ only in path, date and entries. It
// creates the folder first and returns false if either that or the saving fails. An existing act
// at the path is replaced, which the sync tests at the end rely on.
bool saveAct(const QString& path, const char* date, const EntryList& entries)
{
    ActHeader h;
    h.InspectionDate = date;
    h.SectionNo = "3";
    h.Station = cp("Луговая");
    h.ForemanName = cp("Иванов И.И.");
    h.ChairmanName = cp("Петров П.П.");
    h.ChairmanPost = cp("ПЧ");
    h.Member1Name = cp("Смирнов А.А.");
    h.Member1Post = cp("ПДБ");
    h.Member2Name = cp("Орлов В.В.");
    h.Member2Post = cp("ПЧЗ");
    QString error;
    return QDir().mkpath(QFileInfo(path).absolutePath()) && SaveActFile(path, h, entries, error);
}

// Returns the command's exit code, or -1 if it did not start or finish within a minute. The args
// begin with the account's name, followed by its role and, for a unit account, its unit; the
// password goes through standard input.
int addUser(const QString& db, const QStringList& args, const QByteArray& password)
{
    QProcess process;
    process.start(
        QStringLiteral(DORVANT_CLI),
        QStringList{QStringLiteral("user"), QStringLiteral("add"), QStringLiteral("--db"), db} +
            args);
    process.write(password + '\n');
    process.closeWriteChannel();
    return process.waitForFinished(60000) ? process.exitCode() : -1;
}

// Encodes Cyrillic for a request line: /units/ПЧ-1 becomes /units/%D0%9F%D0%A7-1. The delimiters
// ?, & and = stay as they are, so a value that may contain them must go through
// QUrl::toPercentEncoding() instead, as the search test does.
std::string path(const QString& text)
{
    return QUrl(text).toString(QUrl::FullyEncoded).toStdString();
}

// Two units, two accounts and a running service over them, shared by the tests of the file.
class ServerPages : public ::testing::Test
{
protected:
    // Runs once before the first test of the class. The order matters: acts are saved before
    // photos are attached to them, both come before the syncs that fill the database, and the
    // service starts last, on finished data.
    static void SetUpTestSuite()
    {
        s_dir = new QTemporaryDir;
        const QString one = s_dir->filePath(QStringLiteral("ПЧ-1"));
        const QString two = s_dir->filePath(QStringLiteral("ПЧ-2"));
        // With today at 12.03.2008 the seven entries of both units give three overdue (07.03,
        // 10.03 and 08.03), one done late (09.03) and three still due (14.03, 13.03 and 15.03).
        // Луговая, Стр.1 stands in both acts of ПЧ-1 and makes the one repeat. The tables further
        // down count on these numbers, so a changed entry here changes them too.
        ASSERT_TRUE(
            saveAct(one + QStringLiteral("/ПД-3 01.03.2008.cod"), "01.03.2008",
                    {entry("Луговая", "Стр.1", -5, 0, 1), entry("Луговая", "Стр.2", 2, 0, 2),
                     entry("Сосновка", "Путь 1", -3, -1, 3)}));
        ASSERT_TRUE(
            saveAct(one + QStringLiteral("/ПД-3 05.03.2008.cod"), "05.03.2008",
                    {entry("Луговая", "Стр.1", -2, 0, 1), entry("Сосновка", "Путь 2", 1, 0, 4)}));
        ASSERT_TRUE(saveAct(two + QStringLiteral("/ПД-7 03.03.2008.cod"), "03.03.2008",
                            {entry("Мга", "Стр.5", -4, 0, 0), entry("Мга", "Стр.6", 3, 0, 2)}));
        // Photos of two defects of the first unit's act and one of the second unit's.
        const QString red = s_dir->filePath(QStringLiteral("red.jpg"));
        const QString blue = s_dir->filePath(QStringLiteral("blue.jpg"));
        // The date inside the JPEG is what the act's page and document later show as 02.03.2008;
        // the other picture is made without one.
        ASSERT_TRUE(WritePicture(red, DatedJpeg(64, 48, "2008:03:02 09:30:00")));
        ASSERT_TRUE(WritePicture(blue, EncodedPicture(48, 64, "jpeg", QColor(30, 30, 200))));
        // A picture's address is the SHA-256 of its file in hex, so the tests can work it out from
        // the source picture without asking the service.
        s_photo1 = QCryptographicHash::hash(readAll(red), QCryptographicHash::Sha256)
                       .toHex()
                       .toStdString();
        s_photo2 = QCryptographicHash::hash(readAll(blue), QCryptographicHash::Sha256)
                       .toHex()
                       .toStdString();
        // Each list holds the act, the entry's number counted from 1, and the picture. The red
        // picture is attached twice to one act, to entry 1 as "before" and to entry 3 as "after",
        // so one digest has to serve two captions.
        for (const QStringList& attach :
             {QStringList{one + QStringLiteral("/ПД-3 01.03.2008.cod"), QStringLiteral("1"), red},
              QStringList{one + QStringLiteral("/ПД-3 01.03.2008.cod"), QStringLiteral("3"), red,
                          QStringLiteral("--after")},
              QStringList{two + QStringLiteral("/ПД-7 03.03.2008.cod"), QStringLiteral("2"),
                          blue}}) {
            const CliRun run = cli(QStringList{QStringLiteral("attach")} + attach);
            ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
        }
        s_db = s_dir->filePath(QStringLiteral("acts.sqlite"));
        for (const QString& unit : {one, two}) {
            const CliRun sync = cli({QStringLiteral("sync"), unit, QStringLiteral("--db"), s_db});
            ASSERT_EQ(sync.exitCode, 0) << sync.err.toStdString();
        }
        // One account for each role: the directorate sees both units, chief1 only ПЧ-1. Accounts
        // live in the same database as the acts.
        ASSERT_EQ(addUser(s_db,
                          {QStringLiteral("boss"), QStringLiteral("--role"),
                           QStringLiteral("directorate")},
                          "пароль-дирекции"),
                  0);
        ASSERT_EQ(
            addUser(s_db,
                    {QStringLiteral("chief1"), QStringLiteral("--role"), QStringLiteral("unit"),
                     QStringLiteral("--unit"), QStringLiteral("ПЧ-1")},
                    "пароль-пч-1"),
            0);
        s_server = new ServerProcess;
        QString error;
        ASSERT_TRUE(s_server->start(
            {QStringLiteral("--db"), s_db, QStringLiteral("--today"), QStringLiteral("12.03.2008")},
            error))
            << error.toStdString();
    }
    // The service goes first because its database lies in the temporary folder that s_dir removes.
    // If the setup stopped early, the pointers are still null and deleting them does nothing.
    static void TearDownTestSuite()
    {
        delete s_server;
        delete s_dir;
    }

    // The number of the act at that path of the unit, as the act's page uses it.
    static qint64 actId(const char* file)
    {
        // Opens its own read-only connection beside the running service. A path that is not found
        // gives 0, which is no act's number, so callers can check for it.
        sqlite3* db = nullptr;
        sqlite3_open_v2(s_db.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
        sqlite3_stmt* st = nullptr;
        // The path is relative to its unit's folder and the unit is not part of the query, so the
        // act files of this fixture need names that differ between the units.
        sqlite3_prepare_v2(db, "SELECT id FROM acts WHERE path = ?", -1, &st, nullptr);
        sqlite3_bind_text(st, 1, file, -1, SQLITE_TRANSIENT);
        const qint64 id = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : 0;
        sqlite3_finalize(st);
        sqlite3_close(db);
        return id;
    }
    // Changes the service's database from outside while it runs, which lets a test move stored
    // times into the past instead of waiting. Whether the change took effect shows in the
    // service's next answers.
    static void sql(const char* statement)
    {
        sqlite3* db = nullptr;
        sqlite3_open(s_db.toUtf8().constData(), &db);
        sqlite3_exec(db, statement, nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }

    // Static, because gtest makes a new fixture object for every test while the data and the
    // service have to outlast them all.
    static QTemporaryDir* s_dir;
    static QString s_db;
    static ServerProcess* s_server;
    // The digests of the pictures of ПЧ-1 and of ПЧ-2, as their addresses name them.
    static std::string s_photo1;
    static std::string s_photo2;
};

std::string ServerPages::s_photo1;
std::string ServerPages::s_photo2;
QTemporaryDir* ServerPages::s_dir = nullptr;
QString ServerPages::s_db;
ServerProcess* ServerPages::s_server = nullptr;

} // namespace

// Checks each address for three visitors in one table, so that a new page can be covered by one
// row. Pages send a visitor without a session to the sign-in form with 303, while /api/ addresses
// answer 401, which a program can act on.
TEST_F(ServerPages, WhoMaySeeWhat)
{
    const qint64 act1 = actId("ПД-3 01.03.2008.cod");
    const qint64 act2 = actId("ПД-7 03.03.2008.cod");
    ASSERT_GT(act1, 0);
    ASSERT_GT(act2, 0);
    const std::string a1 = std::to_string(act1);
    const std::string a2 = std::to_string(act2);
    struct Case
    {
        std::string path;
        int none; // without a session
        int directorate;
        int unit; // chief1, who sees ПЧ-1 only
    };
    const std::string u1 = path(QStringLiteral("?unit=ПЧ-1"));
    const std::string u2 = path(QStringLiteral("?unit=ПЧ-2"));
    // ПЧ-9 does not exist: the directorate is told 404, but chief1 gets 403 just as for the
    // existing ПЧ-2, so the answer does not reveal which units there are. Lists without a unit
    // answer 200 to chief1 too, narrowed to its own unit as checked below. The digest of 64
    // letters is well formed but unknown, so it still asks for a session first; one of 63
    // characters matches no address and is 404 for everybody.
    const Case cases[] = {
        {"/", 303, 200, 200},
        {path(QStringLiteral("/units/ПЧ-1")), 303, 200, 200},
        {path(QStringLiteral("/units/ПЧ-2")), 303, 200, 403},
        {path(QStringLiteral("/units/ПЧ-9")), 303, 404, 403},
        {"/lists/overdue", 303, 200, 200},
        {"/lists/overdue" + u1, 303, 200, 200},
        {"/lists/late" + u2, 303, 200, 403},
        {"/lists/due.xlsx" + u2, 303, 200, 403},
        {"/lists/repeats" + u2, 303, 200, 403},
        {"/acts/" + a1, 303, 200, 200},
        {"/acts/" + a2, 303, 200, 403},
        {"/acts/" + a2 + ".docx", 303, 200, 403},
        {"/acts/" + a2 + ".pdf", 303, 200, 403},
        {"/acts/999999", 303, 404, 404},
        {"/photos/" + s_photo1, 303, 200, 200},
        {"/photos/" + s_photo1 + "/thumb", 303, 200, 200},
        {"/photos/" + s_photo2, 303, 200, 403},
        {"/photos/" + s_photo2 + "/thumb", 303, 200, 403},
        {"/photos/" + std::string(64, 'a'), 303, 404, 404},
        {"/photos/" + s_photo2.substr(0, 63), 404, 404, 404}, // no such address at all
        {"/password", 303, 200, 200},
        {"/people", 303, 200, 403},
        {"/api/units", 401, 200, 200},
        {"/api/query/overdue" + u1, 401, 200, 200},
        {"/api/query/stats" + u2, 401, 200, 403},
        {"/api/query/analyze", 401, 200, 200},
        {"/api/query/nothing" + u1, 401, 404, 404},
        {"/api/acts/" + a2, 401, 200, 403},
        {"/api/acts/999999", 401, 404, 404},
        {"/search", 303, 200, 200},
        {path(QStringLiteral("/search?text=Мга")), 303, 200, 200},
        {path(QStringLiteral("/search?text=Мга&unit=ПЧ-2")), 303, 200, 403},
        {path(QStringLiteral("/api/search?text=Мга")), 401, 200, 200},
        {path(QStringLiteral("/api/search?text=Мга&unit=ПЧ-2")), 401, 200, 403},
        {path(QStringLiteral("/api/search?text=Мга&unit=ПЧ-9")), 401, 404, 403},
    };
    WebClient none(s_server->port());
    WebClient boss(s_server->port());
    WebClient chief(s_server->port());
    ASSERT_EQ(boss.signIn("boss", "пароль-дирекции"), 303);
    ASSERT_EQ(chief.signIn("chief1", "пароль-пч-1"), 303);
    for (const Case& c : cases) {
        // The clients are held by pointer so that each keeps its own cookies through the whole
        // table; copying them into the tuples would split their sessions.
        for (auto [client, expected, who] :
             {std::tuple{&none, c.none, "none"}, std::tuple{&boss, c.directorate, "boss"},
              std::tuple{&chief, c.unit, "chief1"}}) {
            auto r = client->get(c.path);
            ASSERT_TRUE(r) << c.path;
            EXPECT_EQ(r->status, expected) << who << " " << c.path;
            if (expected == 303) {
                EXPECT_EQ(r->get_header_value("Location"), "/login") << c.path;
            }
            // The protective headers are expected on every answer, refusals and redirects
            // included.
            EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff") << c.path;
            EXPECT_NE(r->get_header_value("Content-Security-Policy").find("frame-ancestors 'none'"),
                      std::string::npos);
        }
    }
    // A picture is a JPEG its address names for good, kept by this browser only.
    auto thumb = chief.get("/photos/" + s_photo1 + "/thumb");
    EXPECT_EQ(thumb->get_header_value("Content-Type"), "image/jpeg");
    EXPECT_EQ(thumb->get_header_value("Cache-Control"), "private, max-age=31536000, immutable");
    EXPECT_EQ(QImage::fromData(QByteArray::fromStdString(thumb->body), "jpeg").size(),
              QSize(64, 48));
    // The act's page shows each defect's thumbnails with their stage and day, linked to the
    // picture.
    auto page = chief.get("/acts/" + a1);
    // Both captions come from the one red picture: its first attachment is labelled "до", its
    // second "после", and the day is read from the picture itself.
    for (const std::string& shown : {"<a class=\"photo-link\" href=\"/photos/" + s_photo1 +
                                         "\"><img class=\"photo-thumb\" "
                                         "src=\"/photos/" +
                                         s_photo1 + "/thumb\" alt=\"до, 02.03.2008\">",
                                     std::string("<figcaption>после, 02.03.2008</figcaption>")}) {
        EXPECT_NE(page->body.find(shown), std::string::npos) << shown;
    }
    // The unit account's start page and its list of everything it sees hold only its unit.
    auto start = chief.get("/");
    EXPECT_NE(start->body.find("ПЧ-1"), std::string::npos);
    EXPECT_EQ(start->body.find("ПЧ-2"), std::string::npos);
    auto units = chief.get("/api/units");
    EXPECT_EQ(units->body.find("ПЧ-2"), std::string::npos);
    auto all = chief.get("/lists/overdue");
    // Мга is a station of ПЧ-2 only, so its absence shows that the list without a unit was
    // narrowed; Луговая proves that the list is not simply empty.
    EXPECT_EQ(all->body.find("Мга"), std::string::npos);
    EXPECT_NE(all->body.find("Луговая"), std::string::npos);
}

// Uses the command line as the reference: for the same list, unit and day the JSON must be equal
// character for character, so a change of format has to reach both.
TEST_F(ServerPages, AnswersEqualTheCommandLine)
{
    WebClient boss(s_server->port());
    ASSERT_EQ(boss.postBody("/api/login", R"({"name": "boss", "password": "пароль-дирекции"})",
                            "application/json")
                  ->status,
              200);
    // Six lists for ПЧ-1, ПЧ-2 and no unit at all make 18 comparisons. An empty QString stands for
    // "no unit", which leaves the option out on both sides.
    for (const char* list : {"analyze", "overdue", "late", "due", "repeats", "stats"}) {
        for (const QString& unit : {QStringLiteral("ПЧ-1"), QStringLiteral("ПЧ-2"), QString()}) {
            QStringList args{
                QStringLiteral("query"), QStringLiteral("--db"),    s_db,
                QLatin1String(list),     QStringLiteral("--today"), QStringLiteral("12.03.2008")};
            std::string address = std::string("/api/query/") + list;
            if (!unit.isEmpty()) {
                args << QStringLiteral("--unit") << unit;
                address += path(QStringLiteral("?unit=") + unit);
            }
            const CliRun expected = cli(args);
            ASSERT_EQ(expected.exitCode, 0) << expected.err.toStdString();
            auto r = boss.get(address);
            ASSERT_TRUE(r);
            EXPECT_EQ(r->status, 200);
            EXPECT_EQ(QString::fromStdString(r->body), expected.out) << address;
        }
    }
    // Options as query reads them, and refused as it refuses them.
    const CliRun due =
        cli({QStringLiteral("query"), QStringLiteral("--db"), s_db, QStringLiteral("due"),
             QStringLiteral("--today"), QStringLiteral("10.03.2008"), QStringLiteral("--days"),
             QStringLiteral("5"), QStringLiteral("--unit"), QStringLiteral("ПЧ-1")});
    EXPECT_EQ(
        QString::fromStdString(
            boss.get("/api/query/due" + path(QStringLiteral("?unit=ПЧ-1&today=10.03.2008&days=5")))
                ->body),
        due.out);
    // Out of range or impossible values are refused with 400 rather than replaced by a default: a
    // negative number of days, no months, and 31 February.
    EXPECT_EQ(boss.get("/api/query/due?days=-1")->status, 400);
    EXPECT_EQ(boss.get("/api/query/stats?months=0")->status, 400);
    EXPECT_EQ(boss.get("/api/query/overdue?today=31.02.2008")->status, 400);

    const qint64 id = actId("ПД-3 01.03.2008.cod");
    // `show` reads the act file itself while the service answers from the database, so equality
    // also shows that the sync kept everything the JSON contains.
    const CliRun show =
        cli({QStringLiteral("show"), s_dir->filePath(QStringLiteral("ПЧ-1/ПД-3 01.03.2008.cod")),
             QStringLiteral("--json"), QStringLiteral("--today"), QStringLiteral("12.03.2008")});
    ASSERT_EQ(show.exitCode, 0);
    EXPECT_EQ(QString::fromStdString(boss.get("/api/acts/" + std::to_string(id))->body), show.out);
}

TEST_F(ServerPages, FormsNeedTheirTokens)
{
    // A new client has no cookies yet, so the posted token has nothing to match. Name and password
    // are correct, which leaves the missing cookie as the only cause for the refusal.
    WebClient boss(s_server->port());
    // A sign-in form posted without the form's cookie (from another site) is refused.
    auto forged =
        boss.post("/login", {{"csrf", "x"}, {"name", "boss"}, {"password", "пароль-дирекции"}});
    EXPECT_EQ(forged->status, 403);
    EXPECT_EQ(boss.cookies.count("dorvant_session"), 0u);
    // /api/login takes JSON only: a form of another site cannot send it.
    auto form = boss.post("/api/login", {{"name", "boss"}, {"password", "пароль-дирекции"}});
    EXPECT_EQ(form->status, 415);
    ASSERT_EQ(boss.signIn("boss", "пароль-дирекции"), 303);
    // The token taken from the password page is accepted by /logout further down too: it belongs
    // to the session and not to one form.
    const std::string csrf = WebClient::csrfOf(boss.get("/password"));
    ASSERT_FALSE(csrf.empty());
    // The last candidate has the length of the real token but other contents, so a check of the
    // length alone would not pass this test.
    for (const std::string& token :
         {std::string(), std::string("wrong"), std::string(csrf.size(), 'A')}) {
        auto out = boss.post("/logout", {{"csrf", token}});
        EXPECT_EQ(out->status, 403) << token;
        auto change = boss.post("/password", {{"csrf", token},
                                              {"current", "пароль-дирекции"},
                                              {"new", "новый-пароль-1"},
                                              {"repeat", "новый-пароль-1"}});
        EXPECT_EQ(change->status, 403) << token;
    }
    EXPECT_EQ(boss.get("/")->status, 200); // still signed in, password unchanged
    // Comes last because it ends the session that the refusals above need. The same request as
    // before, now with the right token, shows that the token alone made the difference.
    auto out = boss.post("/logout", {{"csrf", csrf}});
    EXPECT_EQ(out->status, 303);
    EXPECT_EQ(boss.get("/")->status, 303);
}

// The responsible people's addresses: a directorate account adds, changes and removes them
// with its form's token (what the command line then lists); a unit account may not, and a
// form without its token changes nothing.
TEST_F(ServerPages, PeopleAreEditedByTheDirectorateOnly)
{
    WebClient boss(s_server->port());
    WebClient chief(s_server->port());
    ASSERT_EQ(boss.signIn("boss", "пароль-дирекции"), 303);
    ASSERT_EQ(chief.signIn("chief1", "пароль-пч-1"), 303);
    const std::string csrf = WebClient::csrfOf(boss.get("/people"));
    ASSERT_FALSE(csrf.empty());
    // The unit account sends a valid token of its own session, so its 403 below can only come from
    // its role.
    const std::string chiefCsrf = WebClient::csrfOf(chief.get("/password"));
    // Asks the command line instead of the page, so a row counts as stored only if a separate
    // process finds it in the database. Nothing needs capturing because s_db is static.
    const auto listed = [] {
        return cli({QStringLiteral("people"), QStringLiteral("--db"), s_db, QStringLiteral("list")})
            .out.toStdString();
    };
    struct Case
    {
        const char* name;
        WebClient* client;
        std::string path;
        httplib::Params form;
        int status;
        const char* page; // on the page answered
        // Compared whole, so an extra or leftover row fails the case as well.
        const char* list; // `people list` afterwards
    };
    // The cases build on each other and must keep their order: the address added first is changed
    // by the second, has to survive the four refused requests and is removed by the last, which
    // leaves the list empty again. The second case sends no unit and still finds the row stored
    // with an empty one, so both mean all units. The bad address must come back with its angle
    // brackets escaped.
    const Case cases[] = {
        {"added",
         &boss,
         "/people",
         {{"csrf", csrf}, {"name", "Иванов И.И."}, {"unit", ""}, {"email", "ivanov@example.ru"}},
         200,
         "Адрес «Иванов И.И.» записан.",
         "Иванов И.И.\tвсе подразделения\tivanov@example.ru\tнет в актах\n"},
        {"changed",
         &boss,
         "/people",
         {{"csrf", csrf}, {"name", "Иванов И.И."}, {"email", "ii@example.ru"}},
         200,
         "Адрес «Иванов И.И.» изменён.",
         "Иванов И.И.\tвсе подразделения\tii@example.ru\tнет в актах\n"},
        {"a bad address",
         &boss,
         "/people",
         {{"csrf", csrf}, {"name", "Петров"}, {"email", "<script>@x"}},
         400,
         "«&lt;script&gt;@x» не похоже на адрес",
         "Иванов И.И.\tвсе подразделения\tii@example.ru\tнет в актах\n"},
        {"no token",
         &boss,
         "/people",
         {{"name", "Петров"}, {"email", "petrov@example.ru"}},
         403,
         "форма устарела",
         "Иванов И.И.\tвсе подразделения\tii@example.ru\tнет в актах\n"},
        {"a unit account",
         &chief,
         "/people",
         {{"csrf", chiefCsrf}, {"name", "Петров"}, {"email", "petrov@example.ru"}},
         403,
         "только учётным записям дирекции",
         "Иванов И.И.\tвсе подразделения\tii@example.ru\tнет в актах\n"},
        {"a unit account removes",
         &chief,
         "/people/remove",
         {{"csrf", chiefCsrf}, {"name", "Иванов И.И."}},
         403,
         "только учётным записям дирекции",
         "Иванов И.И.\tвсе подразделения\tii@example.ru\tнет в актах\n"},
        {"removed",
         &boss,
         "/people/remove",
         {{"csrf", csrf}, {"name", "Иванов И.И."}, {"unit", ""}},
         200,
         "Адрес «Иванов И.И.» удалён.",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto r = c.client->post(c.path, c.form);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status);
        EXPECT_NE(r->body.find(c.page), std::string::npos) << r->body;
        EXPECT_EQ(listed(), c.list);
    }
    // The menu shows the page to the directorate only.
    EXPECT_NE(boss.get("/")->body.find("href=\"/people\""), std::string::npos);
    EXPECT_EQ(chief.get("/")->body.find("href=\"/people\""), std::string::npos);
}

// Uses an account of its own, so that the passwords of boss and chief1 remain valid for the other
// tests in whatever order they run.
TEST_F(ServerPages, PasswordChangeEndsOtherSessions)
{
    ASSERT_EQ(addUser(s_db,
                      {QStringLiteral("petrov"), QStringLiteral("--role"), QStringLiteral("unit"),
                       QStringLiteral("--unit"), QStringLiteral("ПЧ-2")},
                      "старый-пароль"),
              0);
    WebClient here(s_server->port());
    WebClient elsewhere(s_server->port());
    ASSERT_EQ(here.signIn("petrov", "старый-пароль"), 303);
    ASSERT_EQ(elsewhere.signIn("petrov", "старый-пароль"), 303);
    const std::string csrf = WebClient::csrfOf(here.get("/password"));
    struct Case
    {
        const char* current;
        const char* next;
        const char* repeat;
        int status;
    };
    // The first three are refused for a wrong current password, a repeat that differs and a
    // password that is too short. Each must leave the old password in place, as the last case
    // still gives it as the current one.
    const Case cases[] = {
        {"не-тот", "новый-пароль-2", "новый-пароль-2", 400},
        {"старый-пароль", "новый-пароль-2", "другой-пароль", 400},
        {"старый-пароль", "short", "short", 400},
        {"старый-пароль", "новый-пароль-2", "новый-пароль-2", 200},
    };
    for (const Case& c : cases) {
        auto r = here.post(
            "/password",
            {{"csrf", csrf}, {"current", c.current}, {"new", c.next}, {"repeat", c.repeat}});
        EXPECT_EQ(r->status, c.status) << c.next << " " << c.repeat;
    }
    EXPECT_EQ(here.get("/")->status, 200);      // this browser got a new session
    EXPECT_EQ(elsewhere.get("/")->status, 303); // the other one was signed out
    WebClient again(s_server->port());
    // Both sign-ins are needed: the first shows that the old password is gone, the second that the
    // new one was stored.
    EXPECT_EQ(again.signIn("petrov", "старый-пароль"), 401);
    EXPECT_EQ(again.signIn("petrov", "новый-пароль-2"), 303);
}

// The lock belongs to the account's name, so a separate account keeps it away from the other
// tests.
TEST_F(ServerPages, RepeatedFailuresAreSlowedThenRefused)
{
    ASSERT_EQ(addUser(s_db,
                      {QStringLiteral("sidorov"), QStringLiteral("--role"),
                       QStringLiteral("directorate")},
                      "верный-пароль"),
              0);
    WebClient client(s_server->port());
    for (int i = 0; i < 5; ++i) {
        auto r = client.postBody("/api/login", R"({"name": "sidorov", "password": "неверный"})",
                                 "application/json");
        // The fifth failure sets the lock but is itself still answered like the others; only the
        // next attempt meets 429.
        EXPECT_EQ(r->status, i < 4 ? 401 : 401) << i;
    }
    // Locked now: even the right password is refused, with a clear message.
    auto locked = client.postBody(
        "/api/login", R"({"name": "sidorov", "password": "верный-пароль"})", "application/json");
    EXPECT_EQ(locked->status, 429);
    EXPECT_NE(locked->body.find("Слишком много неудачных попыток"), std::string::npos);
    // A second client without any cookies is refused as well, because the lock is kept in the
    // database by account and not by browser.
    WebClient page(s_server->port());
    EXPECT_EQ(page.signIn("sidorov", "верный-пароль"), 429);
    // The lock runs out (moved into the past here), and the right password works again.
    sql("UPDATE login_failures SET locked_until = 1, last_at = 1 WHERE subject = "
        "'account:sidorov'");
    // Works at once, without the 15 minutes that the account rule sets for a lock.
    EXPECT_EQ(page.signIn("sidorov", "верный-пароль"), 303);
}

TEST_F(ServerPages, ExpiredSessionsSignOut)
{
    WebClient boss(s_server->port());
    ASSERT_EQ(boss.signIn("boss", "пароль-дирекции"), 303);
    EXPECT_EQ(boss.get("/")->status, 200);
    // Expires every session in the shared database, not just this one. That does no harm to other
    // tests, since each signs in for itself.
    sql("UPDATE sessions SET expires_at = 1");
    EXPECT_EQ(boss.get("/")->status, 303);
    // The same expired session gives a redirect on a page but 401 on the API.
    EXPECT_EQ(boss.get("/api/units")->status, 401);
    // A cookie that is no token at all is no session either.
    boss.cookies["dorvant_session"] = "'; DROP TABLE sessions; --";
    // A malformed cookie is treated like a missing one and leads to the sign-in form, not to an
    // error page.
    EXPECT_EQ(boss.get("/")->status, 303);
}

// Covers markup, SQL fragments, bytes that are not UTF-8 and numbers too large for any integer
// type, placed in filters, unit names and act numbers.
TEST_F(ServerPages, HostileInputIsAnsweredPlainly)
{
    WebClient boss(s_server->port());
    ASSERT_EQ(boss.signIn("boss", "пароль-дирекции"), 303);
    struct Case
    {
        std::string path;
        int status;
    };
    // What a value is used for decides the status. Odd filters, sort columns and page numbers
    // still give a list with 200, even a page of twenty digits. A unit or an act that cannot be
    // found is 404, and an overlong act number counts as such instead of wrapping round to some
    // other act.
    const Case cases[] = {
        {"/lists/overdue?person=%27%3B%20DROP%20TABLE%20acts%3B%20--&station=%22%3E%3Cscript%3E",
         200},
        {"/lists/overdue?text=%ff%fe%fd", 200},
        {"/lists/overdue?unit=%ff%fe", 404},
        {"/lists/overdue?sort=%3Cb%3E&dir=desc&page=-5", 200},
        {"/lists/overdue?page=99999999999999999999", 200},
        {"/units/%3Cscript%3Ealert(1)%3C%2Fscript%3E", 404},
        {"/acts/0", 404},
        {"/acts/99999999999999999999", 404},
        {"/acts/1%27", 404},
        {"/api/query/overdue?unit=%27%20OR%201%3D1%20--", 404},
        {"/api/acts/-1", 404},
    };
    for (const Case& c : cases) {
        auto r = boss.get(c.path);
        ASSERT_TRUE(r) << c.path;
        EXPECT_EQ(r->status, c.status) << c.path;
        // Input that is shown again must be escaped, and a database error must not reach the page,
        // so neither a raw script tag nor the word SQL may occur in the answer.
        EXPECT_EQ(r->body.find("<script>"), std::string::npos) << c.path;
        EXPECT_EQ(r->body.find("SQL"), std::string::npos) << c.path;
    }
    // The database is intact.
    EXPECT_EQ(boss.get("/api/query/overdue?unit=" +
                       QUrl::toPercentEncoding(QStringLiteral("ПЧ-1")).toStdString())
                  ->status,
              200);
    // 102,400 bytes exceed what the service accepts for this address; it answers 413 for the size,
    // not 400 for the broken JSON.
    auto big = boss.postBody("/api/login", std::string(100 * 1024, '{'), "application/json");
    EXPECT_EQ(big->status, 413);
    // Well-formed JSON, but the name is a number and the password is missing, so it is refused as
    // a bad request and not counted as a wrong password's 401.
    auto broken = boss.postBody("/api/login", "{\"name\": 5}", "application/json");
    EXPECT_EQ(broken->status, 400);
}

// The service builds its documents from the database, the command line from the folder of act
// files. Equal results show that both ways lead to the same document.
TEST_F(ServerPages, DownloadsAreTheCommandLinesDocuments)
{
    WebClient boss(s_server->port());
    ASSERT_EQ(boss.signIn("boss", "пароль-дирекции"), 303);
    const QString folder = s_dir->filePath(QStringLiteral("ПЧ-1"));
    QTemporaryDir out;
    for (const char* list : {"overdue", "late", "due"}) {
        auto r =
            boss.get(std::string("/lists/") + list + ".docx" + path(QStringLiteral("?unit=ПЧ-1")));
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200) << list;
        const QString served =
            out.filePath(QStringLiteral("served-%1.docx").arg(QLatin1String(list)));
        ASSERT_TRUE(writeAll(served, QByteArray::fromStdString(r->body)));
        const QString made = out.filePath(QStringLiteral("made-%1.docx").arg(QLatin1String(list)));
        const CliRun cliRun = cli({QLatin1String(list), folder, QStringLiteral("--today"),
                                   QStringLiteral("12.03.2008"), QStringLiteral("-o"), made});
        ASSERT_EQ(cliRun.exitCode, 0) << cliRun.err.toStdString();
        // The parts inside the ZIP container are compared instead of the raw files, because a
        // container can also carry details such as entry times that say nothing about the
        // document.
        const auto servedParts = zip_parts::parts(served);
        const auto madeParts = zip_parts::parts(made);
        // The names are compared first, since the loop below runs over the command line's parts
        // only and would miss an extra one in the served file.
        EXPECT_EQ(servedParts.keys(), madeParts.keys()) << list;
        for (const QString& name : madeParts.keys()) {
            EXPECT_EQ(servedParts.value(name), madeParts.value(name))
                << list << " " << name.toStdString();
        }
    }
    // The act's document as `document` makes it, and its PDF.
    const qint64 id = actId("ПД-3 01.03.2008.cod");
    auto docx = boss.get("/acts/" + std::to_string(id) + ".docx");
    ASSERT_EQ(docx->status, 200);
    const QString served = out.filePath(QStringLiteral("act.docx"));
    ASSERT_TRUE(writeAll(served, QByteArray::fromStdString(docx->body)));
    const QString made = out.filePath(QStringLiteral("made-act.docx"));
    ASSERT_EQ(cli({QStringLiteral("document"), folder + QStringLiteral("/ПД-3 01.03.2008.cod"),
                   QStringLiteral("-o"), made})
                  .exitCode,
              0);
    // The same document with the same "Фотографии": the pictures, their order and captions.
    const auto servedAct = zip_parts::parts(served);
    const auto madeAct = zip_parts::parts(made);
    EXPECT_EQ(servedAct.keys(), madeAct.keys());
    // The red picture appears once for entry 1 and once for entry 3, which makes two media parts.
    // The fixed number keeps the comparison from passing when both documents lack their pictures.
    EXPECT_EQ(madeAct.keys().filter(QStringLiteral("word/media/")).size(), 2);
    for (const QString& name : madeAct.keys()) {
        EXPECT_EQ(servedAct.value(name), madeAct.value(name)) << name.toStdString();
    }
    EXPECT_TRUE(QString::fromUtf8(madeAct.value(QStringLiteral("word/document.xml")))
                    .contains(QStringLiteral("после, 02.03.2008")));
    auto pdf = boss.get("/acts/" + std::to_string(id) + ".pdf");
    ASSERT_EQ(pdf->status, 200);
    // rfind with position 0 can match only at the very start, so this checks the file's signature.
    EXPECT_EQ(pdf->body.rfind("%PDF-", 0), 0u);
    auto xlsx = boss.get("/lists/overdue.xlsx" + path(QStringLiteral("?unit=ПЧ-1")));
    ASSERT_EQ(xlsx->status, 200);
    const QString book = out.filePath(QStringLiteral("list.xlsx"));
    ASSERT_TRUE(writeAll(book, QByteArray::fromStdString(xlsx->body)));
    // A workbook keeps its texts in the shared strings part, so finding the place there shows that
    // the list's rows reached the file.
    EXPECT_TRUE(
        zip_parts::parts(book).value(QStringLiteral("xl/sharedStrings.xml")).contains("Стр.1"));
}

// The search answers what `query search` prints, for every unit the account sees and no
// other, whatever the words or the address hold; its page links each hit to its act.
TEST_F(ServerPages, SearchAnswersAsQueryWithinTheAccountsUnits)
{
    WebClient boss(s_server->port());
    WebClient chief(s_server->port());
    ASSERT_EQ(boss.signIn("boss", "пароль-дирекции"), 303);
    ASSERT_EQ(chief.signIn("chief1", "пароль-пч-1"), 303);
    struct Case
    {
        WebClient* client;
        QString text;
        QStringList options; // of the command line, as the address carries them too
        // chief1's address names no unit because the service narrows the search by itself; the
        // command line knows no accounts and has to be told.
        QString unitSeen;    // the unit the command line is asked for on the account's behalf
        int found;
    };
    const QString one = QStringLiteral("ПЧ-1");
    // All seven entries hold the same free text, so "посторонние" finds 3 + 2 + 2 = 7, and 3 + 2 =
    // 5 for chief1. "луговой" finds the three entries at Луговая, so other endings of a word
    // match. From 02.03 to 05.03 lie the acts of 03.03 and 05.03 with two entries each, giving 4.
    // Operators and quotes count as plain text: "OR 1=1 NEAR(Мга)" finds nothing, while "Сосновка"
    // with a stray star and quotes still finds its 2.
    const Case cases[] = {
        {&boss, QStringLiteral("посторонние"), {}, {}, 7},
        {&boss, QStringLiteral("Мга"), {}, {}, 2},
        {&boss, QStringLiteral("луговой"), {QStringLiteral("--unit"), one}, {}, 3},
        {&boss,
         QStringLiteral("предметы"),
         {QStringLiteral("--from"), QStringLiteral("02.03.2008"), QStringLiteral("--to"),
          QStringLiteral("05.03.2008")},
         {},
         4},
        {&boss, QStringLiteral("убрать"), {QStringLiteral("--limit"), QStringLiteral("2")}, {}, 2},
        {&boss, QStringLiteral("абракадабра"), {}, {}, 0},
        {&boss, QStringLiteral("'; DROP TABLE acts; --"), {}, {}, 0},
        {&boss, QStringLiteral("\"Сосновка\" OR 1=1 NEAR(Мга)"), {}, {}, 0},
        {&boss, QStringLiteral("\"Сосновка*\"'"), {}, {}, 2},
        {&boss, QStringLiteral("<script>alert(1)</script>"), {}, {}, 0},
        // A unit account searches its own units, and an address cannot widen that.
        {&chief, QStringLiteral("посторонние"), {}, one, 5},
        {&chief, QStringLiteral("Мга"), {}, one, 0},
    };
    for (const Case& c : cases) {
        QStringList args{QStringLiteral("query"),
                         QStringLiteral("--db"),
                         s_db,
                         QStringLiteral("search"),
                         c.text,
                         QStringLiteral("--today"),
                         QStringLiteral("12.03.2008")};
        // The text is encoded in full, as a semicolon, quote or angle bracket in it must arrive as
        // part of the value.
        QString address = QStringLiteral("/api/search?text=") +
                          QString::fromLatin1(QUrl::toPercentEncoding(c.text));
        // Options come in pairs of name and value. Dropping the two dashes gives the address's
        // parameter, so --from 02.03.2008 becomes &from=02.03.2008, and the same list serves both
        // sides.
        for (qsizetype i = 0; i + 1 < c.options.size(); i += 2) {
            address += QLatin1Char('&') + c.options[i].mid(2) + QLatin1Char('=') +
                       QString::fromLatin1(QUrl::toPercentEncoding(c.options[i + 1]));
        }
        args += c.options;
        if (!c.unitSeen.isEmpty()) {
            args << QStringLiteral("--unit") << c.unitSeen;
        }
        const CliRun expected = cli(args);
        ASSERT_EQ(expected.exitCode, 0) << expected.err.toStdString();
        auto r = c.client->get(address.toStdString());
        ASSERT_TRUE(r) << address.toStdString();
        EXPECT_EQ(r->status, 200) << address.toStdString();
        EXPECT_EQ(QString::fromStdString(r->body), expected.out) << address.toStdString();
        // Equality alone would also hold if both sides wrongly found nothing, so the number of
        // hits is fixed separately.
        EXPECT_TRUE(expected.out.contains(QStringLiteral("\"Found\": %1").arg(c.found)))
            << address.toStdString() << expected.out.toStdString();
    }

    // Bad parameters are told, never searched.
    const struct
    {
        const char* address;
        int status;
        // A piece of text the answer has to contain, so that the message names the wrong
        // parameter, repeats the wrong value or gives the expected format.
        const char* says;
    } refused[] = {
        {"/api/search", 400, "text"},
        {"/api/search?text=x&from=31.02.2008", 400, "31.02.2008"},
        {"/api/search?text=x&to=2008-03-01", 400, "дд.ММ.гггг"},
        {"/api/search?text=x&limit=0", 400, "limit"},
        {"/api/search?text=x&limit=10001", 400, "limit"},
        {"/api/search?text=x&unit=%27%20OR%201%3D1%20--", 404, "нет в базе"},
        {"/search?text=x&from=32.01.2008", 400, "ожидается дата"},
    };
    // Malformed values, a missing text and limits of 0 and 10001 give 400; a unit that is not in
    // the database gives 404, as in the lists.
    for (const auto& c : refused) {
        auto r = boss.get(c.address);
        ASSERT_TRUE(r) << c.address;
        EXPECT_EQ(r->status, c.status) << c.address;
        EXPECT_NE(r->body.find(c.says), std::string::npos) << c.address << r->body;
    }

    // The page: each hit links to its act; the unit account's page shows no other unit.
    const std::string other = "/acts/" + std::to_string(actId("ПД-7 03.03.2008.cod"));
    auto found = boss.get(path(QStringLiteral("/search?text=Мга")));
    ASSERT_EQ(found->status, 200);
    EXPECT_NE(found->body.find("href=\"" + other + "\""), std::string::npos);
    auto hidden = chief.get(path(QStringLiteral("/search?text=Мга")));
    ASSERT_EQ(hidden->status, 200);
    // Looks for the link and not for the word Мга, since a page may repeat the words that were
    // searched for.
    EXPECT_EQ(hidden->body.find(other), std::string::npos);
    EXPECT_NE(hidden->body.find("Ничего не найдено"), std::string::npos);
    // The empty unit, from and to are what a form sends when its fields are left blank; they count
    // as not given and must not be refused as bad dates.
    auto hostile = boss.get("/search?text=%3Cscript%3E%22%27&unit=&from=&to=");
    ASSERT_EQ(hostile->status, 200);
    EXPECT_EQ(hostile->body.find("<script>"), std::string::npos);
}

// Every row of a list links to the act that holds its entry, however the list is sorted.
TEST_F(ServerPages, ListRowsLinkToTheirActs)
{
    WebClient boss(s_server->port());
    ASSERT_EQ(boss.signIn("boss", "пароль-дирекции"), 303);
    const qint64 first = actId("ПД-3 01.03.2008.cod");
    const qint64 second = actId("ПД-3 05.03.2008.cod");
    const qint64 other = actId("ПД-7 03.03.2008.cod");
    struct Case
    {
        QString address;
        std::vector<std::pair<QString, qint64>> rows; // deadline, act, in the page's order
    };
    const QString unit = QStringLiteral("?unit=ПЧ-1");
    // Each row's deadline is unique in the fixture, so it identifies the entry and thereby the act
    // the link must name. Sorted by Days, the overdue entries come with 2, 4 and 5 days, so 10.03
    // stands before 08.03 and 07.03. Without a sort, the due list shows 14.03 before 13.03,
    // following the acts and not the deadlines. A link taken from the unsorted position would fail
    // the descending cases.
    const Case cases[] = {
        {QStringLiteral("/lists/overdue") + unit,
         {{QStringLiteral("07.03.2008"), first}, {QStringLiteral("10.03.2008"), second}}},
        {QStringLiteral("/lists/overdue") + unit + QStringLiteral("&sort=Deadline&dir=desc"),
         {{QStringLiteral("10.03.2008"), second}, {QStringLiteral("07.03.2008"), first}}},
        {QStringLiteral("/lists/overdue?sort=Days"),
         {{QStringLiteral("10.03.2008"), second},
          {QStringLiteral("08.03.2008"), other},
          {QStringLiteral("07.03.2008"), first}}},
        {QStringLiteral("/lists/late") + unit, {{QStringLiteral("09.03.2008"), first}}},
        {QStringLiteral("/lists/due") + unit,
         {{QStringLiteral("14.03.2008"), first}, {QStringLiteral("13.03.2008"), second}}},
        {QStringLiteral("/lists/repeats") + unit,
         {{QStringLiteral("07.03.2008"), first}, {QStringLiteral("10.03.2008"), second}}},
        {QStringLiteral("/lists/repeats") + unit + QStringLiteral("&sort=Deadline&dir=desc"),
         {{QStringLiteral("10.03.2008"), second}, {QStringLiteral("07.03.2008"), first}}},
    };
    // The lazy group stops at the nearest closing tag, so that each match is one row; the option
    // lets a row run over several lines.
    const QRegularExpression rowPattern(QStringLiteral("<tr>(.*?)</tr>"),
                                        QRegularExpression::DotMatchesEverythingOption);
    // match() returns the first date in a row, so the test expects the deadline to stand before
    // any other date there.
    const QRegularExpression datePattern(QStringLiteral("\\d\\d\\.\\d\\d\\.\\d{4}"));
    const QRegularExpression linkPattern(QStringLiteral("href=\"/acts/(\\d+)\""));
    for (const Case& c : cases) {
        auto r = boss.get(path(c.address));
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200) << c.address.toStdString();
        const QString body = QString::fromStdString(r->body);
        // Starting at the table's body keeps the heading row out of the matches.
        const QString table = body.mid(body.indexOf(QStringLiteral("<tbody>")));
        std::vector<std::pair<QString, qint64>> shown;
        for (const QRegularExpressionMatch& row : rowPattern.globalMatch(table)) {
            const QRegularExpressionMatch date = datePattern.match(row.captured(1));
            const QRegularExpressionMatch link = linkPattern.match(row.captured(1));
            // A row without a link gives 0, which equals no act's number and so fails the
            // comparison.
            shown.emplace_back(date.captured(0), link.captured(1).toLongLong());
        }
        EXPECT_EQ(shown, c.rows) << c.address.toStdString();
    }
}

// The service on `db` for 12.03.2008, with the directorate account "boss".
static void startForBoss(const QString& db, ServerProcess& server)
{
    // A failed ASSERT returns from this helper only, so callers wrap it in ASSERT_NO_FATAL_FAILURE
    // to stop as well. The caller owns the server object, which keeps the process running after
    // this returns.
    ASSERT_EQ(
        addUser(db,
                {QStringLiteral("boss"), QStringLiteral("--role"), QStringLiteral("directorate")},
                "пароль-дирекции"),
        0);
    QString error;
    ASSERT_TRUE(server.start(
        {QStringLiteral("--db"), db, QStringLiteral("--today"), QStringLiteral("12.03.2008")},
        error))
        << error.toStdString();
}

// The service keeps answers between requests: a sync is seen by the very next request, also
// one that ends in the same second as the sync before it and rewrites only the newest act.
TEST(ServerAnswers, ASyncIsSeenByTheNextRequest)
{
    // Declared before the server, so it is destroyed after it and the database's folder outlives
    // the process.
    QTemporaryDir dir;
    const QString unit = dir.filePath(QStringLiteral("ПЧ-5"));
    const QString act = unit + QStringLiteral("/ПД-3 01.03.2008.cod");
    const QString db = dir.filePath(QStringLiteral("acts.sqlite"));
    ASSERT_TRUE(saveAct(act, "01.03.2008", {entry("Луговая", "Стр.1", -5, 0, 1)}));
    ASSERT_EQ(cli({QStringLiteral("sync"), unit, QStringLiteral("--db"), db}).exitCode, 0);
    ServerProcess server;
    ASSERT_NO_FATAL_FAILURE(startForBoss(db, server));
    WebClient boss(server.port());
    ASSERT_EQ(boss.signIn("boss", "пароль-дирекции"), 303);
    const std::string list = path(QStringLiteral("/lists/overdue?unit=ПЧ-5"));
    const std::string query = path(QStringLiteral("/api/query/overdue?unit=ПЧ-5"));
    // Each step rewrites the one act and syncs at once; the pages must follow every time.
    const struct
    {
        int overdue;
        int late;
    } steps[] = {{2, 0}, {1, 1}, {3, 1}};
    // The second round begins where the first ended, with one overdue entry, so it also checks
    // that the closing sync of the first round was noticed.
    for (int round = 0; round < 2; ++round) {
        // Besides checking the count, this request leaves an answer for the service to keep, so
        // the first step meets an outdated one.
        EXPECT_NE(boss.get(list)->body.find("Строк: 1."), std::string::npos);
        for (const auto& step : steps) {
            EntryList entries;
            for (int i = 0; i < step.overdue; ++i) {
                // The deadlines go 5, 6, 7 days back, all before today, so each entry adds one row
                // to the overdue list. The late entries are already done and must not add any: the
                // step {3, 1} saves four entries and expects three rows.
                entries.push_back(entry("Луговая", "Стр.1", -5 - i, 0, 1));
            }
            for (int i = 0; i < step.late; ++i) {
                entries.push_back(entry("Сосновка", "Путь 1", -6, -1, 2));
            }
            ASSERT_TRUE(saveAct(act, "01.03.2008", entries));
            ASSERT_EQ(cli({QStringLiteral("sync"), unit, QStringLiteral("--db"), db}).exitCode, 0);
            // The full stop belongs to the searched text; without it "Строк: 1" would also match a
            // count such as 10.
            const std::string expected = "Строк: " + std::to_string(step.overdue) + ".";
            EXPECT_NE(boss.get(list)->body.find(expected), std::string::npos) << expected;
            const CliRun fresh =
                cli({QStringLiteral("query"), QStringLiteral("--db"), db, QStringLiteral("overdue"),
                     QStringLiteral("--unit"), QStringLiteral("ПЧ-5"), QStringLiteral("--today"),
                     QStringLiteral("12.03.2008")});
            // The API's answer is checked besides the page, against a command line run that starts
            // after the sync and so has nothing kept.
            EXPECT_EQ(QString::fromStdString(boss.get(query)->body), fresh.out);
        }
        ASSERT_TRUE(saveAct(act, "01.03.2008", {entry("Луговая", "Стр.1", -5, 0, 1)}));
        ASSERT_EQ(cli({QStringLiteral("sync"), unit, QStringLiteral("--db"), db}).exitCode, 0);
    }
}

// A unit's kept answers follow its own syncs only: a sync of another unit leaves them (the
// start of a morning's syncs no longer reads every unit again), while the answers over both
// units are read again. Shown by changing ПЧ-5's rows behind the service's back, which no
// stamp sees: its own list stays as kept, the list of both units shows the change.
TEST(ServerAnswers, ASyncOfAnotherUnitKeepsAUnitsAnswers)
{
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("acts.sqlite"));
    // Both units begin with one overdue entry, so the separate list shows 1 row and the common one
    // 2.
    for (const char* name : {"ПЧ-5", "ПЧ-6"}) {
        const QString unit = dir.filePath(QString::fromUtf8(name));
        ASSERT_TRUE(saveAct(unit + QStringLiteral("/ПД-3 01.03.2008.cod"), "01.03.2008",
                            {entry("Луговая", "Стр.1", -5, 0, 1)}));
        ASSERT_EQ(cli({QStringLiteral("sync"), unit, QStringLiteral("--db"), db}).exitCode, 0);
    }
    ServerProcess server;
    ASSERT_NO_FATAL_FAILURE(startForBoss(db, server));
    WebClient boss(server.port());
    ASSERT_EQ(boss.signIn("boss", "пароль-дирекции"), 303);
    const std::string own = path(QStringLiteral("/lists/overdue?unit=ПЧ-5"));
    const std::string both = path(QStringLiteral("/lists/overdue"));
    // These two requests are what makes the service keep both answers; without them nothing would
    // be left to compare after the change below.
    EXPECT_NE(boss.get(own)->body.find("Строк: 1."), std::string::npos);
    EXPECT_NE(boss.get(both)->body.find("Строк: 2."), std::string::npos);

    sqlite3* handle = nullptr;
    ASSERT_EQ(sqlite3_open(db.toUtf8().constData(), &handle), SQLITE_OK);
    // The service uses the same file, so a write may find it locked; this waits up to five seconds
    // instead of failing at once.
    sqlite3_busy_timeout(handle, 5000);
    // Work done on the day of its deadline is neither open nor late, so ПЧ-5 now has no overdue
    // entry. A fresh read would show 0 rows, which tells it apart from the kept answer with 1.
    EXPECT_EQ(sqlite3_exec(handle,
                           "UPDATE entries SET elimination_date = deadline WHERE unit_id = "
                           "(SELECT id FROM units WHERE name = 'ПЧ-5')",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(handle);
    const QString other = dir.filePath(QStringLiteral("ПЧ-6"));
    ASSERT_TRUE(saveAct(other + QStringLiteral("/ПД-3 01.03.2008.cod"), "01.03.2008",
                        {entry("Луговая", "Стр.1", -5, 0, 1), entry("Луговая", "Стр.2", -6, 0, 1),
                         entry("Луговая", "Стр.3", -7, 0, 1)}));
    // Only ПЧ-6 is synced, now with three overdue entries. This is the one change the service is
    // meant to notice.
    ASSERT_EQ(cli({QStringLiteral("sync"), other, QStringLiteral("--db"), db}).exitCode, 0);

    EXPECT_NE(boss.get(own)->body.find("Строк: 1."), std::string::npos);  // kept
    // If the common list were put together from ПЧ-5's kept answer, it would show 1 + 3 = 4 rows
    // instead.
    EXPECT_NE(boss.get(both)->body.find("Строк: 3."), std::string::npos); // read again: 0 + 3
    EXPECT_NE(boss.get(path(QStringLiteral("/lists/overdue?unit=ПЧ-6")))->body.find("Строк: 3."),
              std::string::npos);
}
