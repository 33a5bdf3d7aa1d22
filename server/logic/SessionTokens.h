#pragma once

#include <QByteArray>

namespace dorvant::server {

// A new random token of 256 bits, base64url without padding (43 characters): what the
// session cookie and the CSRF fields carry.
QByteArray NewToken();
// What the database keeps of a session token: its SHA-256, so that a copy of the database
// opens no session.
QByteArray TokenDigest(const QByteArray& token);
// Compares in constant time.
bool SameToken(const QByteArray& a, const QByteArray& b);
// A token as NewToken makes them: 43 characters of the base64url alphabet.
bool LooksLikeToken(const QByteArray& text);

} // namespace dorvant::server
