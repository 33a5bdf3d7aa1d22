/*
 * Builds the security headers and the service's two cookies, and reads a cookie back from a
 * request's header. Both cookies come from one helper, so they share their path and flags. Names
 * and values are joined as given, without quoting, so a token must not contain a semicolon.
 */
#include "server/logic/ResponseHeaders.h"

#include <QList>

namespace dorvant::server {

HeaderList SecurityHeaders(bool https)
{
    HeaderList headers = {
        {"Content-Security-Policy",
         "default-src 'self'; script-src 'self'; style-src 'self'; img-src 'self' data:; "
         "object-src 'none'; base-uri 'none'; form-action 'self'; frame-ancestors 'none'"},
        {"X-Content-Type-Options", "nosniff"},
        {"Referrer-Policy", "same-origin"},
        {"X-Frame-Options", "DENY"},
        {"Cross-Origin-Opener-Policy", "same-origin"},
    };
    if (https) {
        // 31536000 seconds are 365 days.
        headers.emplace_back("Strict-Transport-Security", "max-age=31536000");
    }
    return headers;
}

namespace {

QByteArray cookie(const char* name, const QByteArray& value, qint64 maxAge, bool https)
{
    QByteArray text = QByteArray(name) + '=' + value +
                      "; Path=/; Max-Age=" + QByteArray::number(maxAge) +
                      "; HttpOnly; SameSite=Strict";
    // Browsers do not send a Secure cookie over plain HTTP to an ordinary host, so the flag
    // depends on the scheme.
    if (https) {
        text += "; Secure";
    }
    return text;
}

} // namespace

QByteArray SessionCookie(const QByteArray& token, qint64 maxAgeSeconds, bool https)
{
    return cookie(kSessionCookieName, token, maxAgeSeconds, https);
}

QByteArray LoginFormCookie(const QByteArray& token, bool https)
{
    return cookie(kLoginCookieName, token, 3600, https);
}

QByteArray CookieValue(const QByteArray& cookieHeader, const QByteArray& name)
{
    for (const QByteArray& part : cookieHeader.split(';')) {
        const QByteArray item = part.trimmed();
        const int eq = item.indexOf('=');
        // Only the first equals sign separates name from value, so a=b== gives b== whole. When a
        // name occurs twice, the first one wins.
        if (eq > 0 && item.left(eq) == name) {
            return item.mid(eq + 1);
        }
    }
    return {};
}

} // namespace dorvant::server
