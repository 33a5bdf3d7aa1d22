#pragma once

#include <QByteArray>
#include <QString>

namespace dorvant {

// Reads a file that a folder may hold anything in place of: only a regular file is read
// (after following a link), and opening never blocks, so a named pipe, a device or a link
// to one is refused with a reason instead of hanging or filling memory.
class RegularFileReader
{
public:
    RegularFileReader() = default;
    ~RegularFileReader();
    RegularFileReader(const RegularFileReader&) = delete;
    RegularFileReader& operator=(const RegularFileReader&) = delete;

    // False with the reason in Russian (no permission, a broken or looping link, a pipe, ...).
    bool open(const QByteArray& nativePath, QString& reason);
    qint64 size() const { return m_size; }
    // Tests stand in for the system's open() to make files unreadable even for root.
    using OpenFunction = int (*)(const char* path, int flags);
    static void setOpenFunction(OpenFunction open);

    // Appends up to `count` more bytes to `out`; fewer only at the end of the file.
    bool read(qint64 count, QByteArray& out, QString& reason);

private:
    int m_fd = -1;
    qint64 m_size = 0;
};

} // namespace dorvant
