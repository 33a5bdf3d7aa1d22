#include "editor/database/PostgresConnection.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QRegularExpression>

#include <algorithm>
#include <cerrno>
#include <utility>
#include <vector>

#include <poll.h>

namespace dorvant {

bool PgConnection::open(const QString& address)
{
    const QByteArray conninfo = address.toUtf8();
    char* parseError = nullptr;
    PQconninfoOption* options = PQconninfoParse(conninfo.constData(), &parseError);
    if (!options) {
        // libpq quotes the address, password and all: masked by OpenActStore.
        m_error = QStringLiteral("адрес базы не читается: %1")
                      .arg(parseError ? QString::fromUtf8(parseError).trimmed()
                                      : QStringLiteral("нет памяти"));
        PQfreemem(parseError);
        return false;
    }
    const std::unique_ptr<PQconninfoOption, void (*)(PQconninfoOption*)> owned(options,
                                                                               PQconninfoFree);
    for (PQconninfoOption* o = options; o->keyword; ++o) {
        // Arguments are visible to every user of the machine (ps) and land in logs.
        if (qstrcmp(o->keyword, "password") == 0 && o->val && *o->val) {
            m_error = QStringLiteral("пароль в адресе базы не принимается: укажите его в "
                                     "~/.pgpass или в переменной PGPASSWORD");
            return false;
        }
    }
    return connect(options);
}

// The result of a statement (of a script: its first failure, else its last result).
PgResult PgConnection::run(const char* sql, const SqlParams& params, ExecStatusType expected,
                           const QString& what, Protocol protocol)
{
    if (!send(sql, params, what, protocol, false)) {
        return nullptr;
    }
    return collect(expected, what);
}

bool PgConnection::send(const char* sql, const SqlParams& params, const QString& what,
                        Protocol protocol, bool rowByRow)
{
    // Every value goes as text: bytes as "\x..." hex, which bytea reads.
    std::vector<QByteArray> texts(params.size());
    std::vector<const char*> values(params.size());
    for (std::size_t i = 0; i < params.size(); ++i) {
        const SqlValue& v = params[i];
        texts[i] = v.kind == SqlValue::Integer ? QByteArray::number(v.integer)
                   : v.kind == SqlValue::Bytes ? "\\x" + v.bytes.toHex()
                                               : v.bytes;
        values[i] = v.kind == SqlValue::Null ? nullptr : texts[i].constData();
    }
    const bool sent =
        !m_lost &&
        (protocol == Protocol::Script
             ? PQsendQuery(m_conn, sql)
             : PQsendQueryParams(m_conn, sql, int(values.size()), nullptr, values.data(), nullptr,
                                 nullptr, rowByRow ? 1 : 0)) == 1 &&
        (!rowByRow || PQsetSingleRowMode(m_conn) == 1);
    if (!sent || !flush()) {
        m_error = QStringLiteral("%1: %2").arg(what, m_lost ? m_error : serverMessage());
        return false;
    }
    return true;
}

bool PgConnection::stream(const char* sql, const SqlParams& params, const QString& what,
                          const std::function<bool(PGresult*)>& row)
{
    return send(sql, params, what, Protocol::Statement, true) &&
           collect(PGRES_TUPLES_OK, what, &row);
}

PgResult PgConnection::collect(ExecStatusType expected, const QString& what,
                               const std::function<bool(PGresult*)>* rows)
{
    PgResult result, failure;
    bool reading = true;
    for (;;) {
        PgResult next;
        if (!nextResult(next)) {
            m_error = QStringLiteral("%1: %2").arg(what, m_error);
            return nullptr;
        }
        if (!next) {
            break;
        }
        const ExecStatusType status = PQresultStatus(next.get());
        if (status == PGRES_SINGLE_TUPLE) {
            // A reader that has seen enough lets the rest pass: the statement must end
            // before the connection can take the next one.
            reading = reading && (*rows)(next.get());
            continue;
        }
        if (status == PGRES_COPY_IN) {
            result = std::move(next);
            break; // the data follows; the result comes at its end
        }
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            if (!failure) {
                failure = std::move(next);
            }
        } else {
            result = std::move(next);
        }
    }
    if (failure) {
        result = std::move(failure);
    }
    if (PQresultStatus(result.get()) != expected) {
        m_error = QStringLiteral("%1: %2").arg(
            what, result ? QString::fromUtf8(PQresultErrorMessage(result.get())).trimmed()
                         : serverMessage());
        return nullptr;
    }
    return result;
}

