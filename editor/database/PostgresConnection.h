#pragma once

#include "editor/database/Sql.h"

#include <QString>

#include <libpq-fe.h>

#include <functional>
#include <memory>

// A libpq connection that never hangs: every wait for the server has a limit, and a server
// that stops answering ends the command with a message.
namespace dorvant {

struct PgResultDeleter
{
    void operator()(PGresult* r) const { PQclear(r); }
};
using PgResult = std::unique_ptr<PGresult, PgResultDeleter>;

class PgConnection
{
public:
    PgConnection() = default;
    PgConnection(const PgConnection&) = delete;
    PgConnection& operator=(const PgConnection&) = delete;
    ~PgConnection() { PQfinish(m_conn); }

    // Connects to the address (a URI or "key=value"), refusing one that holds a password.
    bool open(const QString& address);

    enum class Protocol
    {
        Statement, // one statement, values bound
        Script,    // several statements, no values
    };

    // The result of a statement (of a script: its first failure, else its last result),
    // null with error() "what: reason" unless its status is `expected`.
    PgResult run(const char* sql, const SqlParams& params, ExecStatusType expected,
                 const QString& what, Protocol protocol = Protocol::Statement);
    // A statement whose rows come in binary, one at a time as the server makes them, to
    // `row` until it returns false; false with error() if the statement failed.
    bool stream(const char* sql, const SqlParams& params, const QString& what,
                const std::function<bool(PGresult* row)>& row);

    // The data of an open COPY, and its end (or its cancellation with `failure`).
    bool putCopy(const QByteArray& data);
    bool endCopy(const char* failure);
    // The next result of what was sent, null after the last.
    bool nextResult(PgResult& out);

    bool lost() const { return m_lost; }
    QString serverMessage() const;
    const QString& error() const { return m_error; }
    void setError(const QString& error) { m_error = error; }

private:
    // The statement sent (its rows to come one at a time when `rowByRow`), then its results
    // read: each single row to `rows`, the last result returned as run() returns it.
    bool send(const char* sql, const SqlParams& params, const QString& what, Protocol protocol,
              bool rowByRow);
    PgResult collect(ExecStatusType expected, const QString& what,
                     const std::function<bool(PGresult*)>* rows = nullptr);
    bool connect(const PQconninfoOption* options);
    bool waitSocket(bool write);
    bool flush();
    template <typename Queue> bool queueCopy(const Queue& queue);

    // The server's limit of one statement unless the address sets statement_timeout.
    static constexpr qint64 kStatementMs = 300000;
    PGconn* m_conn = nullptr;
    qint64 m_answerMs = -1; // how long an answer is waited for; -1: as long as TCP allows
    bool m_lost = false;    // the server stopped answering: nothing more is sent
    QString m_error;
};

} // namespace dorvant
