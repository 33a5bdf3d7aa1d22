#include "common/platform/InstanceLock.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

// flock() belongs to the open file, so the kernel drops it when the holder exits in any way.
namespace dorvant {

InstanceLock::InstanceLock(const QString& name, const QString& folder)
    : m_path((folder.isEmpty() ? defaultFolder() : folder) + QLatin1Char('/') + name +
             QStringLiteral(".lock"))
{
}

InstanceLock::~InstanceLock()
{
    release();
}

QString InstanceLock::defaultFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir(runtime).exists()) {
        return runtime;
    }
    return QDir::tempPath();
}

InstanceLock::Result InstanceLock::tryAcquire()
{
    if (m_fd >= 0) {
        return Result::Acquired;
    }
    const QByteArray path = QFile::encodeName(m_path);
    int fd;
    do {
        fd = ::open(path.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        return Result::Failed;
    }
    int rc;
    do {
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0) {
        const bool busy = errno == EWOULDBLOCK;
        ::close(fd);
        return busy ? Result::Busy : Result::Failed;
    }
    m_fd = fd;
    return Result::Acquired;
}

void InstanceLock::release()
{
    if (m_fd < 0) {
        return;
    }
    // The file stays: deleting it could let a third copy lock a fresh file beside a holder.
    ::flock(m_fd, LOCK_UN);
    ::close(m_fd);
    m_fd = -1;
}

} // namespace dorvant
