/*
 * Writes numbers and short texts in little-endian order whatever the machine, and holds the
 * reader's matching parts and its error messages. The reader keeps its position and its first
 * error, so a chain of reads reports where it first broke.
 */
#include "common/text/BinaryIO.h"

#include <QtEndian>

#include <cstring>

namespace dorvant {

void ByteWriter::writeU8(quint8 value)
{
    m_bytes.append(static_cast<char>(value));
}

void ByteWriter::writeU16(quint16 value)
{
    char buf[2];
    qToLittleEndian(value, buf);
    m_bytes.append(buf, 2);
}

void ByteWriter::writeI32(qint32 value)
{
    char buf[4];
    qToLittleEndian(value, buf);
    m_bytes.append(buf, 4);
}

void ByteWriter::writeDouble(double value)
{
    quint64 raw;
    // Copies the bits unchanged, so that they can be put in byte order as an integer.
    std::memcpy(&raw, &value, sizeof raw);
    char buf[8];
    qToLittleEndian(raw, buf);
    m_bytes.append(buf, 8);
}

void ByteWriter::writeStoredString(const QByteArray& text)
{
    const auto length = static_cast<quint8>(qMin<qsizetype>(text.size(), 255));
    // The size counts the length byte too: "abc" is stored as 04 00 03 and the three letters. Text
    // is cut at 255 bytes, for which the size is 256.
    writeU16(static_cast<quint16>(length + 1));
    writeU8(length);
    m_bytes.append(text.constData(), length);
}

bool ByteReader::fail(const QString& message)
{
    // Later failures do not replace the first message. The constant false lets a caller return
    // fail(...) directly.
    if (m_error.isEmpty()) {
        m_error = message;
    }
    return false;
}

bool ByteReader::cannotHave(const QString& what)
{
    if (failed()) {
        return false;
    }
    return fail(QStringLiteral("файл обрывается на байте %1 (%2)").arg(m_pos).arg(what));
}

bool ByteReader::readI32(qint32& value, const QString& what)
{
    // On failure neither `value` nor the position is changed here.
    if (!need(4, what)) {
        return false;
    }
    value = qFromLittleEndian<qint32>(m_bytes.constData() + m_pos);
    m_pos += 4;
    return true;
}

bool ByteReader::readStoredString(QByteArray& text, const QString& what, int maxSize)
{
    QByteArrayView view;
    if (!readStoredString(view, what, maxSize)) {
        return false;
    }
    // Copies the bytes out of the view, so `text` does not depend on the reader's data.
    text = view.isNull() ? QByteArray() : view.toByteArray();
    return true;
}

bool ByteReader::sizeTooLarge(int size, int maxSize, qint64 start, const QString& what)
{
    // The description goes in last, so a "%" in it cannot be taken for a placeholder of the
    // numbers.
    return fail(QStringLiteral("размер текста %1 больше %2 на байте %3 (%4)")
                    .arg(size)
                    .arg(maxSize)
                    .arg(start)
                    .arg(what));
}

bool ByteReader::lengthTooLarge(int length, int size, qint64 start, const QString& what)
{
    return fail(QStringLiteral("длина текста %1 не помещается в его размер %2 на байте %3 (%4)")
                    .arg(length)
                    .arg(size)
                    .arg(start)
                    .arg(what));
}

} // namespace dorvant
