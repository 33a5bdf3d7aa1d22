#pragma once

#include <QByteArray>

namespace dorvant {

// Storing a text longer than a field's capacity keeps its first bytes.
inline QByteArray cutTo(const QByteArray& text, int capacity)
{
    return text.size() > capacity ? text.left(capacity) : text;
}

// A Windows-1251 text of fixed capacity N (one length byte on disk).
template <int N> class CountedString
{
public:
    static constexpr int Capacity = N;

    CountedString() = default;
    CountedString(const QByteArray& text) : m_text(cutTo(text, N)) {}
    CountedString& operator=(const QByteArray& text)
    {
        m_text = cutTo(text, N);
        return *this;
    }

    const QByteArray& text() const { return m_text; }
    operator const QByteArray&() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }
    bool operator==(const CountedString&) const = default;

private:
    QByteArray m_text;
};

} // namespace dorvant
