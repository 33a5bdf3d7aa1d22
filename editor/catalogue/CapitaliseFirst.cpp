/*
 * Strips leading separators from a Windows-1251 text and upper-cases the byte after them.
 */
#include "editor/catalogue/CapitaliseFirst.h"

#include "common/text/Cp1251.h"

namespace dorvant {

namespace {
bool isSeparator(char c)
{
    return c == ' ' || c == '.' || c == ',' || c == '-';
}
} // namespace

QByteArray CapitaliseFirst(const QByteArray& text)
{
    if (text.size() < 3) {
        return text;
    }
    qsizetype first = 0;
    while (first < text.size() && isSeparator(text[first])) {
        ++first;
    }
    // Without this exit a text such as "..." would leave nothing for out[0] below.
    if (first == text.size()) {
        return text.left(1);
    }
    QByteArray out = text.mid(first);
    out[0] = upperCp1251(out[0]);
    return out;
}

} // namespace dorvant
