#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace dorvant {

// Where the three parts sit in the installer's own file: nothing in the payload describes
// itself, so the offset and the block counts are constants built into the installer.
struct PayloadLayout
{
    static constexpr qint64 BlockSize = 128;

    quint64 offset = 0;
    quint64 programBlocks = 0;
    quint64 uninstallerBlocks = 0;
    quint64 settingsBlocks = 0;
    // SHA-256 over the encoded numbers and the payload bytes, so that a flipped bit in
    // either is found before anything is installed.
    QByteArray digest;

    quint64 totalBlocks() const { return programBlocks + uninstallerBlocks + settingsBlocks; }
    // The least size of an installer file that holds the whole payload.
    quint64 requiredFileSize() const { return offset + totalBlocks() * BlockSize; }
    bool operator==(const PayloadLayout&) const = default;
};

// The reserved block inside the installer: a marker of MarkerSize bytes, the four numbers as
// little-endian 64-bit values, then the digest. The packer finds the marker and fills the
// rest in place, so the installer's size does not change.
inline constexpr int PayloadMarkerSize = 16;
inline constexpr int PayloadFieldsSize = 4 * 8;
inline constexpr int PayloadDigestSize = 32;
inline constexpr int PayloadBlockSize = PayloadMarkerSize + PayloadFieldsSize + PayloadDigestSize;

// The four numbers; the digest follows them at `fields + PayloadFieldsSize`.
PayloadLayout DecodePayloadFields(const unsigned char* fields);
PayloadLayout DecodePayloadBlock(const unsigned char* fieldsAndDigest);
QByteArray EncodePayloadFields(const PayloadLayout& layout);

// The digest of `payload` (the bytes after the installer's image) under `layout`'s numbers.
QByteArray PayloadDigest(const PayloadLayout& layout, const QByteArray& payload);

// Blocks needed for `bytes` bytes (the last one padded with zeros).
quint64 BlocksFor(qint64 bytes);

// Checks, before anything is written, that `installerPath` holds exactly the payload of
// `layout`: its size and its digest. False with a Russian reason that names the installer file
// and calls it damaged.
bool CheckPayload(const QString& installerPath, const PayloadLayout& layout, QString& error);

// The reason given when the payload read while installing does not match the digest.
QString DamagedInstallerMessage(const QString& installerPath);

} // namespace dorvant
