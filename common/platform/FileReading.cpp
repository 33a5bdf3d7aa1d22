#include "common/platform/FileReading.h"

#include "common/platform/SystemError.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace dorvant {

namespace {

// Why a file of a folder could not be read, in the words a scan reports.
QString readingProblem(int error)
{
    switch (error) {
    case EACCES:
    case EPERM:
        return QStringLiteral("нет прав на чтение");
    case ENOENT:
        return QStringLiteral("файл не найден");
    case ELOOP:
        return QStringLiteral("ссылки образуют петлю");
    default:
        return SystemErrorText(error);
    }
}

} // namespace

namespace {

QString kindText(mode_t mode)
{
    if (S_ISDIR(mode)) {
        return QStringLiteral("это папка, а не файл");
    }
    if (S_ISFIFO(mode)) {
        return QStringLiteral("это именованный канал, а не файл");
    }
    if (S_ISCHR(mode) || S_ISBLK(mode)) {
        return QStringLiteral("это устройство, а не файл");
    }
    if (S_ISSOCK(mode)) {
        return QStringLiteral("это сокет, а не файл");
    }
    return QStringLiteral("это не обычный файл");
}

} // namespace

namespace {
int systemOpen(const char* path, int flags)
{
    return ::open(path, flags);
}
RegularFileReader::OpenFunction openFile = systemOpen;
} // namespace

void RegularFileReader::setOpenFunction(OpenFunction open)
{
    openFile = open ? open : systemOpen;
}

RegularFileReader::~RegularFileReader()
{
    if (m_fd >= 0) {
        ::close(m_fd);
    }
}

bool RegularFileReader::open(const QByteArray& nativePath, QString& reason)
{
    // Non-blocking: opening a named pipe must not wait for a writer.
    const int fd = openFile(nativePath.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat info;
    if (fd < 0) {
        const int openError = errno;
        // Only a failed open asks why: a link that leads nowhere is told as such.
        if (::lstat(nativePath.constData(), &info) == 0 && S_ISLNK(info.st_mode) &&
            ::stat(nativePath.constData(), &info) != 0) {
            reason = errno == ENOENT ? QStringLiteral("ссылка ведёт к несуществующему файлу")
                                     : readingProblem(errno);
        } else {
            reason = readingProblem(openError);
        }
        return false;
    }
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        reason = S_ISREG(info.st_mode) ? readingProblem(errno) : kindText(info.st_mode);
        ::close(fd);
        return false;
    }
    m_fd = fd;
    m_size = info.st_size;
    return true;
}

bool RegularFileReader::read(qint64 count, QByteArray& out, QString& reason)
{
    const qsizetype start = out.size();
    out.resize(start + count);
    qint64 done = 0;
    while (done < count) {
        const ssize_t got = ::read(m_fd, out.data() + start + done, size_t(count - done));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            reason = readingProblem(errno);
            out.resize(start + done);
            return false;
        }
        if (got == 0) {
            break;
        }
        done += got;
    }
    out.resize(start + done);
    return true;
}

} // namespace dorvant
