#pragma once

#include <QByteArray>
#include <QtGlobal>

namespace dorvant {

// What a path is, after following links.
struct PathInfo
{
    enum Type
    {
        Regular,
        Folder,
        Other // a pipe, a device, a socket
    };
    Type type = Other;
    qint64 size = 0;
    // Nanoseconds since 1970, as the file system keeps them.
    qint64 modifiedNs = 0;
    // Which file it is: equal for two paths to one file (a bind mount, a hard link).
    quint64 device = 0;
    quint64 node = 0;
    // The system's error number when the path could not be looked at (0: none).
    int error = 0;

    bool ok() const { return error == 0; }
};

// `nativePath` as the bytes the file system knows; SystemErrorText(info.error) words a failure.
PathInfo LookAtPath(const QByteArray& nativePath);

} // namespace dorvant
