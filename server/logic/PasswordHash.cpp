/*
 * Hashes and verifies passwords with libsodium and checks new ones against the service's rules.
 * Hashing and verifying share two slots: each call waits for one before the costly work and gives
 * it back when its scope ends, on failure as well.
 */
#include "server/logic/PasswordHash.h"

#include <sodium.h>

#include <QSemaphore>

namespace dorvant::server {

namespace {

constexpr unsigned long long kOpsLimit = 2;
constexpr size_t kMemLimit = 19u * 1024u * 1024u;

QSemaphore& hashSlots()
{
    static QSemaphore hashing(2);
    return hashing;
}

} // namespace

bool InitialiseCrypto()
{
    return sodium_init() >= 0;
}

QByteArray HashPassword(const QByteArray& password)
{
    char out[crypto_pwhash_STRBYTES];
    hashSlots().acquire();
    const QSemaphoreReleaser slot(hashSlots());
    if (crypto_pwhash_str(out, password.constData(),
                          static_cast<unsigned long long>(password.size()), kOpsLimit,
                          kMemLimit) != 0) {
        return {};
    }
    // The string carries its own salt and cost, so hashes already stored can still be verified
    // after the limits above change.
    return QByteArray(out);
}

bool VerifyPassword(const QByteArray& storedHash, const QByteArray& password)
{
    // A valid hash fits the buffer together with its closing zero, so a longer one is refused
    // before it takes a slot.
    if (storedHash.isEmpty() || storedHash.size() >= crypto_pwhash_STRBYTES) {
        return false;
    }
    hashSlots().acquire();
    const QSemaphoreReleaser slot(hashSlots());
    return crypto_pwhash_str_verify(storedHash.constData(), password.constData(),
                                    static_cast<unsigned long long>(password.size())) == 0;
}

QString PasswordProblem(const QString& name, const QByteArray& password)
{
    const QString text = QString::fromUtf8(password);
    // Counted in UTF-16 units after decoding, so a Cyrillic letter counts once although it takes
    // two bytes.
    if (text.size() < 8) {
        return QStringLiteral("Пароль должен быть не короче 8 знаков.");
    }
    if (text.compare(name, Qt::CaseInsensitive) == 0) {
        return QStringLiteral("Пароль не должен совпадать с именем.");
    }
    return {};
}

const QByteArray& DecoyPasswordHash()
{
    // The first call pays for the hash, and threads that arrive meanwhile wait for it; later calls
    // get the same value.
    static const QByteArray decoy = HashPassword(QByteArrayLiteral("decoy"));
    return decoy;
}

} // namespace dorvant::server
