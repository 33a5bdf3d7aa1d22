/*
 * Makes the random tokens that tie a browser to a session or a form, hashes them for storage, and
 * checks text that comes back from outside.
 */
#include "server/logic/SessionTokens.h"

#include <sodium.h>

namespace dorvant::server {

namespace {
constexpr int kTokenBytes = 32;
// 32 bytes are 256 bits and base64 carries 6 bits a character: 42 characters hold 252 bits and one
// more the last 4.
constexpr int kTokenLength = 43;
} // namespace

QByteArray NewToken()
{
    unsigned char raw[kTokenBytes];
    randombytes_buf(raw, sizeof raw);
    return QByteArray(reinterpret_cast<const char*>(raw), kTokenBytes)
        .toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals);
}

QByteArray TokenDigest(const QByteArray& token)
{
    QByteArray digest(crypto_hash_sha256_BYTES, Qt::Uninitialized);
    crypto_hash_sha256(reinterpret_cast<unsigned char*>(digest.data()),
                       reinterpret_cast<const unsigned char*>(token.constData()),
                       static_cast<unsigned long long>(token.size()));
    return digest;
}

bool SameToken(const QByteArray& a, const QByteArray& b)
{
    // The sizes are compared first because sodium_memcmp reads one length from both sides. Two
    // empty values do not match, so a missing field never equals a missing cookie.
    return a.size() == b.size() && !a.isEmpty() &&
           sodium_memcmp(a.constData(), b.constData(), a.size()) == 0;
}

bool LooksLikeToken(const QByteArray& text)
{
    if (text.size() != kTokenLength) {
        return false;
    }
    for (const char c : text) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                        (c >= '0' && c <= '9') || c == '-' || c == '_';
        if (!ok) {
            return false;
        }
    }
    return true;
}

} // namespace dorvant::server
