/*
 * Builds file names that the file system accepts by replacing separators and null characters and
 * by limiting the length in UTF-8 bytes.
 */
#include "common/platform/FileNames.h"

namespace dorvant {

QString safeFileNameComponent(const QString& name)
{
    QString out = name;
    for (QChar& c : out) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QChar(0)) {
            c = QLatin1Char('_');
        }
    }
    return out;
}

QString fitFileName(const QString& stem, const QString& tail)
{
    // The tail is paid for first, so the extension survives. With ".pdf" 251 bytes remain: 125
    // Cyrillic letters take 250, and the next one, needing two, ends the loop.
    int room = MaxFileNameBytes - static_cast<int>(tail.toUtf8().size());
    qsizetype end = 0;
    while (end < stem.size()) {
        // A pair of surrogates is one character: it goes whole or not at all.
        const qsizetype next =
            stem.at(end).isHighSurrogate() && end + 1 < stem.size() ? end + 2 : end + 1;
        const int bytes = static_cast<int>(QStringView(stem).mid(end, next - end).toUtf8().size());
        if (bytes > room) {
            break;
        }
        room -= bytes;
        end = next;
    }
    return stem.left(end) + tail;
}

QString executableFileName(const QString& baseName)
{
#ifdef Q_OS_WIN
    return baseName + QStringLiteral(".exe");
#else
    return baseName;
#endif
}

} // namespace dorvant
