#include "editor/database/Passwords.h"

#include <QRegularExpression>
#include <QStringList>

#include <algorithm>

namespace dorvant {

namespace {

const QString kMask = QStringLiteral("***");

void addSecret(QStringList& secrets, const QString& secret)
{
    if (secret.isEmpty()) {
        return;
    }
    secrets << secret;
    // libpq decodes %XX in a URI and may quote what it decoded.
    const QString decoded = QString::fromUtf8(QByteArray::fromPercentEncoding(secret.toUtf8()));
    if (decoded != secret && !decoded.isEmpty()) {
        secrets << decoded;
    }
}

// A quoted key=value value without its quotes and escapes.
QString unquoted(const QString& value)
{
    QString out;
    const int end =
        value.endsWith(QLatin1Char('\'')) && value.size() > 1 ? value.size() - 1 : value.size();
    for (int i = 1; i < end; ++i) {
        if (value[i] == QLatin1Char('\\') && i + 1 < end) {
            ++i;
        }
        out += value[i];
    }
    return out;
}

// Every text that the address may hold as a password, read more leniently than libpq does,
// so that whatever part of it libpq quotes is known.
QStringList secretsOf(const QString& address)
{
    QStringList secrets;
    static const QRegularExpression scheme(QStringLiteral("^\\s*[A-Za-z][A-Za-z0-9+.-]*:/*"));
    const QRegularExpressionMatch uri = scheme.match(address);
    if (uri.hasMatch()) {
        const QString rest = address.mid(uri.capturedEnd());
        // As libpq reads it: user information ends at the first "@" before any "/" ...
        const qsizetype stop = rest.indexOf(QRegularExpression(QStringLiteral("[@/]")));
        if (stop >= 0 && rest[stop] == QLatin1Char('@')) {
            const QString info = rest.left(stop);
            if (const qsizetype colon = info.indexOf(QLatin1Char(':')); colon >= 0) {
                addSecret(secrets, info.mid(colon + 1));
            }
        }
        // ... and as a user may have meant it: up to the last "@", with its pieces.
        if (const qsizetype at = rest.lastIndexOf(QLatin1Char('@')); at >= 0) {
            const QString info = rest.left(at);
            if (const qsizetype colon = info.indexOf(QLatin1Char(':')); colon >= 0) {
                const QString password = info.mid(colon + 1);
                addSecret(secrets, password);
                for (const QString& piece :
                     password.split(QRegularExpression(QStringLiteral("[@/]")))) {
                    if (piece.size() >= 3) {
                        addSecret(secrets, piece);
                    }
                }
            }
        }
    }
    // key=value and URI query forms, a quote left open running to the end.
    static const QRegularExpression keyword(
        QStringLiteral("password\\s*=\\s*('(?:[^'\\\\]|\\\\.)*'?|[^\\s&]*)"),
        QRegularExpression::CaseInsensitiveOption);
    for (auto it = keyword.globalMatch(address); it.hasNext();) {
        const QString value = it.next().captured(1);
        if (value.startsWith(QLatin1Char('\''))) {
            addSecret(secrets, value);
            addSecret(secrets, unquoted(value));
        } else {
            addSecret(secrets, value);
        }
    }
    addSecret(secrets, qEnvironmentVariable("PGPASSWORD"));
    // The longest first, so that a piece never leaves the rest of a longer one.
    std::sort(secrets.begin(), secrets.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    secrets.removeDuplicates();
    return secrets;
}

} // namespace

QString MaskPasswords(const QString& text, const QString& address)
{
    QString out = text;
    for (const QString& secret : secretsOf(address)) {
        out.replace(secret, kMask);
    }
    static const QRegularExpression userInfo(
        QStringLiteral("([A-Za-z][A-Za-z0-9+.-]*:/*[^\\s/@:\"']*:)[^\\s\"']*@"));
    out.replace(userInfo, QStringLiteral("\\1") + kMask + QLatin1Char('@'));
    static const QRegularExpression keyword(
        QStringLiteral("(password\\s*=\\s*)('(?:[^'\\\\]|\\\\.)*'?|[^\\s&\"]+)"),
        QRegularExpression::CaseInsensitiveOption);
    out.replace(keyword, QStringLiteral("\\1") + kMask);
    return out;
}

} // namespace dorvant
