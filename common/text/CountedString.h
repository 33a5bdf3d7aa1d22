#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <algorithm>
#include <cstring>

namespace dorvant {

// Storing a text longer than a field's capacity keeps its first bytes.
inline QByteArray cutTo(const QByteArray& text, int capacity)
{
    return text.size() > capacity ? text.left(capacity) : text;
}

// Sets `out` to the first `capacity` bytes of `text` in the buffer it has: a reader that
// refills the same texts record after record allocates only when a text outgrows it (or
// when a copy shares it). `text` must not point into `out`.
inline void assignCut(QByteArray& out, QByteArrayView text, qsizetype capacity)
{
    const qsizetype size = std::min(text.size(), capacity);
    // Texts repeat from record to record (station, section): equal bytes are left as they
    // are, shared or not. An empty view may hold no pointer at all, which memcmp and memcpy
    // must never get, not even for no bytes.
    if (out.size() == size &&
        (size == 0 || std::memcmp(out.constData(), text.data(), size_t(size)) == 0)) {
        return;
    }
    out.resize(size);
    if (size != 0) {
        std::memcpy(out.data(), text.data(), static_cast<std::size_t>(size));
    }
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

    // The same as assigning text.toByteArray(), reusing the buffer.
    void assign(QByteArrayView text) { assignCut(m_text, text, N); }

    const QByteArray& text() const { return m_text; }
    operator const QByteArray&() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }
    bool operator==(const CountedString&) const = default;

private:
    QByteArray m_text;
};

} // namespace dorvant
