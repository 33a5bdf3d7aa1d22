/*
 * Splits the text at a colon, checks the port and then the host, and fills the result only when
 * both pass, so a failed call leaves `out` as it was.
 */
#include "server/logic/ListenAddress.h"

#include <arpa/inet.h>

namespace dorvant::server {

bool ParseListenAddress(const QString& text, ListenAddress& out, QString& error)
{
    // The last colon, because an IPv6 address has colons of its own: [::1]:8080 splits into [::1]
    // and 8080.
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    bool ok = false;
    const int port = colon < 0 ? 0 : text.mid(colon + 1).toInt(&ok);
    if (!ok || port < 0 || port > 65535) {
        error = QStringLiteral(
                    "«%1»: ожидается АДРЕС:ПОРТ с портом от 0 до 65535 (0 — любой свободный)")
                    .arg(text);
        return false;
    }
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) {
        host = host.mid(1, host.size() - 2);
    }
    if (host.isEmpty()) {
        host = QStringLiteral("0.0.0.0");
    }
    // Room for the 16 bytes of an IPv6 address; only the success of the parsing matters, the bytes
    // are not used.
    unsigned char parsed[16];
    const QByteArray bytes = host.toLatin1();
    if (inet_pton(AF_INET, bytes.constData(), parsed) != 1 &&
        inet_pton(AF_INET6, bytes.constData(), parsed) != 1) {
        error = QStringLiteral("«%1»: адрес должен быть IP-адресом, например 127.0.0.1").arg(text);
        return false;
    }
    out.host = host;
    out.port = port;
    return true;
}

} // namespace dorvant::server
