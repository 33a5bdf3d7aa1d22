/*
 * Signs accounts in and out, resolves a request's token to its account and changes passwords, all
 * through the store that m_directorate gives. signIn() weighs the failures counted for the name
 * and for the address before it looks at the password; on success it opens a session with
 * newSession(), as changePassword() does. The plain token goes only to the caller: the store gets
 * its digest, and session() digests the presented token again to find the record.
 */
#include "server/web/SignIn.h"

#include "server/logic/LoginThrottle.h"
#include "server/logic/PasswordHash.h"
#include "server/logic/SessionTokens.h"

#include <QDateTime>
#include <QThread>

namespace dorvant::server {

namespace {

qint64 now()
{
    return QDateTime::currentSecsSinceEpoch();
}

// Lower-cased so that spellings of a name differing only in case share one failure count. The
// prefix keeps an account named like an address from sharing that address's count.
QString accountSubject(const QString& name)
{
    return QStringLiteral("account:") + name.toLower();
}

QString addressSubject(const QString& address)
{
    return QStringLiteral("address:") + address;
}

} // namespace

QString SignInAnswer::message() const
{
    switch (result) {
    case SignInResult::Done:
        return {};
    case SignInResult::Wrong:
        return QStringLiteral("Неверное имя или пароль.");
    case SignInResult::Locked:
        // Rounded up to whole minutes: 61 s gives (61 + 59) / 60 = 2, and 1 s gives 1, not 0.
        return QStringLiteral(
                   "Слишком много неудачных попыток входа. Попробуйте снова через %1 мин.")
            .arg((lockedSeconds + 59) / 60);
    case SignInResult::Failed:
        break;
    }
    return QStringLiteral("Вход сейчас невозможен: база недоступна. Попробуйте позже.");
}

// False with `error` untouched means that the token is malformed or leads to no session or
// account; false with `error` set, that the store failed. `out` counts only on true, as it may be
// partly filled otherwise.
bool SignIn::session(const QByteArray& token, SignedIn& out, QString& error)
{
    if (!LooksLikeToken(token)) {
        return false;
    }
    ActStore* store = m_directorate.store(error);
    if (!store) {
        return false;
    }
    StoredSession stored;
    bool found = false;
    const QByteArray digest = TokenDigest(token);
    if (!store->session(digest, now(), stored, found)) {
        error = store->error();
        return false;
    }
    if (!found) {
        return false;
    }
    if (!store->accountById(stored.accountId, out.account, found)) {
        error = store->error();
        return false;
    }
    out.tokenDigest = digest;
    out.csrf = stored.csrfToken;
    return found;
}

bool SignIn::newSession(qint64 accountId, QByteArray& token, QString& error)
{
    ActStore* store = m_directorate.store(error);
    if (!store) {
        return false;
    }
    token = NewToken();
    const qint64 at = now();
    if (!store->addSession(TokenDigest(token), accountId, NewToken(), at, at + kSessionSeconds)) {
        error = store->error();
        return false;
    }
    return true;
}

SignInAnswer SignIn::signIn(const QString& name, const QByteArray& password, const QString& address)
{
    SignInAnswer answer;
    ActStore* store = m_directorate.store(answer.error);
    if (!store) {
        return answer;
    }
    const qint64 at = now();
    const QString byName = accountSubject(name);
    const QString byAddress = addressSubject(address);
    FailedLogins nameState;
    FailedLogins addressState;
    if (!store->failedLogins(byName, nameState) || !store->failedLogins(byAddress, addressState)) {
        answer.error = store->error();
        return answer;
    }
    // The longer lock wins, and it is checked before the password: while it lasts, even the right
    // password is refused and no further failure is counted.
    answer.lockedSeconds = std::max(LockedSeconds(nameState, at), LockedSeconds(addressState, at));
    if (answer.lockedSeconds > 0) {
        answer.result = SignInResult::Locked;
        return answer;
    }
    bool found = false;
    if (!store->account(name, answer.account, found)) {
        answer.error = store->error();
        return answer;
    }
    // An unknown name costs as much as a wrong password.
    const bool right =
        VerifyPassword(found ? answer.account.passwordHash : DecoyPasswordHash(), password) &&
        found;
    if (!right) {
        // Both failures are stored before the wait, so other requests can already see the counts
        // while this one sleeps. The delay is the longer of the two, not their sum.
        nameState = AfterFailure(nameState, kAccountRule, at);
        addressState = AfterFailure(addressState, kAddressRule, at);
        if (!store->putFailedLogins(byName, nameState) ||
            !store->putFailedLogins(byAddress, addressState)) {
            answer.error = store->error();
            return answer;
        }
        const int delay = std::max(FailureDelayMs(nameState, kAccountRule),
                                   FailureDelayMs(addressState, kAddressRule));
        if (delay > 0) {
            QThread::msleep(static_cast<unsigned long>(delay));
        }
        answer.result = SignInResult::Wrong;
        // For a known name this holds the stored account with its password hash, which a Wrong
        // answer must not carry.
        answer.account = {};
        return answer;
    }
    // Only the name's count is cleared: a success with one account leaves the failures counted
    // against the address.
    if (!store->putFailedLogins(byName, {}) ||
        !newSession(answer.account.id, answer.token, answer.error)) {
        if (answer.error.isEmpty()) {
            answer.error = store->error();
        }
        return answer;
    }
    answer.result = SignInResult::Done;
    return answer;
}

bool SignIn::signOut(const QByteArray& tokenDigest, QString& error)
{
    ActStore* store = m_directorate.store(error);
    if (!store) {
        return false;
    }
    if (!store->removeSession(tokenDigest)) {
        error = store->error();
        return false;
    }
    return true;
}

// A refusal comes back in `message`, a failure in `error`. The checks go first, so nothing is
// stored unless all of them pass.
bool SignIn::changePassword(const SignedIn& who, const QByteArray& current, const QByteArray& next,
                            const QByteArray& repeat, QByteArray& newToken, QString& message,
                            QString& error)
{
    if (!VerifyPassword(who.account.passwordHash, current)) {
        message = QStringLiteral("Текущий пароль указан неверно.");
        return false;
    }
    if (next != repeat) {
        message = QStringLiteral("Новый пароль и его повтор не совпадают.");
        return false;
    }
    message = PasswordProblem(who.account.name, next);
    if (!message.isEmpty()) {
        return false;
    }
    ActStore* store = m_directorate.store(error);
    if (!store) {
        return false;
    }
    const QByteArray hash = HashPassword(next);
    // An empty hash means that hashing failed and must not reach the store.
    if (hash.isEmpty()) {
        error = QStringLiteral("не удалось вычислить хеш пароля");
        return false;
    }
    if (!store->setPassword(who.account.id, hash)) {
        error = store->error();
        return false;
    }
    return newSession(who.account.id, newToken, error);
}

} // namespace dorvant::server
