#pragma once

#include <QByteArray>
#include <QDateTime>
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
    // The file `name` of the folder open as `folderHandle`: a link is followed only while it
    // stays inside that folder; one that leads out is refused and its target never opened.
    bool openInside(int folderHandle, const QByteArray& name, QString& reason);
    // Refuses a file larger than `limit` bytes before a byte is read.
    bool checkSize(qint64 limit, QString& reason) const;
    int handle() const { return m_fd; }
    QDateTime modified() const { return m_modified; }
    // Back to the first byte, to read the file again.
    bool rewind(QString& reason);
    qint64 size() const { return m_size; }
    // Tests stand in for the system's open() to make files unreadable even for root.
    using OpenFunction = int (*)(const char* path, int flags);
    static void setOpenFunction(OpenFunction open);

    // Appends up to `count` more bytes to `out`; fewer only at the end of the file.
    bool read(qint64 count, QByteArray& out, QString& reason);

private:
    bool adopt(int fd, QString& reason);

    int m_fd = -1;
    qint64 m_size = 0;
    QDateTime m_modified;
};

} // namespace dorvant
