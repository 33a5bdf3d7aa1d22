// The web service's rules that need no server.
#include "server/logic/AccessLog.h"
#include "server/logic/AnswerCache.h"
#include "server/logic/FairGate.h"
#include "server/logic/ListenAddress.h"
#include "server/logic/LoginThrottle.h"
#include "server/logic/PackedTable.h"
#include "server/logic/PasswordHash.h"
#include "server/logic/ResponseHeaders.h"
#include "server/logic/SessionTokens.h"

#include <QSet>
#include <QThread>

#include <QTimeZone>
#include <atomic>
#include <future>

#include <gtest/gtest.h>

using namespace dorvant::server;

TEST(LoginThrottle, SlowsThenLocksAndForgets)
{
    struct Step
    {
        qint64 at;
        int delayMs;   // after this failure
        qint64 locked; // seconds refused right after it
    };
    // Account rule: slowed from the 3rd failure, locked 15 minutes at the 5th.
    const Step steps[] = {
        {100, 0, 0}, {110, 0, 0}, {120, 1000, 0}, {130, 2000, 0}, {140, 4000, 900},
    };
    FailedLogins state;
    for (const Step& step : steps) {
        state = AfterFailure(state, kAccountRule, step.at);
        EXPECT_EQ(FailureDelayMs(state, kAccountRule), step.delayMs) << step.at;
        EXPECT_EQ(LockedSeconds(state, step.at), step.locked) << step.at;
    }
    EXPECT_EQ(LockedSeconds(state, 140 + 899), 1);
    EXPECT_EQ(LockedSeconds(state, 140 + 900), 0);
    // After the lock has run out, one more failure starts a new count.
    state = AfterFailure(state, kAccountRule, 140 + 901);
    EXPECT_EQ(state.failures, 1);
    EXPECT_EQ(LockedSeconds(state, 140 + 901), 0);
    // Failures further apart than the window never add up.
    FailedLogins slow;
    for (int i = 0; i < 10; ++i) {
        slow = AfterFailure(slow, kAccountRule, 1000 + i * (kAccountRule.window + 1));
    }
    EXPECT_EQ(slow.failures, 1);
    EXPECT_EQ(LockedSeconds(slow, 1000 + 9 * (kAccountRule.window + 1)), 0);
}

TEST(SessionTokens, RandomWellFormedAndHashed)
{
    ASSERT_TRUE(InitialiseCrypto());
    QSet<QByteArray> seen;
    for (int i = 0; i < 200; ++i) {
        const QByteArray token = NewToken();
        EXPECT_TRUE(LooksLikeToken(token)) << token.constData();
        EXPECT_FALSE(seen.contains(token));
        seen.insert(token);
        EXPECT_EQ(TokenDigest(token).size(), 32);
        EXPECT_NE(TokenDigest(token), token);
    }
    const QByteArray token = NewToken();
    EXPECT_TRUE(SameToken(token, QByteArray(token)));
    EXPECT_FALSE(SameToken(token, NewToken()));
    EXPECT_FALSE(SameToken({}, {}));
    for (const QByteArray& bad : {QByteArray(), QByteArray(42, 'a'), QByteArray(44, 'a'),
                                  QByteArray(42, 'a') + '/', QByteArray(42, 'a') + '\0'}) {
        EXPECT_FALSE(LooksLikeToken(bad));
    }
}

TEST(PasswordHash, VerifiesOnlyTheRightPassword)
{
    ASSERT_TRUE(InitialiseCrypto());
    const QByteArray hash = HashPassword("пароль-1");
    ASSERT_TRUE(hash.startsWith("$argon2id$")) << hash.constData();
    EXPECT_TRUE(VerifyPassword(hash, "пароль-1"));
    EXPECT_FALSE(VerifyPassword(hash, "пароль-2"));
    EXPECT_FALSE(VerifyPassword(hash, ""));
    EXPECT_FALSE(VerifyPassword("", "пароль-1"));
    EXPECT_FALSE(VerifyPassword("$argon2id$v=19$m=1,t=1,p=1$x$y", "пароль-1"));
    EXPECT_FALSE(VerifyPassword(DecoyPasswordHash(), "пароль-1"));
}

