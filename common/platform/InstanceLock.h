#pragma once

#include <QString>

namespace dorvant {

// The editor's own lock name: one copy of the editor runs at a time.
inline constexpr char InstanceMutexName[] = "tivranda12k7mq4xz9wed";

// A named lock that only one process holds at a time. The system releases it when the
// holder ends, also after a crash, so a stale file never blocks the next start.
class InstanceLock
{
public:
    // The lock file named `name` in `folder`; an empty folder means $XDG_RUNTIME_DIR, or
    // the temporary folder when that is not set.
    explicit InstanceLock(const QString& name = QString::fromLatin1(InstanceMutexName),
                          const QString& folder = QString());
    ~InstanceLock();

    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    enum class Result
    {
        Acquired,
        Busy,
        Failed
    };
    // Busy: another holder has it. Failed: the lock file cannot be opened at all.
    Result tryAcquire();
    void release();
    bool isHeld() const { return m_fd >= 0; }

    QString filePath() const { return m_path; }
    static QString defaultFolder();

private:
    QString m_path;
    int m_fd = -1;
};

} // namespace dorvant
