#pragma once

#include <QByteArray>
#include <QDateTime>

namespace dorvant::server {

struct AccessRecord
{
    QByteArray address;
    QByteArray user; // the signed-in account's name, "-" without one
    QDateTime time;
    QByteArray method;
    QByteArray target; // the path only: query strings may carry filters people typed
    QByteArray version;
    int status = 0;
    qint64 bytes = 0;
    QByteArray referer;
    QByteArray userAgent;
};

// One line of the combined log format. Quotes, backslashes and control bytes in what the
// client sent are escaped, so a request cannot forge a line.
QByteArray CombinedLogLine(const AccessRecord& record);

} // namespace dorvant::server
