#include "common/platform/FileLock.h"

#include <QDir>
#include <QFileInfo>

namespace dorvant {

namespace {
// A save or a mark holds the lock for well under a second; a lock older than this on
// another machine was left by a holder that died.
constexpr int kStaleMs = 30000;
} // namespace

QString FileLock::lockFilePathOf(const QString& lockedFile)
{
    const QFileInfo info(lockedFile);
    return info.dir().filePath(QLatin1Char('.') + info.fileName() + QStringLiteral(".lock"));
}

FileLock::FileLock(const QString& lockedFile)
    : m_lockedFile(lockedFile), m_lock(std::make_unique<QLockFile>(lockFilePathOf(lockedFile)))
{
    m_lock->setStaleLockTime(kStaleMs);
}

FileLock::~FileLock() = default;

bool FileLock::lock(int waitMs, QString& error)
{
    if (m_lock->tryLock(waitMs)) {
        return true;
    }
    const QString file = QDir::toNativeSeparators(m_lockedFile);
    if (m_lock->error() == QLockFile::LockFailedError) {
        qint64 pid = 0;
        QString host;
        QString program;
        QString holder = QStringLiteral("другая программа");
        if (m_lock->getLockInfo(&pid, &host, &program)) {
            const QString user = QFileInfo(lockFilePathOf(m_lockedFile)).owner();
            holder = QStringLiteral("пользователь %1 на компьютере %2 (процесс %3)")
                         .arg(user.isEmpty() ? QStringLiteral("?") : user, host)
                         .arg(pid);
        }
        error = QStringLiteral("Файл «%1» сейчас изменяет %2. Повторите позже.").arg(file, holder);
    } else {
        error =
            QStringLiteral("Не удалось заблокировать файл «%1»: нет доступа к папке.").arg(file);
    }
    return false;
}

void FileLock::unlock()
{
    m_lock->unlock();
}

} // namespace dorvant
