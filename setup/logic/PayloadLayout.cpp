#include "setup/logic/PayloadLayout.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace dorvant {

namespace {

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

} // namespace

PayloadLayout DecodePayloadFields(const unsigned char* fields)
{
    PayloadLayout layout;
    layout.offset = readLE64(fields);
    layout.programBlocks = readLE64(fields + 8);
    layout.uninstallerBlocks = readLE64(fields + 16);
    layout.settingsBlocks = readLE64(fields + 24);
    return layout;
}

PayloadLayout DecodePayloadBlock(const unsigned char* fieldsAndDigest)
{
    PayloadLayout layout = DecodePayloadFields(fieldsAndDigest);
    layout.digest = QByteArray(reinterpret_cast<const char*>(fieldsAndDigest) + PayloadFieldsSize,
                               PayloadDigestSize);
    return layout;
}

QByteArray PayloadDigest(const PayloadLayout& layout, const QByteArray& payload)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(EncodePayloadFields(layout));
    hash.addData(payload);
    return hash.result();
}

QString DamagedInstallerMessage(const QString& installerPath)
{
    return QStringLiteral("Файл установки «%1» повреждён: устанавливаемые файлы в нём не совпадают "
                          "с записанной контрольной суммой. Ничего не установлено.")
        .arg(QDir::toNativeSeparators(installerPath));
}

QByteArray EncodePayloadFields(const PayloadLayout& layout)
{
    QByteArray out;
    appendLE64(out, layout.offset);
    appendLE64(out, layout.programBlocks);
    appendLE64(out, layout.uninstallerBlocks);
    appendLE64(out, layout.settingsBlocks);
    return out;
}

quint64 BlocksFor(qint64 bytes)
{
    return quint64((bytes + PayloadLayout::BlockSize - 1) / PayloadLayout::BlockSize);
}

bool CheckPayload(const QString& installerPath, const PayloadLayout& layout, QString& error)
{
    const QString name = QDir::toNativeSeparators(installerPath);
    if (layout.offset == 0 || layout.programBlocks == 0 || layout.uninstallerBlocks == 0 ||
        layout.settingsBlocks == 0 || layout.digest.size() != PayloadDigestSize ||
        layout.digest == QByteArray(PayloadDigestSize, '\0')) {
        error = QStringLiteral("Файл установки «%1» повреждён: в нём нет устанавливаемых файлов.")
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
    if (!file.open(QIODevice::ReadOnly) || !file.seek(qint64(layout.offset))) {
        error = QStringLiteral("Не удалось прочитать файл установки «%1»: %2")
                    .arg(name, file.errorString());
        return false;
    }
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(EncodePayloadFields(layout));
    if (!hash.addData(&file) || file.error() != QFileDevice::NoError) {
        error = QStringLiteral("Не удалось прочитать файл установки «%1»: %2")
                    .arg(name, file.errorString());
        return false;
    }
    if (hash.result() != layout.digest) {
        error = DamagedInstallerMessage(installerPath);
        return false;
    }
    return true;
}

} // namespace dorvant
