#pragma once

#include <QByteArray>
#include <QStringView>

#include <vector>

namespace dorvant {

// XML written straight into UTF-8 bytes, laid out as QXmlStreamWriter lays it out: no
// line breaks, an element ended right after its start tag written as an empty one, the
// same escapes. The document part of a long act runs to many megabytes, and building every
// name and value as a QString first cost more than the writing.
class XmlWriter
{
public:
    // Appends to `out`, whose reserved room is used as it is; begins with the declaration.
    explicit XmlWriter(QByteArray& out);

    void start(const char* name);
    // An element without content, whose attributes follow.
    void empty(const char* name);
    void attribute(const char* name, const char* value);
    void attribute(const char* name, long value);
    // Attribute texts escape the white space that an XML reader would otherwise fold.
    void attribute(const char* name, QStringView value);
    void end();
    void characters(QStringView text);

    // Ends the text; `out` keeps just what was written.
    void finish();

    // What is written and not yet taken.
    qsizetype size() const { return m_used; }
    const char* data() const { return m_out.constData(); }
    // Takes the first `count` bytes away.
    void take(qsizetype count);

private:
    void room(qsizetype size);
    void put(char c)
    {
        room(1);
        m_out.data()[m_used++] = c;
    }
    void put(const char* text);
    void closeTag();
    void escaped(QStringView text, bool whitespace);

    QByteArray& m_out;
    // The bytes of `m_out` written so far; the rest is room.
    qsizetype m_used = 0;
    std::vector<const char*> m_open;
    bool m_inStart = false;
    bool m_inEmpty = false;
};

} // namespace dorvant
