#pragma once

#include <QLockFile>
#include <QString>

#include <memory>

namespace dorvant {

// The lock of one file that several processes, users and machines change (an act on a
// network share): a lock file beside it, ".<name>.lock", naming the process and the host
// that hold it. A lock whose holder is gone (its process ended on this machine, or it is
// older than the stale time) is taken over.
class FileLock
{
public:
    explicit FileLock(const QString& lockedFile);
    ~FileLock();

    // Waits up to `waitMs` for the lock. False with a message that names the file and who
    // holds it.
    bool lock(int waitMs, QString& error);
    void unlock();

    static QString lockFilePathOf(const QString& lockedFile);

private:
    QString m_lockedFile;
    std::unique_ptr<QLockFile> m_lock;
};

} // namespace dorvant
