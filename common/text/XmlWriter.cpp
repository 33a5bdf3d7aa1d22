/*
 * Writes XML into a caller's byte array that is kept longer than its content, with m_used marking
 * where the written bytes end. A tag begun by start() or empty() stays unclosed so that attributes
 * can follow; the next element, text, end() or finish() closes it. Attributes must therefore come
 * before any content of their element. Until finish() cuts the array to m_used, its tail holds no
 * text.
 */
#include "common/text/XmlWriter.h"

#include "common/text/Utf8.h"

#include <QChar>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace dorvant {

XmlWriter::XmlWriter(QByteArray& out) : m_out(out)
{
    m_used = m_out.size();
    m_out.resize(std::max<qsizetype>(m_out.capacity(), m_used + 4096));
    put(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)");
}

void XmlWriter::start(const char* name)
{
    closeTag();
    put('<');
    put(name);
    // Only the pointer is kept, so the name must live until the matching end(), as a string
    // literal does.
    m_open.push_back(name);
    m_inStart = true;
}

void XmlWriter::empty(const char* name)
{
    closeTag();
    put('<');
    put(name);
    // Not pushed on m_open, so an element begun here must have no end() of its own.
    m_inEmpty = true;
}

void XmlWriter::attribute(const char* name, const char* value)
{
    put(' ');
    put(name);
    put("=\"");
    // Written as it is, without escaping, so the value must hold no quote, ampersand or "<".
    put(value);
    put('"');
}

void XmlWriter::attribute(const char* name, long value)
{
    put(' ');
    put(name);
    put("=\"");
    // A 64-bit long takes at most 20 characters with its sign, so to_chars cannot run out of room
    // and its error code is not looked at.
    room(24);
    m_used = std::to_chars(m_out.data() + m_used, m_out.data() + m_out.size(), value).ptr -
             m_out.constData();
    put('"');
}

void XmlWriter::attribute(const char* name, QStringView value)
{
    put(' ');
    put(name);
    put("=\"");
    escaped(value, true);
    put('"');
}

void XmlWriter::end()
{
    if (m_inStart) {
        put("/>");
        m_inStart = false;
    } else {
        closeTag();
        put("</");
        put(m_open.back());
        put('>');
    }
    m_open.pop_back();
}

void XmlWriter::characters(QStringView text)
{
    closeTag();
    escaped(text, false);
}

void XmlWriter::finish()
{
    closeTag();
    put('\n');
    m_out.resize(m_used);
}

void XmlWriter::take(qsizetype count)
{
    // The ranges may overlap, hence memmove. `count` must not exceed m_used; the array keeps its
    // length, so the freed bytes become room again.
    std::memmove(m_out.data(), m_out.constData() + count, static_cast<size_t>(m_used - count));
    m_used -= count;
}

// Grows by half again at least, so that a long part is moved only a few times.
void XmlWriter::room(qsizetype size)
{
    if (m_out.size() - m_used < size) {
        m_out.resize(std::max(m_out.size() + m_out.size() / 2, m_used + size));
    }
}

void XmlWriter::put(const char* text)
{
    const auto size = static_cast<qsizetype>(std::strlen(text));
    room(size);
    std::memcpy(m_out.data() + m_used, text, static_cast<size_t>(size));
    m_used += size;
}

void XmlWriter::closeTag()
{
    if (m_inStart) {
        put('>');
        m_inStart = false;
    } else if (m_inEmpty) {
        put("/>");
        m_inEmpty = false;
    }
}

// Characters that cannot stand in XML 1.0 are left out, as QXmlStreamWriter does.
void XmlWriter::escaped(QStringView text, bool whitespace)
{
    // Six bytes per unit is the worst case, a quote turned into its entity; other units need three
    // at most and a surrogate pair four for two. The loop can then write through `out` without
    // further checks, and m_used is set once at the end.
    room(text.size() * 6);
    char* out = m_out.data() + m_used;
    const auto put = [&out](const char* s, int n) {
        std::memcpy(out, s, static_cast<size_t>(n));
        out += n;
    };
    const char16_t* src = text.utf16();
    const char16_t* const end = src + text.size();
    while (src != end) {
        const char16_t u = *src++;
        switch (u) {
        case '<':
            put("&lt;", 4);
            continue;
        case '>':
            put("&gt;", 4);
            continue;
        case '&':
            put("&amp;", 5);
            continue;
        case '"':
            put("&quot;", 6);
            continue;
        case '\t':
            whitespace ? put("&#9;", 4) : put("\t", 1);
            continue;
        case '\n':
            whitespace ? put("&#10;", 5) : put("\n", 1);
            continue;
        case '\r':
            whitespace ? put("&#13;", 5) : put("\r", 1);
            continue;
        default:
            break;
        }
        if (u < 0x20 || u == 0xFFFE || u == 0xFFFF) {
            continue;
        }
        if (u < 0x80) {
            *out++ = static_cast<char>(u);
        } else if (QChar::isHighSurrogate(u) && src != end && QChar::isLowSurrogate(*src)) {
            out += EncodeUtf8(QChar::surrogateToUcs4(u, *src++), out);
        } else if (!QChar::isSurrogate(u)) {
            // A surrogate without its partner matches no branch and is dropped.
            out += EncodeUtf8(u, out);
        }
    }
    m_used = out - m_out.constData();
}

} // namespace dorvant
