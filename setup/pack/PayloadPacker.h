#pragma once

#include "setup/logic/PayloadLayout.h"

#include <QByteArray>
#include <QString>

namespace dorvant {

// The installer with its payload: `bareInstaller` with the layout written into its reserved
// block (its size unchanged), then the three parts, each padded with zeros to whole blocks;
// last the digest of every other byte of the result goes into the reserved block. False with a
// reason when a reserved block is not found exactly once. With a `stub`, the file starts with
// it: the stub learns the whole file's size, where the installer's image, the digest and the
// editor's program are, and the payload's offset counts the stub too.
bool PackInstaller(const QByteArray& bareInstaller, const QByteArray& program,
                   const QByteArray& uninstaller, const QByteArray& settings, QByteArray& packed,
                   PayloadLayout& layout, QString& error, const QByteArray& stub = {});

// Where the reserved block's numbers start in `image`, or -1 when the marker is missing or
// found more than once.
qsizetype FindPayloadFields(const QByteArray& image);

} // namespace dorvant
