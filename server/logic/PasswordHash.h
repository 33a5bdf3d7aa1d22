#pragma once

#include <QByteArray>
#include <QString>

namespace dorvant::server {

// Argon2id through libsodium, with the cost the service can afford: each hash takes about
// 19 MiB, and at most two are computed at once so that a burst of logins cannot exhaust the
// server's memory.
QByteArray HashPassword(const QByteArray& password);
// False also for a malformed stored hash.
bool VerifyPassword(const QByteArray& storedHash, const QByteArray& password);

// A hash for unknown account names, so that a wrong name costs as much as a wrong password.
const QByteArray& DecoyPasswordHash();

// What is wrong with a new password for the user (Russian), empty when nothing: at least
// 8 characters, not the account's name.
QString PasswordProblem(const QString& name, const QByteArray& password);

// Whether libsodium could be initialised; every function above needs it.
bool InitialiseCrypto();

} // namespace dorvant::server
