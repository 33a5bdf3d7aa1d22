#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace dorvant {

// An account of the web service. A directorate account sees every unit; a unit account
// only the units named for it.
struct Account
{
    qint64 id = 0;
    QString name;
    QByteArray passwordHash; // Argon2id, as libsodium writes it
    QString role;            // "directorate" or "unit"
    QStringList units;       // sorted
    bool directorate() const { return role == QLatin1String("directorate"); }
    bool sees(const QString& unit) const { return directorate() || units.contains(unit); }
};

inline const QString kDirectorateRole = QStringLiteral("directorate");
inline const QString kUnitRole = QStringLiteral("unit");

struct StoredSession
{
    qint64 accountId = 0;
    QByteArray csrfToken;
    qint64 expiresAt = 0; // seconds since 1970
};

// Failed sign-ins of one account name or one address.
struct FailedLogins
{
    int failures = 0;
    qint64 lastAt = 0;      // seconds since 1970
    qint64 lockedUntil = 0; // refused until then
};

} // namespace dorvant