// Opens the connection with the address's parameters and, where it sets none, the limits
// that keep a lost or frozen server from hanging the program: connecting, TCP keepalives
// and unacknowledged data, and every statement (the server ends one that runs too long,
// the program stops waiting for an answer a while after that).
bool PgConnection::connect(const PQconninfoOption* options)
{
    std::vector<QByteArray> keywords, values;
    QByteArray serverOptions;
    auto given = [&](const char* keyword) {
        return std::find(keywords.begin(), keywords.end(), QByteArray(keyword)) != keywords.end();
    };
    for (const PQconninfoOption* o = options; o->keyword; ++o) {
        if (!o->val) {
            continue;
        }
        if (qstrcmp(o->keyword, "options") == 0) {
            serverOptions = o->val;
            continue;
        }
        keywords.emplace_back(o->keyword);
        values.emplace_back(o->val);
    }
    const std::pair<const char*, const char*> defaults[] = {
        {"connect_timeout", "10"},     {"keepalives", "1"},       {"keepalives_idle", "30"},
        {"keepalives_interval", "10"}, {"keepalives_count", "3"}, {"tcp_user_timeout", "60000"},
    };
    for (const auto& [keyword, value] : defaults) {
        if (!given(keyword)) {
            keywords.emplace_back(keyword);
            values.emplace_back(value);
        }
    }
    const int connectSeconds = std::max(
        2, values[std::find(keywords.begin(), keywords.end(), QByteArray("connect_timeout")) -
                  keywords.begin()]
               .toInt());
    static const QRegularExpression timeout(
        QStringLiteral("statement_timeout\\s*=\\s*'?(\\d+)\\s*(ms|s|min)?"));
    const QRegularExpressionMatch set = timeout.match(QString::fromUtf8(serverOptions));
    qint64 statementMs = kStatementMs;
    if (set.hasMatch()) {
        const QString unit = set.captured(2);
        statementMs = set.captured(1).toLongLong() * (unit == QLatin1String("min") ? 60000
                                                      : unit == QLatin1String("s") ? 1000
                                                                                   : 1);
    } else {
        serverOptions =
            "-c statement_timeout=" + QByteArray::number(kStatementMs) + ' ' + serverOptions;
    }
    keywords.emplace_back("options");
    values.emplace_back(serverOptions.trimmed());
    // 0 turns the server's limit off; then only TCP's own limits stay.
    m_answerMs = statementMs > 0 ? statementMs + connectSeconds * 1000 : -1;

    std::vector<const char*> keywordPointers, valuePointers;
    for (std::size_t i = 0; i < keywords.size(); ++i) {
        keywordPointers.push_back(keywords[i].constData());
        valuePointers.push_back(values[i].constData());
    }
    keywordPointers.push_back(nullptr);
    valuePointers.push_back(nullptr);
    m_conn = PQconnectdbParams(keywordPointers.data(), valuePointers.data(), 0);
    if (PQstatus(m_conn) != CONNECTION_OK) {
        m_error = QStringLiteral("сервер базы недоступен (ожидание до %1 с, connect_timeout "
                                 "в адресе): %2")
                      .arg(connectSeconds)
                      .arg(serverMessage());
        return false;
    }
    // The server's notices would go to standard error unmasked; none is needed.
    PQsetNoticeProcessor(
        m_conn, [](void*, const char*) {}, nullptr);
    PQsetClientEncoding(m_conn, "UTF8");
    // Every wait for the server is then one of ours, with its limit.
    if (PQsetnonblocking(m_conn, 1) != 0) {
        m_error = QStringLiteral("база: %1").arg(serverMessage());
        return false;
    }
    return true;
}

// Waits until the server's socket can be read (or written, `write`); false with the
// message once the server gave no sign within the limit: the connection is then given up.
bool PgConnection::waitSocket(bool write)
{
    if (m_lost) {
        return false;
    }
    pollfd socket{PQsocket(m_conn), short(write ? POLLIN | POLLOUT : POLLIN), 0};
    if (socket.fd < 0) {
        m_lost = true;
        m_error = QStringLiteral("соединение с сервером базы потеряно");
        return false;
    }
    const QDeadlineTimer deadline(m_answerMs < 0 ? QDeadlineTimer::Forever
                                                 : QDeadlineTimer(m_answerMs));
    for (;;) {
        const qint64 left = deadline.remainingTime();
        const int ready = ::poll(&socket, 1, left < 0 ? -1 : int(left));
        if (ready > 0) {
            return true;
        }
        if (ready < 0 && errno == EINTR) {
            continue;
        }
        m_lost = true;
        m_error = ready == 0 ? QStringLiteral("сервер базы не ответил за %1 с (сервер "
                                              "остановлен или связь с ним потеряна)")
                                   .arg((m_answerMs + 999) / 1000)
                             : QStringLiteral("соединение с сервером базы потеряно");
        return false;
    }
}

// Sends everything libpq holds for the server.
bool PgConnection::flush()
{
    for (;;) {
        const int left = PQflush(m_conn);
        if (left == 0) {
            return true;
        }
        if (left < 0) {
            m_error = serverMessage();
            return false;
        }
        // The server may have to be read before it takes more.
        if (!waitSocket(true) || !PQconsumeInput(m_conn)) {
            if (!m_lost) {
                m_error = serverMessage();
            }
            return false;
        }
    }
}

// The next result of what was sent, null after the last.
bool PgConnection::nextResult(PgResult& out)
{
    out.reset();
    while (PQisBusy(m_conn)) {
        if (!waitSocket(false)) {
            return false;
        }
        if (!PQconsumeInput(m_conn)) {
            m_error = serverMessage();
            return false;
        }
    }
    out.reset(PQgetResult(m_conn));
    return true;
}

bool PgConnection::putCopy(const QByteArray& data)
{
    return queueCopy([&] { return PQputCopyData(m_conn, data.constData(), int(data.size())); });
}

// The end of a COPY's data, or its cancellation with `failure`.
bool PgConnection::endCopy(const char* failure)
{
    return queueCopy([&] { return PQputCopyEnd(m_conn, failure); });
}

// Retries a COPY call that the non-blocking connection could not queue yet (0) until the
// socket takes more, within the connection's time limit.
template <typename Queue> bool PgConnection::queueCopy(const Queue& queue)
{
    for (;;) {
        const int queued = queue();
        if (queued == 1) {
            return flush();
        }
        if (queued < 0 || !waitSocket(true) || !PQconsumeInput(m_conn)) {
            if (!m_lost) {
                m_error = serverMessage();
            }
            return false;
        }
    }
}

QString PgConnection::serverMessage() const
{
    return QString::fromUtf8(PQerrorMessage(m_conn)).trimmed();
}

} // namespace dorvant