TEST(AccessLog, CombinedFormatWithForgeryEscaped)
{
    AccessRecord r;
    r.address = "127.0.0.1";
    r.user = "ivanov";
    r.time = QDateTime(QDate(2026, 12, 18), QTime(9, 5, 7), QTimeZone(3 * 3600));
    r.method = "GET";
    r.target = "/units/\"x\"\n127.0.0.1 - admin";
    r.version = "HTTP/1.1";
    r.status = 200;
    r.bytes = 512;
    r.userAgent = "curl/7.88";
    EXPECT_EQ(CombinedLogLine(r),
              QByteArray("127.0.0.1 - ivanov [18/Dec/2026:09:05:07 +0300] \"GET "
                         "/units/\\\"x\\\"\\x0a127.0.0.1 - admin HTTP/1.1\" 200 512 \"-\" "
                         "\"curl/7.88\"\n"));
}

TEST(ResponseHeaders, CookiesAndPolicy)
{
    EXPECT_EQ(SessionCookie("abc", 3600, false),
              "dorvant_session=abc; Path=/; Max-Age=3600; HttpOnly; SameSite=Strict");
    EXPECT_TRUE(SessionCookie("abc", 3600, true).endsWith("; Secure"));
    EXPECT_EQ(CookieValue("a=1; dorvant_session=xyz; b=2", kSessionCookieName), "xyz");
    EXPECT_EQ(CookieValue("xdorvant_session=xyz", kSessionCookieName), "");
    bool csp = false;
    for (const auto& [name, value] : SecurityHeaders(false)) {
        if (name == "Content-Security-Policy") {
            csp = value.contains("frame-ancestors 'none'") && !value.contains("unsafe-inline");
        }
        EXPECT_NE(name, "Strict-Transport-Security");
    }
    EXPECT_TRUE(csp);
}

TEST(ListenAddress, ParsesAndRefuses)
{
    struct Case
    {
        const char* text;
        bool ok;
        const char* host;
        int port;
    };
    const Case cases[] = {
        {"127.0.0.1:8080", true, "127.0.0.1", 8080},
        {":9000", true, "0.0.0.0", 9000},
        {"[::1]:8443", true, "::1", 8443},
        {"0.0.0.0:0", true, "0.0.0.0", 0},
        {"localhost:80", false, "", 0},
        {"127.0.0.1", false, "", 0},
        {"127.0.0.1:70000", false, "", 0},
        {"127.0.0.1:x", false, "", 0},
    };
    for (const Case& c : cases) {
        ListenAddress address;
        QString error;
        EXPECT_EQ(ParseListenAddress(QString::fromUtf8(c.text), address, error), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(address.host, QString::fromUtf8(c.host));
            EXPECT_EQ(address.port, c.port);
        } else {
            EXPECT_FALSE(error.isEmpty());
        }
    }
}

// Which answers are made again after a sequence of requests: a small answer stays while
// large lists stream through, and an answer over its pool's budget is never kept.
TEST(AnswerCache, SmallAnswersOutliveAStreamOfLists)
{
    struct Request
    {
        const char* key;
        qint64 bytes;
        bool made; // read afresh rather than found kept
    };
    struct Case
    {
        const char* name;
        std::vector<Request> requests;
    };
    // Small up to 100 bytes within 300; large within 1,000.
    const Case cases[] = {
        {"small stays while lists stream",
         {{"unit-1", 50, true},
          {"late-1", 600, true},
          {"late-2", 600, true},
          {"late-3", 600, true},
          {"unit-1", 50, false},
          {"late-1", 600, true}}},
        {"least recently used small goes",
         {{"a", 90, true},
          {"b", 90, true},
          {"a", 90, false},
          {"c", 90, true},
          {"d", 90, true},
          {"a", 90, false},
          {"b", 90, true}}},
        {"over the large budget never kept",
         {{"huge", 1200, true}, {"huge", 1200, true}, {"list", 900, true}, {"list", 900, false}}},
    };
    for (const Case& c : cases) {
        AnswerCache cache(300, 1000, 100, 60 * 1000);
        for (std::size_t i = 0; i < c.requests.size(); ++i) {
            const Request& r = c.requests[i];
            bool made = false;
            const auto answer = cache.find<int>(r.key, [&](qint64& bytes) {
                made = true;
                bytes = r.bytes - qint64(qstrlen(r.key)); // the key counts too
                return std::make_shared<const int>(int(i));
            });
            ASSERT_TRUE(answer) << c.name;
            EXPECT_EQ(made, r.made) << c.name << ", request " << i << " (" << r.key << ")";
        }
        EXPECT_LE(cache.bytes(), 1300) << c.name;
    }
}

