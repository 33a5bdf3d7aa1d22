#pragma once

#include "editor/database/Accounts.h"
#include "server/web/Directorate.h"

#include <QByteArray>
#include <QString>

namespace dorvant::server {

// A signed-in request: its account and the session's CSRF token.
struct SignedIn
{
    Account account;
    QByteArray tokenDigest;
    QByteArray csrf;
};

enum class SignInResult
{
    Done,
    Wrong,  // name or password wrong
    Locked, // too many failures: `lockedSeconds` to wait
    Failed, // the database failed: `error`
};

struct SignInAnswer
{
    SignInResult result = SignInResult::Failed;
    QByteArray token; // the new session's, when Done
    Account account;
    qint64 lockedSeconds = 0;
    QString error;
    QString message() const; // the Russian text for the user
};

// Sign-in, sessions and password changes over the accounts tables.
class SignIn
{
public:
    explicit SignIn(Directorate& directorate) : m_directorate(directorate) {}

    static constexpr qint64 kSessionSeconds = 12 * 3600; // a working day

    // The session of a cookie's token; false when none (or expired); `error` set when the
    // database failed.
    bool session(const QByteArray& token, SignedIn& out, QString& error);
    // Checks the throttle of the name and the address, then the password; slows a failure
    // down as the throttle says.
    SignInAnswer signIn(const QString& name, const QByteArray& password, const QString& address);
    bool signOut(const QByteArray& tokenDigest, QString& error);
    // A new password for the signed-in account; every session of it ends, and a new one is
    // made for this browser (`newToken`). `message` says what was wrong for the user.
    bool changePassword(const SignedIn& who, const QByteArray& current, const QByteArray& next,
                        const QByteArray& repeat, QByteArray& newToken, QString& message,
                        QString& error);

private:
    bool newSession(qint64 accountId, QByteArray& token, QString& error);

    Directorate& m_directorate;
};

} // namespace dorvant::server
