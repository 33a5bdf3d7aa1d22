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

    quint64 totalBlocks() const { return programBlocks + uninstallerBlocks + settingsBlocks; }
    // The least size of an installer file that holds the whole payload.
    quint64 requiredFileSize() const { return offset + totalBlocks() * BlockSize; }
    bool operator==(const PayloadLayout&) const = default;
};

// The reserved block inside the installer: a marker of MarkerSize bytes, then the four
// numbers as little-endian 64-bit values. The packer finds the marker and fills the numbers
// in place, so the installer's size does not change.
inline constexpr int PayloadMarkerSize = 16;
inline constexpr int PayloadFieldsSize = 4 * 8;
inline constexpr int PayloadBlockSize = PayloadMarkerSize + PayloadFieldsSize;

PayloadLayout DecodePayloadFields(const unsigned char* fields);
QByteArray EncodePayloadFields(const PayloadLayout& layout);

// Blocks needed for `bytes` bytes (the last one padded with zeros).
quint64 BlocksFor(qint64 bytes);

// Checks, before anything is written, that `installerPath` holds the whole payload of
// `layout`. False with a Russian reason that calls the installer file damaged.
bool CheckPayload(const QString& installerPath, const PayloadLayout& layout, QString& error);

} // namespace dorvant
