/*
 * Opens files that may turn out to be links, pipes or devices and keeps only those that prove to
 * be regular. Both ways in, by path and by name inside an open folder, end in adopt(), which
 * checks the open descriptor and stores it with its size and time. Checking the size, reading and
 * rewinding work on that stored state, so a successful open has to come first.
 */
#include "common/platform/FileReading.h"

#include "common/platform/SystemError.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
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
// Shared by all readers in the process. Only open() goes through it; openInside() calls the kernel
// directly.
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
        // Saved at once, because the lstat() and stat() below overwrite errno.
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
    return adopt(fd, reason);
}

// Owns `fd` from the call on: it is either stored or closed. The type is taken from the open
// descriptor, not the path, so the file checked is the file read.
bool RegularFileReader::adopt(int fd, QString& reason)
{
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        reason = S_ISREG(info.st_mode) ? readingProblem(errno) : kindText(info.st_mode);
        ::close(fd);
        return false;
    }
    // The earlier file is let go only after the new one has passed, so a refused file leaves the
    // reader as it was.
    if (m_fd >= 0) {
        ::close(m_fd);
    }
    m_fd = fd;
    m_size = info.st_size;
    m_modified = QDateTime::fromMSecsSinceEpoch(qint64(info.st_mtim.tv_sec) * 1000 +
                                                info.st_mtim.tv_nsec / 1000000);
    return true;
}

bool RegularFileReader::rewind(QString& reason)
{
    if (::lseek(m_fd, 0, SEEK_SET) != 0) {
        reason = readingProblem(errno);
        return false;
    }
    return true;
}

namespace {

constexpr int kReadFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// Where the kernel cannot resolve beneath a folder (an old kernel, a sandbox that forbids
// the call), only links to a plain name of the same folder are followed.
int openInsideByHand(int folder, const QByteArray& name)
{
    QByteArray current = name;
    // The bound ends a cycle such as a -> b -> a, which then reports ELOOP.
    for (int hop = 0; hop < 40; ++hop) {
        // With O_NOFOLLOW a link fails with ELOOP, the signal to read its target; any other
        // outcome is final.
        const int fd = ::openat(folder, current.constData(), kReadFlags | O_NOFOLLOW);
        if (fd >= 0 || errno != ELOOP) {
            return fd;
        }
        char target[4096];
        const ssize_t length = ::readlinkat(folder, current.constData(), target, sizeof target);
        // readlinkat() cuts a long target silently, so a completely filled buffer may hold only
        // part of it and is not used.
        if (length <= 0 || length >= ssize_t(sizeof target)) {
            errno = ELOOP;
            return -1;
        }
        current = QByteArray(target, length);
        // Even "./a.jpg", which stays inside, is refused. EXDEV is also what openat2 reports for a
        // link leading out, so the caller words both alike.
        if (current.contains('/') || current == "." || current == "..") {
            errno = EXDEV;
            return -1;
        }
    }
    errno = ELOOP;
    return -1;
}

} // namespace

bool RegularFileReader::openInside(int folderHandle, const QByteArray& name, QString& reason)
{
    // O_NOFOLLOW guards only the last part of a path, so the fallback relies on the name having no
    // folder part.
    if (name.isEmpty() || name.contains('/') || name == "." || name == "..") {
        reason = QStringLiteral("имя ведёт за пределы папки");
        return false;
    }
    // Zeroed because openat2 rejects a nonzero mode when no file is being created.
    open_how how{};
    how.flags = kReadFlags;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_MAGICLINKS;
    int fd = int(::syscall(SYS_openat2, folderHandle, name.constData(), &how, sizeof how));
    // EPERM may come from a sandbox or from the file itself; the second try settles it, and its
    // errno is the one reported.
    if (fd < 0 && (errno == ENOSYS || errno == EPERM)) {
        fd = openInsideByHand(folderHandle, name);
    }
    if (fd < 0) {
        const int openError = errno;
        struct stat info;
        if (openError == EXDEV) {
            reason = QStringLiteral("ссылка ведёт за пределы папки");
        } else if (openError == ENOENT &&
                   ::fstatat(folderHandle, name.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
                   S_ISLNK(info.st_mode)) {
            reason = QStringLiteral("ссылка ведёт к несуществующему файлу");
        } else {
            reason = readingProblem(openError);
        }
        return false;
    }
    return adopt(fd, reason);
}

bool RegularFileReader::checkSize(qint64 limit, QString& reason) const
{
    if (m_size <= limit) {
        return true;
    }
    // Rounds up, so a file one byte over a 20 MB limit is shown as 21 MB, not as equal to the
    // limit.
    const auto megabytes = [](qint64 bytes) { return (bytes + (1 << 20) - 1) >> 20; };
    reason =
        QStringLiteral("файл больше %1 МБ (%2 МБ)").arg(megabytes(limit)).arg(megabytes(m_size));
    return false;
}

bool RegularFileReader::read(qint64 count, QByteArray& out, QString& reason)
{
    // Bytes already in `out` stay. The buffer grows by the full `count` and is cut back to what
    // arrived, also on failure: 10 bytes before and 30 read of 100 leave 40.
    const qsizetype start = out.size();
    out.resize(start + count);
    qint64 done = 0;
    while (done < count) {
        const ssize_t got = ::read(m_fd, out.data() + start + done, size_t(count - done));
        if (got < 0) {
            // A signal came before any data; nothing was lost, so the read is repeated.
            if (errno == EINTR) {
                continue;
            }
            reason = readingProblem(errno);
            out.resize(start + done);
            return false;
        }
        // The end of the file is no error; the caller sees it by `out` growing by less than
        // `count`.
        if (got == 0) {
            break;
        }
        done += got;
    }
    out.resize(start + done);
    return true;
}

} // namespace dorvant
