/*
 * Writes JSON piece by piece through one fixed buffer that drain() empties into a byte array, a
 * stdio file or a device. Each value first passes beforeValue(), which uses the stack of open
 * containers and the after-key flag to decide on comma, line break and indentation; keys do the
 * same in beginKey(). Inside an object a key must come before its value, and each begin needs its
 * matching end. Text is escaped straight into the buffer, with room for the longest form reserved
 * beforehand. The target is complete only after flush() or destruction, and only flush() and
 * failed() report a write error.
 */
#include "common/text/JsonStream.h"

#include "common/text/Cp1251.h"
#include "common/text/Utf8.h"

#include <QIODevice>
#include <QLocale>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace dorvant {

namespace {

constexpr qsizetype kBufferSize = 64 * 1024;
// The longest a single UTF-16 unit becomes: "\u00XX" or "\uXXXX".
constexpr qsizetype kMaxUnitBytes = 6;

// Expects a value from 0 to 15.
char hexDigit(unsigned value)
{
    return static_cast<char>(value < 10 ? '0' + value : 'a' + value - 10);
}

// One UTF-16 unit below the surrogates as QJsonDocument writes it: the JSON escapes for
// '"', '\\' and the control characters (lower-case hex), UTF-8 for everything else.
int escapeUnit(char16_t u, char* out)
{
    // Needs up to six free bytes at `out` and returns how many it used.
    if (u >= 0x80) {
        return EncodeUtf8(u, out);
    }
    if (u >= 0x20 && u != '"' && u != '\\') {
        out[0] = static_cast<char>(u);
        return 1;
    }
    out[0] = '\\';
    switch (u) {
    case '"':
        out[1] = '"';
        return 2;
    case '\\':
        out[1] = '\\';
        return 2;
    case '\b':
        out[1] = 'b';
        return 2;
    case '\f':
        out[1] = 'f';
        return 2;
    case '\n':
        out[1] = 'n';
        return 2;
    case '\r':
        out[1] = 'r';
        return 2;
    case '\t':
        out[1] = 't';
        return 2;
    default:
        break;
    }
    out[1] = 'u';
    out[2] = '0';
    out[3] = '0';
    out[4] = hexDigit(u >> 4);
    out[5] = hexDigit(u & 0xF);
    return 6;
}

// Every Windows-1251 byte already in its escaped UTF-8 form.
struct Cp1251Escapes
{
    struct Entry
    {
        // At least kMaxUnitBytes long, so that cp1251Text can copy a fixed six bytes from any
        // entry.
        char bytes[7];
        quint8 size;
    };
    std::array<Entry, 256> table{};

    Cp1251Escapes()
    {
        for (int b = 0; b < 256; ++b) {
            Entry& e = table[static_cast<size_t>(b)];
            e.size = static_cast<quint8>(
                escapeUnit(unicodeOfCp1251(static_cast<unsigned char>(b)), e.bytes));
        }
    }
};

const Cp1251Escapes& cp1251Escapes()
{
    // Built on first use and shared by all streams.
    static const Cp1251Escapes escapes;
    return escapes;
}

} // namespace

// `out` must outlive the stream, since the destructor still appends to it.
JsonStream::JsonStream(QByteArray& out) : m_memory(&out)
{
    m_buffer = std::make_unique<char[]>(kBufferSize);
    m_pos = m_buffer.get();
    m_end = m_pos + kBufferSize;
}

// The stream does not close the file; it must stay open until the stream is destroyed.
JsonStream::JsonStream(std::FILE* file) : m_file(file)
{
    m_buffer = std::make_unique<char[]>(kBufferSize);
    m_pos = m_buffer.get();
    m_end = m_pos + kBufferSize;
}

JsonStream::JsonStream(QIODevice* device) : m_device(device)
{
    m_buffer = std::make_unique<char[]>(kBufferSize);
    m_pos = m_buffer.get();
    m_end = m_pos + kBufferSize;
}

JsonStream::~JsonStream()
{
    // The result is lost here, so a caller who must know about a failed write calls flush() first.
    drain();
}

