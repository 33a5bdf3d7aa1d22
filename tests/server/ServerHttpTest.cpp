// dorvant-server over HTTP as a browser or a script meets it.
#include "editor/storage/ActFile.h"
#include "tests/support/CliRunner.h"
#include "tests/support/ServerProcess.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

#include <httplib.h>

#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace dorvant;

namespace {

// A database with one unit of one act, filled by sync as a directorate fills it.
class ServerHttp : public ::testing::Test
{
protected:
    // The order matters: the act file must exist before sync reads the folder, sync fills the
    // database the service opens, and the client needs the port, which is asked for after the
    // start.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        const QString unit = m_dir.filePath(QStringLiteral("ПЧ-1"));
        ASSERT_TRUE(QDir().mkpath(unit));
        ActHeader header;
        header.InspectionDate = "01.03.2008";
        header.SectionNo = "3";
        EntryList entries(1);
        entries[0].Deadline = dayNumber(QDate(2008, 3, 10));
        QString error;
        ASSERT_TRUE(
            SaveActFile(unit + QStringLiteral("/ПД-3 01.03.2008.cod"), header, entries, error))
            << error.toStdString();
        m_db = m_dir.filePath(QStringLiteral("acts.sqlite"));
        const CliRun sync = cli({QStringLiteral("sync"), unit, QStringLiteral("--db"), m_db});
        ASSERT_EQ(sync.exitCode, 0) << sync.err.toStdString();
        ASSERT_TRUE(m_server.start({QStringLiteral("--db"), m_db}, error)) << error.toStdString();
        m_client = std::make_unique<httplib::Client>("127.0.0.1", m_server.port());
        m_client->set_read_timeout(20);
    }

    // Members are destroyed in reverse order, so the client and the server object go before the
    // folder that holds the database.
    QTemporaryDir m_dir;
    QString m_db;
    ServerProcess m_server;
    std::unique_ptr<httplib::Client> m_client;
};

// The ASSERT leaves only this helper, not the test that called it, so callers check the result
// themselves before they read it. A missing policy header reads as an empty string and fails the
// frame-ancestors check.
void expectSecurityHeaders(const httplib::Result& r)
{
    ASSERT_TRUE(r);
    EXPECT_EQ(r->get_header_value("X-Content-Type-Options"), "nosniff");
    EXPECT_NE(r->get_header_value("Content-Security-Policy").find("frame-ancestors 'none'"),
              std::string::npos);
    EXPECT_EQ(r->get_header_value("Content-Security-Policy").find("unsafe-inline"),
              std::string::npos);
    EXPECT_FALSE(r->get_header_value("Referrer-Policy").empty());
}

} // namespace

TEST_F(ServerHttp, StaticFilesByTheirNamesOnly)
{
    auto css = m_client->Get("/static/bootstrap.min.css");
    ASSERT_TRUE(css);
    EXPECT_EQ(css->status, 200);
    EXPECT_EQ(css->get_header_value("Content-Type"), "text/css; charset=utf-8");
    EXPECT_NE(css->body.find("Bootstrap"), std::string::npos);
    expectSecurityHeaders(css);
    // Sending the tag back as If-None-Match says that the client already holds this version, so
    // the answer is 304 with no body.
    const std::string etag = css->get_header_value("ETag");
    auto again = m_client->Get("/static/bootstrap.min.css", {{"If-None-Match", etag}});
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 304);
    EXPECT_TRUE(again->body.empty());

    for (const char* js :
         {"/static/chart.min.js", "/static/dorvant.js", "/static/bootstrap.bundle.min.js"}) {
        auto r = m_client->Get(js);
        ASSERT_TRUE(r) << js;
        EXPECT_EQ(r->status, 200) << js;
        EXPECT_EQ(r->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
    }
}

