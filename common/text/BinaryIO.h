#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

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

    bool readU8(quint8& value, const QString& what);
    bool readI32(qint32& value, const QString& what);
    bool readDouble(double& value, const QString& what);
    // Rejects a size field above maxSize, a length byte that does not fit the size, and
    // a buffer that ends early.
    bool readStoredString(QByteArray& text, const QString& what, int maxSize = MaxStoredSize);
    // The same as a view into the bytes, for readers that copy the text where they keep it.
    // A zero size gives a null view.
    bool readStoredString(QByteArrayView& text, const QString& what, int maxSize = MaxStoredSize);

    bool failed() const { return !m_error.isEmpty(); }
    const QString& error() const { return m_error; }
    qint64 offset() const { return m_pos; }
    qint64 remaining() const { return m_bytes.size() - m_pos; }
    bool atEnd() const { return m_pos >= m_bytes.size(); }

private:
    bool need(qint64 count, const QString& what);
    bool fail(const QString& message);

    QByteArrayView m_bytes;
    qint64 m_pos = 0;
    QString m_error;
};

} // namespace dorvant
