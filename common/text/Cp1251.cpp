#include "common/text/Cp1251.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace dorvant {

namespace {

// The code page as two tables, made once from Qt's converter. A byte the code page leaves
// undefined (0x98) stands for the control character of the same number, as Windows has it,
// so that every byte read from a file goes back to the same byte.
struct CodePage
{
    std::array<char16_t, 256> toUnicode{};
    std::vector<qint16> fromUnicode = std::vector<qint16>(0x10000, -1);

    CodePage()
    {
        QStringDecoder decoder("windows-1251");
        for (int b = 0; b < 256; ++b) {
            const QString one = decoder.decode(QByteArray(1, static_cast<char>(b)));
            char16_t unit = one.size() == 1 ? one.at(0).unicode() : char16_t(0xFFFD);
            if (unit == 0xFFFD) {
                unit = static_cast<char16_t>(b);
            }
            toUnicode[static_cast<std::size_t>(b)] = unit;
            fromUnicode[unit] = static_cast<qint16>(b);
        }
    }
};

const CodePage& codePage()
{
    static const CodePage table;
    return table;
}

} // namespace

QByteArray toCp1251(const QString& text)
{
    const CodePage& table = codePage();
    QByteArray bytes;
    bytes.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        const qint16 b = table.fromUnicode[unit];
        if (b >= 0) {
            bytes.append(static_cast<char>(b));
            continue;
        }
        // One "?" for a character the code page cannot hold, also for a surrogate pair.
        bytes.append('?');
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
            text.at(i + 1).isLowSurrogate()) {
            ++i;
        }
    }
    return bytes;
}

QString fromCp1251(const QByteArray& bytes)
{
    const CodePage& table = codePage();
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes) {
        *out++ = QChar(table.toUnicode[static_cast<unsigned char>(c)]);
    }
    return text;
}

char16_t unicodeOfCp1251(unsigned char byte)
{
    return codePage().toUnicode[byte];
}

int cp1251OfUnicode(char16_t unit)
{
    return codePage().fromUnicode[unit];
}

void appendCp1251AsUtf8(QByteArray& out, QByteArrayView bytes)
{
    // Every byte of the code page is at most three bytes of UTF-8.
    static const auto utf8 = [] {
        std::array<std::array<char, 4>, 256> table{};
        for (int b = 0; b < 256; ++b) {
            const QByteArray one = QString(QChar(codePage().toUnicode[b])).toUtf8();
            auto& entry = table[static_cast<std::size_t>(b)];
            entry[3] = static_cast<char>(one.size());
            std::copy(one.begin(), one.end(), entry.begin());
        }
        return table;
    }();
    const qsizetype start = out.size();
    out.resize(start + bytes.size() * 3);
    char* dest = out.data() + start;
    for (const char c : bytes) {
        const auto& entry = utf8[static_cast<unsigned char>(c)];
        std::memcpy(dest, entry.data(), 3);
        dest += entry[3];
    }
    out.resize(dest - out.constData());
}

namespace {

// Pairs of (lower, upper) bytes of the Cyrillic letters outside the а..я block.
constexpr std::array<std::pair<unsigned char, unsigned char>, 15> kExtraPairs{{
    {0x90, 0x80}, // ђ Ђ
    {0x83, 0x81}, // ѓ Ѓ
    {0x9A, 0x8A}, // љ Љ
    {0x9C, 0x8C}, // њ Њ
    {0x9D, 0x8D}, // ќ Ќ
    {0x9E, 0x8E}, // ћ Ћ
    {0x9F, 0x8F}, // џ Џ
    {0xA2, 0xA1}, // ў Ў
    {0xBC, 0xA3}, // ј Ј
    {0xB4, 0xA5}, // ґ Ґ
    {0xB8, 0xA8}, // ё Ё
    {0xBA, 0xAA}, // є Є
    {0xBF, 0xAF}, // ї Ї
    {0xB3, 0xB2}, // і І
    {0xBE, 0xBD}, // ѕ Ѕ
}};

bool mapPair(unsigned char& b, bool toUpper)
{
    for (const auto& [lower, upper] : kExtraPairs) {
        if (toUpper && b == lower) {
            b = upper;
            return true;
        }
        if (!toUpper && b == upper) {
            b = lower;
            return true;
        }
    }
    return false;
}

} // namespace

char upperCp1251(char c)
{
    auto b = static_cast<unsigned char>(c);
    if ((b >= 'a' && b <= 'z') || (b >= 0xE0)) {
        return static_cast<char>(b - 0x20);
    }
    if (mapPair(b, true)) {
        return static_cast<char>(b);
    }
    return c;
}

char lowerCp1251(char c)
{
    auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 0xC0 && b <= 0xDF)) {
        return static_cast<char>(b + 0x20);
    }
    if (mapPair(b, false)) {
        return static_cast<char>(b);
    }
    return c;
}

QByteArray upperCp1251(const QByteArray& text)
{
    QByteArray out(text);
    for (char& c : out) {
        c = upperCp1251(c);
    }
    return out;
}

QByteArray lowerCp1251(const QByteArray& text)
{
    QByteArray out(text);
    for (char& c : out) {
        c = lowerCp1251(c);
    }
    return out;
}

} // namespace dorvant
