/*
 * Converts the payload layout to and from its stored bytes and decides whether an installer file
 * is intact. CheckPayload tests the numbers and the file size first, then streams the file through
 * InstallerDigest, and finally compares the stored block with the layout it was given. The first
 * test that fails sets the error text and ends the check.
 */
#include "setup/logic/PayloadLayout.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace dorvant {

namespace {

// Starts at byte 7, the most significant, so bytes 00 01 followed by six zeros give 256. Going
// byte by byte makes the result independent of the host's byte order and of alignment.
quint64 readLE64(const unsigned char* bytes)
{
    quint64 value = 0;
    for (int i = 7; i >= 0; --i) {
        value = (value << 8) | bytes[i];
    }
    return value;
}

void appendLE64(QByteArray& out, quint64 value)
{
    for (int i = 0; i < 8; ++i) {
        out.append(char(value & 0xff));
        value >>= 8;
    }
}

// No installer comes near this; a flipped high bit in a number cannot overflow the sums.
constexpr quint64 LargestNumber = quint64(1) << 40;

} // namespace

quint64 PayloadLayout::programBlocks() const
{
    return BlocksFor(qint64(programSize));
}

quint64 PayloadLayout::uninstallerBlocks() const
{
    return BlocksFor(qint64(uninstallerSize));
}

quint64 PayloadLayout::settingsBlocks() const
{
    return BlocksFor(qint64(settingsSize));
}

PayloadLayout DecodePayloadFields(const unsigned char* fields)
{
    PayloadLayout layout;
    layout.offset = readLE64(fields);
    layout.programSize = readLE64(fields + 8);
    layout.uninstallerSize = readLE64(fields + 16);
    layout.settingsSize = readLE64(fields + 24);
    layout.blockOffset = readLE64(fields + 32);
    return layout;
}

PayloadLayout DecodePayloadBlock(const unsigned char* fieldsAndDigest)
{
    // Needs 72 readable bytes: 40 of numbers, then 32 of digest, which are copied into the layout.
    PayloadLayout layout = DecodePayloadFields(fieldsAndDigest);
    layout.digest = QByteArray(reinterpret_cast<const char*>(fieldsAndDigest) + PayloadFieldsSize,
                               PayloadDigestSize);
    return layout;
}

// The order has to stay that of DecodePayloadFields, because CheckPayload compares these bytes
// with the ones in the file. The digest is not included.
QByteArray EncodePayloadFields(const PayloadLayout& layout)
{
    QByteArray out;
    appendLE64(out, layout.offset);
    appendLE64(out, layout.programSize);
    appendLE64(out, layout.uninstallerSize);
    appendLE64(out, layout.settingsSize);
    appendLE64(out, layout.blockOffset);
    return out;
}

quint64 BlocksFor(qint64 bytes)
{
    // Rounds up: 128 bytes take 1 block, 129 take 2, and 0 take none.
    return quint64((bytes + PayloadLayout::BlockSize - 1) / PayloadLayout::BlockSize);
}

void InstallerDigest::add(const char* bytes, qint64 size)
{
    const quint64 start = m_position;
    const quint64 end = start + quint64(size);
    m_position = end;
    // Clamping the digest's range to this chunk lets the digest straddle two chunks. With the
    // digest at 100, a chunk covering 0 to 110 hashes its first 100 bytes; the next, covering 110
    // to 200, skips 22 bytes and hashes 68. A chunk entirely before or after the digest is hashed
    // whole by one of the two calls.
    const quint64 skipFrom = std::clamp(m_digestOffset, start, end);
    const quint64 skipTo = std::clamp(m_digestOffset + PayloadDigestSize, start, end);
    m_hash.addData(QByteArrayView(bytes, qsizetype(skipFrom - start)));
    m_hash.addData(QByteArrayView(bytes + (skipTo - start), qsizetype(end - skipTo)));
}