TEST_F(ServerHttp, HostileRequestsGetAClearStatusAndNothingElse)
{
    struct Case
    {
        std::string path;
        int status;
    };
    // The paths try to climb out of the static folder with plain dots, with encoded slashes (%2f)
    // and with encoded dots (%2e%2e is ".."). Others ask for the name of a resource list, add a
    // trailing slash or hold bytes that are not UTF-8. The last is 9001 characters long and must
    // be refused for its length, with 414 instead of 404.
    const Case cases[] = {
        {"/static/../../etc/passwd", 404},         {"/static/..%2f..%2fetc%2fpasswd", 404},
        {"/static/%2e%2e/%2e%2e/etc/passwd", 404}, {"/static/web.qrc", 404},
        {"/static/bootstrap.min.css/", 404},       {"/%ff%fe/\xff\xfe", 404},
        {"/" + std::string(9000, 'a'), 414},
    };
    for (const Case& c : cases) {
        auto r = m_client->Get(c.path);
        // Only the first 60 characters are printed, so the longest path does not flood the output.
        ASSERT_TRUE(r) << c.path.substr(0, 60);
        EXPECT_EQ(r->status, c.status) << c.path.substr(0, 60);
        // "root:" is how an entry of /etc/passwd begins; together with the size limit below it
        // shows that no file content came back.
        EXPECT_EQ(r->body.find("root:"), std::string::npos);
        EXPECT_LT(r->body.size(), 200u);
        expectSecurityHeaders(r);
    }
    httplib::Headers many;
    // The names differ, X-Filler-0 to X-Filler-99, so these are a hundred separate headers besides
    // those the client adds itself.
    for (int i = 0; i < 100; ++i) {
        many.emplace("X-Filler-" + std::to_string(i), "1");
    }
    auto headers = m_client->Get("/static/dorvant.css", many);
    ASSERT_TRUE(headers);
    EXPECT_EQ(headers->status, 431);

    // The body is 200 * 1024 = 204800 bytes, and the size alone must bring 413.
    auto big =
        m_client->Post("/login", std::string(200 * 1024, 'x'), "application/x-www-form-urlencoded");
    ASSERT_TRUE(big);
    EXPECT_EQ(big->status, 413);
}

TEST_F(ServerHttp, AccessLogAndOrderlyStop)
{
    auto r = m_client->Get("/static/dorvant.css", {{"User-Agent", "test \"agent\""}});
    ASSERT_TRUE(r);
    // The service is stopped before its log is read, so that the line about the stop can be in it;
    // exit code 0 means that it ended in order.
    EXPECT_EQ(m_server.terminate(), 0);
    const QString log = m_server.log();
    EXPECT_TRUE(log.contains(QStringLiteral("\"GET /static/dorvant.css HTTP/1.1\" 200 ")))
        << log.toStdString();
    // The quotes inside the User-Agent must appear with a backslash, or they would seem to end the
    // quoted field of the log line.
    EXPECT_TRUE(log.contains(QStringLiteral("\"test \\\"agent\\\"\""))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("остановлен")));
}

// Freezes the service with SIGSTOP, opens 60 connections and counts those the kernel completes
// without it, which depends on the length of the listen queue.
TEST_F(ServerHttp, ClientsConnectingAllAtOnceAreAllLetIn)
{
    // While the service cannot accept (stopped for the moment), the system completes as many
    // connections as its queue holds: with a queue of 5, the sixth of clients that came
    // together waited a second or more for its connection to be tried again.
    constexpr int kClients = 60;
    const pid_t server = m_server.pid();
    ASSERT_EQ(::kill(server, SIGSTOP), 0);
    std::vector<int> sockets;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(m_server.port()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    for (int i = 0; i < kClients; ++i) {
        // Non-blocking, so connect returns at once and all attempts are under way together; its
        // result is not looked at, since the poll below decides.
        const int s = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        if (s >= 0) {
            ::connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address);
            // A socket that could not be created is left out, so the final count falls short of
            // kClients and the test fails.
            sockets.push_back(s);
        }
    }
    // Half a second: a connection that the queue dropped is tried again after one.
    int connected = 0;
    for (const int s : sockets) {
        // A socket also becomes writable when its connection fails, so SO_ERROR must be read as
        // well: 0 means connected. Polls wait up to 500 ms until the first success, after which
        // the remaining sockets are only looked at.
        pollfd writable{s, POLLOUT, 0};
        int failure = -1;
        socklen_t size = sizeof failure;
        if (::poll(&writable, 1, connected == 0 ? 500 : 0) == 1 &&
            ::getsockopt(s, SOL_SOCKET, SO_ERROR, &failure, &size) == 0 && failure == 0) {
            ++connected;
        }
    }
    ::kill(server, SIGCONT);
    for (const int s : sockets) {
        ::close(s);
    }
    // Checked only after SIGCONT and the closing of the sockets, so a failure here does not leave
    // the service frozen.
    EXPECT_EQ(connected, kClients);
    auto r = m_client->Get("/static/dorvant.css");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
}