// Waiters come in the order they arrived, whatever the scheduler prefers.
TEST(FairGate, LetsWaitersInInTheirOrder)
{
    // One slot: the order they are let in is the order they write down.
    FairGate gate(1);
    gate.acquire();
    std::mutex mutex;
    std::vector<int> order;
    std::vector<std::thread> threads;
    for (int i = 0; i < 6; ++i) {
        threads.emplace_back([&, i] {
            gate.acquire();
            {
                const std::lock_guard lock(mutex);
                order.push_back(i);
            }
            gate.release();
        });
        // The next one starts only once this one waits.
        while (gate.waiting() != i + 1) {
            QThread::usleep(100);
        }
    }
    gate.release();
    for (std::thread& t : threads) {
        t.join();
    }
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4, 5}));
    // The slot is free again.
    gate.acquire();
    EXPECT_EQ(gate.waiting(), 0);
    gate.release();
}

// An answer past its age is read again by one request; the others get the kept one meanwhile
// instead of all waiting for it.
TEST(AnswerCache, OneRequestRefreshesAnAnswerPastItsAge)
{
    AnswerCache cache(1000, 1000, 100, -1); // every answer is past its age at once
    const auto value = [&](int v, std::function<void()> during = {}) {
        return cache.find<int>("x", [&, v](qint64& bytes) {
            bytes = 10;
            if (during) {
                during();
            }
            return std::make_shared<const int>(v);
        });
    };
    EXPECT_EQ(*value(1), 1);
    std::promise<void> go;
    std::atomic<bool> reading = false;
    std::thread refresh([&] {
        EXPECT_EQ(*value(2,
                         [&] {
                             reading = true;
                             go.get_future().wait();
                         }),
                  2);
    });
    while (!reading) {
        QThread::usleep(100);
    }
    bool madeAgain = false;
    EXPECT_EQ(*value(3, [&] { madeAgain = true; }), 1); // the kept one, not read again
    EXPECT_FALSE(madeAgain);
    go.set_value();
    refresh.join();
    EXPECT_EQ(*value(4), 4); // past its age and nobody reading it: read again
}

TEST(PackedTable, GivesBackEveryRowInAnyOrderOfReading)
{
    // Rows across block ends, empty and missing cells, numbers of every size, bytes of
    // every value; read forwards, backwards and jumping between blocks.
    struct Row
    {
        QByteArray cells[3];
        qint64 number;
    };
    std::vector<Row> rows;
    for (int i = 0; i < 23; ++i) {
        rows.push_back({{QByteArray::number(i), QByteArray(i % 4 == 0 ? 0 : 300, char(0xC0 + i)),
                         QByteArray("\0\xff\x80", 3)},
                        i % 3 == 0 ? -i : qint64(1) << (i + 40) % 63});
    }
    rows.push_back({{QByteArray("last"), QByteArray(), QByteArray()}, 0});
    PackedTable::Builder builder(3, 5);
    for (const Row& row : rows) {
        if (row.cells[1].isEmpty() && row.cells[2].isEmpty()) {
            const QByteArrayView one[] = {row.cells[0]}; // fewer cells than columns
            builder.add(one, row.number);
        } else {
            const QByteArrayView all[] = {row.cells[0], row.cells[1], row.cells[2]};
            builder.add(all, row.number);
        }
    }
    const PackedTable table = builder.finish();
    ASSERT_EQ(table.rowCount(), int(rows.size()));
    std::vector<int> order;
    for (int i = 0; i < table.rowCount(); ++i) {
        order.push_back(i);
    }
    for (int i = table.rowCount() - 1; i >= 0; --i) {
        order.push_back(i);
    }
    for (int i = 0; i < table.rowCount(); ++i) {
        order.push_back((i * 7) % table.rowCount());
    }
    PackedTable::Reader reader(table);
    for (const int r : order) {
        const Row& row = rows[std::size_t(r)];
        EXPECT_EQ(reader.number(r), row.number) << r;
        for (int c = 0; c < 3; ++c) {
            EXPECT_EQ(reader.cell(r, c).toByteArray(), row.cells[c]) << r << ' ' << c;
        }
    }
    EXPECT_TRUE(reader.cell(table.rowCount(), 0).isEmpty());
    EXPECT_TRUE(reader.cell(0, 3).isEmpty());
    EXPECT_EQ(reader.number(-1), 0);
    // The repeated texts of a list take a fraction of their size.
    EXPECT_LT(table.bytes(), 23 * 300 / 4);
}