QByteArray InstallerFileDigest(const QByteArray& file, quint64 digestOffset)
{
    InstallerDigest digest(digestOffset);
    digest.add(file);
    return digest.result();
}

QString DamagedInstallerMessage(const QString& installerPath)
{
    return QStringLiteral("Файл установки «%1» повреждён: его содержимое не совпадает с "
                          "записанной в нём контрольной суммой. Ничего не установлено.")
        .arg(QDir::toNativeSeparators(installerPath));
}

bool CheckPayload(const QString& installerPath, const PayloadLayout& layout, QString& error)
{
    const QString name = QDir::toNativeSeparators(installerPath);
    // Keeps the conversion to qint64 in BlocksFor and the sum in requiredFileSize within range;
    // both are used further down.
    const bool numbersFit = layout.offset < LargestNumber && layout.programSize < LargestNumber &&
                            layout.uninstallerSize < LargestNumber &&
                            layout.settingsSize < LargestNumber;
    if (layout.offset == 0 || layout.programSize == 0 || layout.uninstallerSize == 0 ||
        layout.settingsSize == 0 || layout.digest.size() != PayloadDigestSize ||
        layout.digest == QByteArray(PayloadDigestSize, '\0')) {
        error = QStringLiteral("Файл установки «%1» повреждён: в нём нет устанавливаемых файлов.")
                    .arg(name);
        return false;
    }
    if (!numbersFit || layout.blockOffset + PayloadBlockSize > layout.offset) {
        error = QStringLiteral("Файл установки «%1» повреждён: записанное в нём расположение "
                               "устанавливаемых файлов невозможно. Ничего не установлено.")
                    .arg(name);
        return false;
    }
    const QFileInfo info(installerPath);
    if (!info.exists()) {
        error = QStringLiteral("Файл установки «%1» не найден.").arg(name);
        return false;
    }
    // A flipped number in the layout shows as a size that does not match.
    if (quint64(info.size()) != layout.requiredFileSize()) {
        error = QStringLiteral("Файл установки «%1» повреждён: в нём %2 байт вместо %3%4. "
                               "Ничего не установлено.")
                    .arg(name)
                    .arg(info.size())
                    .arg(layout.requiredFileSize())
                    .arg(quint64(info.size()) < layout.requiredFileSize()
                             ? QStringLiteral(" (файл обрезан)")
                             : QString());
        return false;
    }
    QFile file(installerPath);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Не удалось прочитать файл установки «%1»: %2")
                    .arg(name, file.errorString());
        return false;
    }
    InstallerDigest digest(layout.digestOffset());
    QByteArray chunk;
    // An empty read means either the end of the file or an error, so file.error() is asked after
    // the loop. A file that ended early without an error is caught by the position test at the
    // end.
    while (digest.position() < layout.requiredFileSize()) {
        chunk = file.read(1 << 20);
        if (chunk.isEmpty()) {
            break;
        }
        digest.add(chunk);
    }
    if (file.error() != QFileDevice::NoError) {
        error = QStringLiteral("Не удалось прочитать файл установки «%1»: %2")
                    .arg(name, file.errorString());
        return false;
    }
    // The numbers in use are the ones the digest covered in the file.
    const qint64 numbers = qint64(layout.blockOffset) + PayloadMarkerSize;
    // A matching digest does not prove that the layout in memory is the stored one: a programSize
    // of 100 or 101 gives the same single block, hence the same file size and digest. The digest's
    // own bytes are left out of the hash, so they are compared here too. A short read also counts
    // as a mismatch.
    const bool sameBlock = file.seek(numbers) && file.read(PayloadFieldsSize + PayloadDigestSize) ==
                                                     EncodePayloadFields(layout) + layout.digest;
    if (digest.position() != layout.requiredFileSize() || digest.result() != layout.digest ||
        !sameBlock) {
        error = DamagedInstallerMessage(installerPath);
        return false;
    }
    return true;
}

} // namespace dorvant