TEST_F(ServerHttp, ASecondServiceOnTheSamePortIsRefused)
{
    // Sharing the port, each service answered some of the requests.
    QProcess second;
    second.start(QStringLiteral(DORVANT_SERVER),
                 {QStringLiteral("--listen"), QStringLiteral("127.0.0.1:%1").arg(m_server.port()),
                  QStringLiteral("--db"), m_db});
    // A second service that does start would run on without end, so it is killed and waited for
    // before FAIL leaves the test.
    if (!second.waitForFinished(20000)) {
        second.kill();
        second.waitForFinished();
        FAIL() << "the second service listens on the port of the first";
    }
    EXPECT_NE(second.exitCode(), 0);
    const QString said = QString::fromUtf8(second.readAllStandardError());
    EXPECT_TRUE(
        said.contains(QStringLiteral("не удалось занять 127.0.0.1:%1").arg(m_server.port())))
        << said.toStdString();
    // The first service must still answer after the refused start.
    auto r = m_client->Get("/static/dorvant.css");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
}

// Stands outside the ServerHttp fixture because that one starts its service without TLS arguments.
TEST(ServerHttps, SpeaksTlsWithItsCertificate)
{
    QTemporaryDir dir;
    const QString unit = dir.filePath(QStringLiteral("ПЧ-1"));
    ASSERT_TRUE(QDir().mkpath(unit));
    ActHeader header;
    header.InspectionDate = "01.03.2008";
    EntryList entries(1);
    QString error;
    ASSERT_TRUE(SaveActFile(unit + QStringLiteral("/ПД-1.cod"), header, entries, error));
    const QString db = dir.filePath(QStringLiteral("acts.sqlite"));
    ASSERT_EQ(cli({QStringLiteral("sync"), unit, QStringLiteral("--db"), db}).exitCode, 0);
    const QString cert = dir.filePath(QStringLiteral("cert.pem"));
    const QString key = dir.filePath(QStringLiteral("key.pem"));
    QProcess openssl;
    // Makes a self-signed certificate valid for two days. With -nodes the key is written
    // unencrypted, so no passphrase is asked for.
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert});
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(openssl.exitCode(), 0);

    // A key that is not the certificate's is refused at start, in words.
    ServerProcess wrong;
    // The certificate file is given in both places; openssl wrote the private key to key.pem, so
    // this one holds none.
    EXPECT_FALSE(wrong.start({QStringLiteral("--db"), db, QStringLiteral("--tls-cert"), cert,
                              QStringLiteral("--tls-key"), cert},
                             error));
    EXPECT_TRUE(error.contains(QStringLiteral("сертификат"))) << error.toStdString();

    ServerProcess server;
    ASSERT_TRUE(server.start({QStringLiteral("--db"), db, QStringLiteral("--tls-cert"), cert,
                              QStringLiteral("--tls-key"), key},
                             error))
        << error.toStdString();
    httplib::SSLClient client("127.0.0.1", server.port());
    // No authority vouches for a self-signed certificate, so verification would fail the request.
    client.enable_server_certificate_verification(false);
    auto login = client.Get("/login");
    ASSERT_TRUE(login);
    EXPECT_EQ(login->status, 200);
    EXPECT_NE(login->get_header_value("Strict-Transport-Security"), "");
    // The leading "; " matches Secure as an attribute of the cookie, not as part of its value.
    EXPECT_NE(login->get_header_value("Set-Cookie").find("; Secure"), std::string::npos);
    // Plain HTTP to the TLS port gets no page.
    httplib::Client plain("127.0.0.1", server.port());
    auto refused = plain.Get("/login");
    // Either no answer or a status other than 200 will do; the result must be tested first, as it
    // holds no response when the request fails.
    EXPECT_TRUE(!refused || refused->status != 200);
}
