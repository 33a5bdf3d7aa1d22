#pragma once

#include <QByteArray>

#include <utility>
#include <vector>

namespace dorvant::server {

using HeaderList = std::vector<std::pair<QByteArray, QByteArray>>;

// What every answer carries: no inline scripts or styles, no framing, no sniffing, no
// referrer outside the service; under HTTPS also HSTS.
HeaderList SecurityHeaders(bool https);

// The session cookie: HttpOnly, SameSite=Strict, Secure under HTTPS; an empty token and
// zero age clear it.
QByteArray SessionCookie(const QByteArray& token, qint64 maxAgeSeconds, bool https);
// The cookie that carries the sign-in form's CSRF token before there is a session.
QByteArray LoginFormCookie(const QByteArray& token, bool https);

constexpr const char* kSessionCookieName = "dorvant_session";
constexpr const char* kLoginCookieName = "dorvant_login";

// The value of one cookie in a Cookie header, empty when absent.
QByteArray CookieValue(const QByteArray& cookieHeader, const QByteArray& name);

} // namespace dorvant::server
