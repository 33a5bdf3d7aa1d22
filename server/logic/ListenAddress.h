#pragma once

#include <QString>

namespace dorvant::server {

struct ListenAddress
{
    QString host = QStringLiteral("127.0.0.1");
    int port = 8080;
};

// "ADDRESS:PORT", "[IPv6]:PORT" or ":PORT" (every address); false with a Russian reason.
bool ParseListenAddress(const QString& text, ListenAddress& out, QString& error);

} // namespace dorvant::server