bool JsonStream::drain()
{
    const qsizetype size = m_pos - m_buffer.get();
    // Rewound even after a failure: writers count on a drained buffer being empty, and later
    // output is then dropped.
    m_pos = m_buffer.get();
    if (size == 0 || m_failed) {
        return !m_failed;
    }
    if (m_memory != nullptr) {
        m_memory->append(m_buffer.get(), size);
    } else if (m_file != nullptr) {
        m_failed = std::fwrite(m_buffer.get(), 1, static_cast<size_t>(size), m_file) !=
                   static_cast<size_t>(size);
    } else if (m_device != nullptr) {
        m_failed = m_device->write(m_buffer.get(), size) != size;
    }
    return !m_failed;
}

bool JsonStream::flush()
{
    if (!drain()) {
        return false;
    }
    // Only a stdio file has its own buffer pushed on here; a device just gets the bytes.
    if (m_file != nullptr && std::fflush(m_file) != 0) {
        m_failed = true;
    }
    return !m_failed;
}

void JsonStream::put(const char* bytes, qsizetype size)
{
    if (size <= m_end - m_pos) {
        std::memcpy(m_pos, bytes, static_cast<size_t>(size));
        m_pos += size;
        return;
    }
    // Fills what is left of the buffer, drains it and goes on, so a text may be longer than the
    // buffer.
    while (size > 0) {
        if (m_pos == m_end) {
            drain();
        }
        const qsizetype part = std::min<qsizetype>(size, m_end - m_pos);
        std::memcpy(m_pos, bytes, static_cast<size_t>(part));
        m_pos += part;
        bytes += part;
        size -= part;
    }
}

void JsonStream::indent()
{
    const qsizetype count = static_cast<qsizetype>(m_filled.size()) * 4;
    // Four spaces per open container: beyond 8192 levels they go out one by one, as room() can
    // never offer more than the whole buffer.
    if (count > kBufferSize / 2) {
        for (qsizetype i = 0; i < count; ++i) {
            put(' ');
        }
        return;
    }
    room(count);
    std::memset(m_pos, ' ', static_cast<size_t>(count));
    m_pos += count;
}

// A value right after its key goes on the key's line; an array element goes on a line
// of its own.
void JsonStream::beforeValue()
{
    if (m_afterKey) {
        m_afterKey = false;
        return;
    }
    // The outermost value has no separator and no indentation.
    if (m_filled.empty()) {
        return;
    }
    if (m_filled.back()) {
        put(",\n", 2);
    }
    m_filled.back() = true;
    indent();
}

void JsonStream::open(char bracket)
{
    beforeValue();
    put(bracket);
    put('\n');
    // Pushed only after the bracket is written, so the bracket is indented at the level of the
    // parent.
    m_filled.push_back(false);
}

// An empty container keeps its line break: "{\n}" with the closing bracket indented.
void JsonStream::close(char bracket)
{
    // Read before the pop, which must come before indent() so that the closing bracket lines up
    // with the parent's level.
    const bool filled = !m_filled.empty() && m_filled.back();
    if (!m_filled.empty()) {
        m_filled.pop_back();
    }
    // The last element leaves its line open; in an empty container open() has already ended the
    // line.
    if (filled) {
        put('\n');
    }
    indent();
    put(bracket);
    // The outermost container ends the document with a line break.
    if (m_filled.empty()) {
        put('\n');
    }
}

JsonStream& JsonStream::beginObject()
{
    open('{');
    return *this;
}

JsonStream& JsonStream::endObject()
{
    close('}');
    return *this;
}

JsonStream& JsonStream::beginArray()
{
    open('[');
    return *this;
}

JsonStream& JsonStream::endArray()
{
    close(']');
    return *this;
}

void JsonStream::beginKey()
{
    if (!m_filled.empty()) {
        if (m_filled.back()) {
            put(",\n", 2);
        }
        // Marked here because beforeValue() returns early for the value after a key.
        m_filled.back() = true;
    }
    indent();
    put('"');
}

void JsonStream::endKey()
{
    put("\": ", 3);
    m_afterKey = true;
}

JsonStream& JsonStream::key(const char* latin1)
{
    beginKey();
    const auto size = static_cast<qsizetype>(std::strlen(latin1));
    // Six bytes per character at worst, plus three for the closing quote, colon and space: up to
    // 10922 characters fit an empty buffer.
    if (size * kMaxUnitBytes + 3 > kBufferSize) {
        // Longer than the buffer: the way of any other text.
        utf16Text(QString::fromLatin1(latin1, size));
        endKey();
        return *this;
    }
    room(size * kMaxUnitBytes + 3);
    // The room reserved above covers the whole key, so nothing in this loop checks for space.
    for (const char* c = latin1; *c != 0; ++c) {
        const auto u = static_cast<unsigned char>(*c);
        if (u >= 0x20 && u < 0x80 && u != '"' && u != '\\') {
            *m_pos++ = *c;
        } else {
            m_pos += escapeUnit(u, m_pos);
        }
    }
    *m_pos++ = '"';
    *m_pos++ = ':';
    *m_pos++ = ' ';
    m_afterKey = true;
    return *this;
}

