#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QString>

#include <cstdint>

namespace dorvant {

// The reserved block inside the installer: a marker of MarkerSize bytes, the five numbers of
// the layout as little-endian 64-bit values, then the digest. The packer finds the marker and
// fills the rest in place, so the installer's size does not change.
inline constexpr int PayloadMarkerSize = 16;
inline constexpr int PayloadFieldsSize = 5 * 8;
inline constexpr int PayloadDigestSize = 32;
inline constexpr int PayloadBlockSize = PayloadMarkerSize + PayloadFieldsSize + PayloadDigestSize;

// Where the three parts sit in the installer's own file: nothing in the payload describes
// itself, so the offset and the sizes are constants built into the installer. Each part is
// padded with zeros to whole blocks in the file and installed without its padding.
struct PayloadLayout
{
    static constexpr qint64 BlockSize = 128;

    quint64 offset = 0;
    quint64 programSize = 0;
    quint64 uninstallerSize = 0;
    quint64 settingsSize = 0;
    // Where the reserved block starts in the installer file.
    quint64 blockOffset = 0;
    // SHA-256 of every byte of the installer file but the digest itself, so that a flipped bit
    // anywhere (the stub, the installer's program, these numbers, the payload, its padding) is
    // found before anything is installed.
    QByteArray digest;

    quint64 programBlocks() const;
    quint64 uninstallerBlocks() const;
    quint64 settingsBlocks() const;
    quint64 totalBlocks() const { return programBlocks() + uninstallerBlocks() + settingsBlocks(); }
    // The size of an installer file that holds exactly the whole payload.
    quint64 requiredFileSize() const { return offset + totalBlocks() * BlockSize; }
    quint64 digestOffset() const { return blockOffset + PayloadMarkerSize + PayloadFieldsSize; }
    bool operator==(const PayloadLayout&) const = default;
};

// The five numbers; the digest follows them at `fields + PayloadFieldsSize`.
PayloadLayout DecodePayloadFields(const unsigned char* fields);
PayloadLayout DecodePayloadBlock(const unsigned char* fieldsAndDigest);
QByteArray EncodePayloadFields(const PayloadLayout& layout);

// Blocks needed for `bytes` bytes (the last one padded with zeros).
quint64 BlocksFor(qint64 bytes);

// SHA-256 over the bytes of an installer file fed in order from its start, leaving out the
// digest's own bytes at `digestOffset`.
class InstallerDigest
{
public:
    explicit InstallerDigest(quint64 digestOffset) : m_digestOffset(digestOffset) {}
    void add(const char* bytes, qint64 size);
    void add(const QByteArray& bytes) { add(bytes.constData(), bytes.size()); }
    quint64 position() const { return m_position; }
    QByteArray result() const { return m_hash.result(); }

private:
    quint64 m_digestOffset;
    quint64 m_position = 0;
    QCryptographicHash m_hash{QCryptographicHash::Sha256};
};

// The digest of a whole installer file held in memory.
QByteArray InstallerFileDigest(const QByteArray& file, quint64 digestOffset);

// Checks, before anything is written, that `installerPath` holds exactly the installer of
// `layout`: its size and the digest of all its bytes. False with a Russian reason that names
// the installer file and calls it damaged.
bool CheckPayload(const QString& installerPath, const PayloadLayout& layout, QString& error);

// The reason given when the bytes read while installing do not match the digest.
QString DamagedInstallerMessage(const QString& installerPath);

} // namespace dorvant
