#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QtEndian>

#include <cstring>

// Little-endian readers and writers for the binary files (act files, settings file).
namespace dorvant {

// The largest size field the editor ever writes: a length byte plus 250 bytes of text.
constexpr int MaxStoredSize = 251;

class ByteWriter
{
public:
    void writeU8(quint8 value);
    void writeU16(quint16 value);
    void writeI32(qint32 value);
    void writeDouble(double value);
    // StoredString: 16-bit size N = L + 1, length byte L, L bytes. The text must already
    // be cut to its capacity (at most 255 bytes).
    void writeStoredString(const QByteArray& text);

    const QByteArray& bytes() const { return m_bytes; }
    QByteArray& bytes() { return m_bytes; }

private:
    QByteArray m_bytes;
};

// Reads from a byte buffer; the first failure sticks and later reads return false.
// Every error names what was being read and the offset where the damage starts.
class ByteReader
{
public:
    // The bytes must outlive the reader.
    explicit ByteReader(QByteArrayView bytes) : m_bytes(bytes) {}

    bool readU8(quint8& value, const QString& what)
    {
        if (!need(1, what)) {
            return false;
        }
        value = static_cast<quint8>(m_bytes[m_pos]);
        m_pos += 1;
        return true;
    }
    bool readI32(qint32& value, const QString& what);
    bool readDouble(double& value, const QString& what)
    {
        if (!need(8, what)) {
            return false;
        }
        const quint64 raw = qFromLittleEndian<quint64>(m_bytes.data() + m_pos);
        std::memcpy(&value, &raw, sizeof value);
        m_pos += 8;
        return true;
    }
    // Rejects a size field above maxSize, a length byte that does not fit the size, and
    // a buffer that ends early.
    bool readStoredString(QByteArray& text, const QString& what, int maxSize = MaxStoredSize);
    // The same as a view into the bytes, for readers that copy the text where they keep it.
    // A zero size gives a null view.
    bool readStoredString(QByteArrayView& text, const QString& what, int maxSize = MaxStoredSize)
    {
        if (!need(2, what)) {
            return false;
        }
        const qint64 start = m_pos;
        const quint16 size = qFromLittleEndian<quint16>(m_bytes.data() + m_pos);
        if (size > maxSize) {
            return sizeTooLarge(size, maxSize, start, what);
        }
        m_pos += 2;
        if (size == 0) {
            text = QByteArrayView();
            return true;
        }
        if (!need(size, what)) {
            return false;
        }
        const auto length = static_cast<quint8>(m_bytes[m_pos]);
        if (length > size - 1) {
            return lengthTooLarge(length, size, start, what);
        }
        text = m_bytes.sliced(m_pos + 1, length);
        m_pos += size;
        return true;
    }

    bool failed() const { return !m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    qint64 offset() const { return m_pos; }
    qint64 remaining() const { return m_bytes.size() - m_pos; }
    bool atEnd() const { return m_pos >= m_bytes.size(); }

private:
    // The readers above are inline and call out only on damage: a file holds many fields.
    bool need(qint64 count, const QString& what)
    {
        return (remaining() >= count && !failed()) || cannotHave(what);
    }
    bool cannotHave(const QString& what);
    bool sizeTooLarge(int size, int maxSize, qint64 start, const QString& what);
    bool lengthTooLarge(int length, int size, qint64 start, const QString& what);
    bool fail(const QString& message);

    QByteArrayView m_bytes;
    qint64 m_pos = 0;
    QString m_error;
};

} // namespace dorvant