JsonStream& JsonStream::key(QStringView key)
{
    beginKey();
    utf16Text(key);
    endKey();
    return *this;
}

void JsonStream::cp1251Text(QByteArrayView text)
{
    const auto& table = cp1251Escapes().table;
    const char* src = text.data();
    const char* const srcEnd = src + text.size();
    while (src != srcEnd) {
        // As much as surely fits, without a check per byte.
        if (m_end - m_pos < kMaxUnitBytes) {
            drain();
        }
        // Each source byte is budgeted six: with 100 bytes free, 16 characters are taken in this
        // round. The drain above ensures at least one, so the loop always advances.
        const char* stop = src + std::min<qsizetype>(srcEnd - src, (m_end - m_pos) / kMaxUnitBytes);
        char* out = m_pos;
        for (; src != stop; ++src) {
            const auto& e = table[static_cast<unsigned char>(*src)];
            if (e.size == 1) {
                *out++ = e.bytes[0];
            } else {
                // Copies six bytes whatever the entry's size, then advances by the real size; the
                // next write covers the surplus.
                std::memcpy(out, e.bytes, kMaxUnitBytes);
                out += e.size;
            }
        }
        m_pos = out;
    }
}

// Surrogate pairs become four UTF-8 bytes; a lone surrogate is written as an escape, as
// QJsonDocument does.
void JsonStream::utf16Text(QStringView text)
{
    const char16_t* src = text.utf16();
    const char16_t* const end = src + text.size();
    while (src != end) {
        room(kMaxUnitBytes);
        const char16_t u = *src++;
        if (u < 0xD800 || u > 0xDFFF) {
            m_pos += escapeUnit(u, m_pos);
            continue;
        }
        if (u < 0xDC00 && src != end && *src >= 0xDC00 && *src <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            m_pos +=
                EncodeUtf8(0x10000 + ((char32_t(u) - 0xD800) << 10) + (*src++ - 0xDC00), m_pos);
            continue;
        }
        m_pos[0] = '\\';
        m_pos[1] = 'u';
        // Four hex digits, highest first, into positions 2 to 5.
        for (int shift = 12, i = 2; shift >= 0; shift -= 4, ++i) {
            m_pos[i] = hexDigit((u >> shift) & 0xF);
        }
        m_pos += 6;
    }
}

JsonStream& JsonStream::string(QStringView text)
{
    beforeValue();
    put('"');
    utf16Text(text);
    put('"');
    return *this;
}

JsonStream& JsonStream::cp1251(QByteArrayView text)
{
    beforeValue();
    put('"');
    cp1251Text(text);
    put('"');
    return *this;
}

JsonStream& JsonStream::cp1251(std::initializer_list<QByteArrayView> pieces)
{
    // Called once for all pieces, so they count as a single element.
    beforeValue();
    put('"');
    for (const QByteArrayView piece : pieces) {
        cp1251Text(piece);
    }
    put('"');
    return *this;
}

JsonStream& JsonStream::integer(qint64 number)
{
    beforeValue();
    // The longest qint64 takes 20 characters with its sign, so to_chars cannot run out of space.
    char digits[24];
    const auto result = std::to_chars(std::begin(digits), std::end(digits), number);
    put(digits, result.ptr - digits);
    return *this;
}

JsonStream& JsonStream::number(double number)
{
    // Checked before beforeValue(), because null() calls it too and a second call would add
    // another separator.
    if (!std::isfinite(number)) {
        return null();
    }
    beforeValue();
    // Rare in our documents, so Qt's own shortest form is worth its allocation.
    const QByteArray text = QByteArray::number(number, 'g', QLocale::FloatingPointShortest);
    put(text.constData(), text.size());
    return *this;
}

JsonStream& JsonStream::boolean(bool value)
{
    beforeValue();
    if (value) {
        put("true", 4);
    } else {
        put("false", 5);
    }
    return *this;
}

JsonStream& JsonStream::null()
{
    beforeValue();
    put("null", 4);
    return *this;
}

} // namespace dorvant
