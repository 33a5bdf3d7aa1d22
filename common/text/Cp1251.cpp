#include "common/text/Cp1251.h"

#include <QStringDecoder>
#include <QStringEncoder>

#include <array>

namespace dorvant {

QByteArray toCp1251(const QString& text)
{
    QStringEncoder encoder("windows-1251");
    QByteArray bytes = encoder.encode(text);
    // The converter marks unencodable characters with SUB.
    bytes.replace('\x1a', '?');
    return bytes;
}

QString fromCp1251(const QByteArray& bytes)
{
    QStringDecoder decoder("windows-1251");
    return decoder.decode(bytes);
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
