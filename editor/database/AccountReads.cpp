// The web service's accounts, sessions and failed sign-ins, and the units' sync times,
// written once for both back ends.
#include "editor/database/ActStore.h"

namespace dorvant {

namespace {

const QString kReadingAccounts = QStringLiteral("чтение учётных записей");
const QString kWritingAccounts = QStringLiteral("запись учётной записи");
const QString kSessions = QStringLiteral("сеансы");
const QString kFailures = QStringLiteral("неудачные входы");

} // namespace

// Needs account.id set. The list is cleared first, so a second call replaces the units instead of
// doubling them.
bool ActStore::accountUnits(Account& account)
{
    account.units.clear();
    return select(
        "SELECT unit_name FROM account_units WHERE account_id = ? ORDER BY unit_name", {account.id},
        [&](const SqlRow& row) {
            account.units.append(row.text(0));
            return true;
        },
        kReadingAccounts);
}

namespace {

// accountOf reads these columns by position: a change of their order or number must be made there
// too.
const char* const kAccountColumns = "SELECT id, name, password_hash, role FROM accounts";

// Leaves `units` empty; they are in another table and accountUnits adds them.
Account accountOf(const SqlRow& row)
{
    Account a;
    a.id = row.integer(0);
    a.name = row.text(1);
    a.passwordHash = row.text(2).toUtf8();
    a.role = row.text(3);
    return a;
}

} // namespace

bool ActStore::account(const QString& name, Account& out, bool& found)
{
    return accountWhere("name = ?", {name}, out, found);
}

bool ActStore::accountById(qint64 id, Account& out, bool& found)
{
    return accountWhere("id = ?", {id}, out, found);
}

// `condition` is pasted into the statement as it stands, so it must be fixed SQL text with the
// values left to `params`. A true result means only that the reading worked: with no matching row
// it is true, `found` is false and `out` is untouched. The units are read after the account's own
// select has ended, and only for an account that was found.
bool ActStore::accountWhere(const char* condition, const SqlParams& params, Account& out,
                            bool& found)
{
    found = false;
    const QByteArray sql = QByteArray(kAccountColumns) + " WHERE " + condition;
    return select(
               sql.constData(), params,
               [&](const SqlRow& row) {
                   out = accountOf(row);
                   found = true;
                   return false;
               },
               kReadingAccounts) &&
           (!found || accountUnits(out));
}

// Appends to `out` without clearing it. The units come in a second pass, one select per account:
// three accounts in an empty `out` take four selects.
bool ActStore::accounts(std::vector<Account>& out)
{
    const QByteArray sql = QByteArray(kAccountColumns) + " ORDER BY name";
    if (!select(
            sql.constData(), {},
            [&](const SqlRow& row) {
                out.push_back(accountOf(row));
                return true;
            },
            kReadingAccounts)) {
        return false;
    }
    for (Account& a : out) {
        if (!accountUnits(a)) {
            return false;
        }
    }
    return true;
}

// A name already taken is no failure: the result is true, `added` stays false, and the stored
// password, role and units are left as they are.
bool ActStore::addAccount(const Account& account, qint64 now, bool& added)
{
    added = false;
    qint64 id = 0;
    // Used twice: before the insert to see whether the name is taken, and after it to learn the id
    // the database gave the new row. Without a row `id` keeps its 0, which stands for "no such
    // account".
    const auto find = [&] {
        return select(
            "SELECT id FROM accounts WHERE name = ?", {account.name},
            [&](const SqlRow& row) {
                id = row.integer(0);
                return false;
            },
            kReadingAccounts);
    };
    return inTransaction([&] {
        if (!find()) {
            return false;
        }
        if (id != 0) {
            return true; // there already
        }
        // The order of the chain matters: find() sets `id` before setUnitsOf uses it. If any step
        // fails, `added` is false and the transaction takes the new account back with it.
        added = exec("INSERT INTO accounts (name, password_hash, role, created_at) "
                     "VALUES (?, ?, ?, ?)",
                     {account.name, QString::fromUtf8(account.passwordHash), account.role, now},
                     kWritingAccounts) &&
                find() && setUnitsOf(id, account.units);
        return added;
    });
}

// The result of `work` decides: false rolls back everything it wrote, true commits. So `work` must
// return false for each failed statement, and true where there is simply nothing to write, as
// addAccount does for a taken name. A failed commit is reported as false too.
bool ActStore::inTransaction(const std::function<bool()>& work)
{
    if (!begin()) {
        return false;
    }
    if (!work()) {
        rollback();
        return false;
    }
    return commit();
}

// Replaces the whole list: an empty `units` leaves the account with none. A failure midway leaves
// the old units deleted, so it belongs inside a transaction, as in addAccount.
bool ActStore::setUnitsOf(qint64 accountId, const QStringList& units)
{
    if (!exec("DELETE FROM account_units WHERE account_id = ?", {accountId}, kWritingAccounts)) {
        return false;
    }
    for (const QString& unit : units) {
        // A unit named twice in the list is stored once instead of failing the whole change.
        if (!exec("INSERT INTO account_units (account_id, unit_name) VALUES (?, ?) "
                  "ON CONFLICT DO NOTHING",
                  {accountId, unit}, kWritingAccounts)) {
            return false;
        }
    }
    return true;
}

bool ActStore::setPassword(qint64 accountId, const QByteArray& hash)
{
    // Every session of the account ends with its old password.
    return inTransaction([&] {
        // One transaction for both statements: the new password is not stored while sessions begun
        // under the old one remain.
        return exec("UPDATE accounts SET password_hash = ? WHERE id = ?",
                    {QString::fromUtf8(hash), accountId}, kWritingAccounts) &&
               exec("DELETE FROM sessions WHERE account_id = ?", {accountId}, kSessions);
    });
}

bool ActStore::removeAccount(qint64 accountId)
{
    // Its units and sessions go by their foreign keys; SQLite enforces them per connection,
    // so they are removed here as well.
    return inTransaction([&] {
        // The rows that refer to the account go first and the account last; a failure at any step
        // brings them all back.
        return exec("DELETE FROM sessions WHERE account_id = ?", {accountId}, kSessions) &&
               exec("DELETE FROM account_units WHERE account_id = ?", {accountId},
                    kWritingAccounts) &&
               exec("DELETE FROM accounts WHERE id = ?", {accountId}, kWritingAccounts);
    });
}

// The sweep takes expires_at <= now, the exact opposite of the test in session(): a session
// expiring at 1000 is still found at 999, and at 1000 it is both refused and ready to be swept.
bool ActStore::addSession(const QByteArray& tokenHash, qint64 accountId,
                          const QByteArray& csrfToken, qint64 now, qint64 expiresAt)
{
    // Expired sessions are swept as new ones come.
    return exec("DELETE FROM sessions WHERE expires_at <= ?", {now}, kSessions) &&
           exec("INSERT INTO sessions (token_hash, account_id, csrf_token, created_at, expires_at) "
                "VALUES (?, ?, ?, ?, ?)",
                {SqlValue::blob(tokenHash), accountId, QString::fromLatin1(csrfToken), now,
                 expiresAt},
                kSessions);
}

// An expired session reads the same as an unknown one, true with `found` false, whether or not a
// sweep has removed its row yet.
bool ActStore::session(const QByteArray& tokenHash, qint64 now, StoredSession& out, bool& found)
{
    found = false;
    return select(
        "SELECT account_id, csrf_token, expires_at FROM sessions "
        "WHERE token_hash = ? AND expires_at > ?",
        {SqlValue::blob(tokenHash), now},
        [&](const SqlRow& row) {
            out.accountId = row.integer(0);
            out.csrfToken = row.text(1).toLatin1();
            out.expiresAt = row.integer(2);
            found = true;
            return false;
        },
        kSessions);
}

bool ActStore::removeSession(const QByteArray& tokenHash)
{
    return exec("DELETE FROM sessions WHERE token_hash = ?", {SqlValue::blob(tokenHash)},
                kSessions);
}

// A subject without a row gets the zeros of a fresh FailedLogins, the state that putFailedLogins
// stores by deleting the row.
bool ActStore::failedLogins(const QString& subject, FailedLogins& out)
{
    out = {};
    return select(
        "SELECT failures, last_at, locked_until FROM login_failures WHERE subject = ?", {subject},
        [&](const SqlRow& row) {
            out.failures = static_cast<int>(row.integer(0));
            out.lastAt = row.integer(1);
            out.lockedUntil = row.integer(2);
            return false;
        },
        kFailures);
}

bool ActStore::putFailedLogins(const QString& subject, const FailedLogins& state)
{
    // With no failures the row goes, and lastAt and lockedUntil go with it, whatever `state` holds
    // in them.
    if (state.failures == 0) {
        return exec("DELETE FROM login_failures WHERE subject = ?", {subject}, kFailures);
    }
    // Writes the counts as given, over an existing row as well; nothing is added up here, so the
    // caller passes the new total.
    return exec("INSERT INTO login_failures (subject, failures, last_at, locked_until) "
                "VALUES (?, ?, ?, ?) ON CONFLICT (subject) DO UPDATE SET "
                "failures = excluded.failures, last_at = excluded.last_at, "
                "locked_until = excluded.locked_until",
                {subject, state.failures, state.lastAt, state.lockedUntil}, kFailures);
}

bool ActStore::unitSyncedAt(qint64 unitId, qint64& seconds)
{
    seconds = 0;
    return select(
        "SELECT synced_at FROM units WHERE id = ?", {unitId},
        [&](const SqlRow& row) {
            seconds = row.integer(0);
            return false;
        },
        QStringLiteral("чтение подразделений"));
}

// Builds a short text that changes as the units do: three units with 5, 0 and 2 changes and a
// highest id of 4 give "3:7:4:". An empty `units` means every unit, not none; names that match no
// unit give "0:0:0:".
bool ActStore::dataStamp(QByteArray& stamp, const QStringList& units)
{
    stamp.clear();
    QByteArray sql = "SELECT count(*), coalesce(sum(changes), 0), coalesce(max(id), 0) FROM units";
    SqlParams names;
    if (!units.isEmpty()) {
        // One mark and then size - 1 more: three names give "(?, ?, ?)". The check for an empty
        // list above keeps the repeat count from going below zero.
        sql += " WHERE name IN (?" + QByteArray(", ?").repeated(units.size() - 1) + ')';
        for (const QString& unit : units) {
            names.push_back(unit);
        }
    }
    return select(
        sql.constData(), names,
        [&](const SqlRow& row) {
            for (int i = 0; i < 3; ++i) {
                // The colon keeps neighbouring numbers apart: 1 and 12 would otherwise read the
                // same as 11 and 2.
                stamp += QByteArray::number(row.integer(i)) + ':';
            }
            return false;
        },
        QStringLiteral("чтение подразделений"));
}

// Counts as a change too, so dataStamp moves even when the sync time written equals the old one.
bool ActStore::markSynced(qint64 unitId, qint64 seconds)
{
    return exec("UPDATE units SET synced_at = ?, changes = changes + 1 WHERE id = ?",
                {seconds, unitId}, QStringLiteral("запись времени загрузки"));
}

// The database does the adding, so two writers at once do not overwrite each other's count.
bool ActStore::countChange(qint64 unitId)
{
    return exec("UPDATE units SET changes = changes + 1 WHERE id = ?", {unitId},
                QStringLiteral("запись подразделения"));
}

// All the reads share one read transaction, so the figures describe the same moment. On failure
// `out` may be partly filled.
bool ActStore::unitSummary(qint64 unitId, DayNumber today, DayNumber dueLimit, UnitSummary& out)
{
    // The merged list of the unit's folder is every entry from its first act with an open
    // entry on (ReadUnitsList): the open entries are all in it, the late ones counted from there
    // (each act keeps its count of them).
    const QString what = QStringLiteral("чтение сводки подразделения");
    out = {};
    QByteArray firstOpen;
    bool anyOpen = false;
    if (!beginRead()) {
        return false;
    }
    // The chain stops at the first read that fails, and its result is kept so that endRead() runs
    // either way.
    const bool ok =
        select(
            "SELECT count(*), coalesce(sum(open_count), 0) FROM acts "
            "WHERE unit_id = ? AND NOT archived AND error IS NULL",
            {unitId},
            [&](const SqlRow& row) {
                out.acts = row.integer(0);
                out.open = row.integer(1);
                return false;
            },
            what) &&
        // The open entries from the index of open entries alone, less those of acts in
        // sub-folders, which are few.
        select(
            "SELECT coalesce(sum(CASE WHEN deadline < ? THEN 1 ELSE 0 END), 0), "
            "coalesce(sum(CASE WHEN deadline >= ? AND deadline <= ? THEN 1 ELSE 0 END), 0) "
            "FROM entries WHERE unit_id = ? AND elimination_date = 0",
            {qint64(today), qint64(today), qint64(dueLimit), unitId},
            [&](const SqlRow& row) {
                // With today 100 and dueLimit 110, a deadline of 99 is overdue, 100 and 110 are
                // due soon, and 111 is neither.
                out.overdue = row.integer(0);
                out.dueSoon = row.integer(1);
                return false;
            },
            what) &&
        select(
            "SELECT coalesce(sum(CASE WHEN e.deadline < ? THEN 1 ELSE 0 END), 0), "
            "coalesce(sum(CASE WHEN e.deadline >= ? AND e.deadline <= ? THEN 1 ELSE 0 END), 0) "
            "FROM acts a JOIN entries e ON e.act_id = a.id "
            "WHERE a.unit_id = ? AND a.archived AND a.open_count > 0 AND e.elimination_date = 0",
            {qint64(today), qint64(today), qint64(dueLimit), unitId},
            [&](const SqlRow& row) {
                // Takes off the archived acts' share of the totals above: 7 overdue less 2 in
                // archived acts leaves 5. The day limits must stay the same in both statements, or
                // the difference means nothing.
                out.overdue -= row.integer(0);
                out.dueSoon -= row.integer(1);
                return false;
            },
            what) &&
        firstOpenAct(unitId, firstOpen, anyOpen) &&
        (!anyOpen || select(
                         "SELECT coalesce(sum(late_count), 0) FROM acts "
                         "WHERE unit_id = ? AND NOT archived AND sort_key >= ?",
                         {unitId, SqlValue::blob(firstOpen)},
                         [&](const SqlRow& row) {
                             // Counted from the first open act on: if the first act has 3 late
                             // entries and none open, the second 2 late and one open, and the
                             // third 1 late, the result is 3. With no open act the read is skipped
                             // and `late` stays 0.
                             out.late = row.integer(0);
                             return false;
                         },
                         what));
    endRead();
    return ok;
}

} // namespace dorvant
