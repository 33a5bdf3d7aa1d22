/*
 * Turns the record of one request into a single log line that ends with its own newline. Each text
 * field of the record passes through one escaping helper, which also writes an empty field as a
 * dash, while the time, status and size are formatted from typed values.
 */
#include "server/logic/AccessLog.h"

#include <QLocale>

namespace dorvant::server {

namespace {

QByteArray escaped(const QByteArray& text)
{
    if (text.isEmpty()) {
        return "-";
    }
    QByteArray out;
    out.reserve(text.size());
    for (const char c : text) {
        // Without this cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and
        // would be taken for control bytes below.
        const auto u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20 || u == 0x7f) {
            out += "\\x" + QByteArray::number(u, 16).rightJustified(2, '0');
        } else {
            out += c;
        }
    }
    return out;
}

} // namespace

QByteArray CombinedLogLine(const AccessRecord& r)
{
    // The format's month names are English whatever the locale.
    const QString time = QLocale::c().toString(r.time, QStringLiteral("dd/MMM/yyyy:HH:mm:ss"));
    // Whole minutes, with the sign written apart from the digits: -12600 seconds gives -210
    // minutes and the zone -0330.
    const int offset = r.time.offsetFromUtc() / 60;
    const QByteArray zone = (offset < 0 ? "-" : "+") +
                            QByteArray::number(qAbs(offset) / 60).rightJustified(2, '0') +
                            QByteArray::number(qAbs(offset) % 60).rightJustified(2, '0');
    return escaped(r.address) + " - " + escaped(r.user) + " [" + time.toLatin1() + ' ' + zone +
           "] \"" + escaped(r.method) + ' ' + escaped(r.target) + ' ' + escaped(r.version) + "\" " +
           QByteArray::number(r.status) + ' ' + QByteArray::number(r.bytes) + " \"" +
           escaped(r.referer) + "\" \"" + escaped(r.userAgent) + "\"\n";
}

} // namespace dorvant::server
