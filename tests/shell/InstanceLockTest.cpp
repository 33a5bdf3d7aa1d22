/*
 * Checks a lock that one holder at a time can take for a given name and folder, between objects of
 * one process and between processes. tryAcquire tells three outcomes apart: acquired, busy because
 * another holds the lock, and failed because the folder cannot be used. For the cross-process case
 * a forked child takes the lock and reports through a pipe, so the parent's checks begin once the
 * child holds it.
 */
#include "common/platform/InstanceLock.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <csignal>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace dorvant;

namespace {

// A second process that takes the lock, reports on a pipe and waits to be killed.
pid_t holdInChild(const QString& folder)
{
    int ready[2];
    if (::pipe(ready) != 0) {
        return -1;
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(ready[0]);
        InstanceLock lock(QString::fromLatin1(InstanceMutexName), folder);
        const char status = lock.tryAcquire() == InstanceLock::Result::Acquired ? 'y' : 'n';
        [[maybe_unused]] const auto written = ::write(ready[1], &status, 1);
        for (;;) {
            ::pause();
        }
    }
    ::close(ready[1]);
    char status = 0;
    // Blocks until the child reports. The parent has closed its own write end by now, so a child
    // that dies early gives end of file here instead of an endless wait.
    const bool reported = ::read(ready[0], &status, 1) == 1 && status == 'y';
    ::close(ready[0]);
    if (!reported) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        return -1;
    }
    // From here the caller owns a live child and has to kill it and reap it.
    return child;
}

} // namespace

TEST(InstanceLock, NameIsTwentyOneLowerCaseLettersAndDigits)
{
    const QString name = QString::fromLatin1(InstanceMutexName);
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[a-z0-9]{21}$")).match(name).hasMatch());
    const InstanceLock lock;
    EXPECT_EQ(QFileInfo(lock.filePath()).path(),
              QDir(qEnvironmentVariable("XDG_RUNTIME_DIR")).path());
    EXPECT_TRUE(QFileInfo(lock.filePath()).fileName().startsWith(name));
}

TEST(InstanceLock, WithoutRuntimeFolderUsesTheTemporaryFolder)
{
    const QByteArray saved = qgetenv("XDG_RUNTIME_DIR");
    qunsetenv("XDG_RUNTIME_DIR");
    EXPECT_EQ(InstanceLock::defaultFolder(), QDir::tempPath());
    qputenv("XDG_RUNTIME_DIR", saved);
}

TEST(InstanceLock, SecondHolderIsRefusedUntilTheFirstReleases)
{
    QTemporaryDir folder;
    InstanceLock first(QString::fromLatin1(InstanceMutexName), folder.path());
    InstanceLock second(QString::fromLatin1(InstanceMutexName), folder.path());
    ASSERT_EQ(first.tryAcquire(), InstanceLock::Result::Acquired);
    EXPECT_EQ(second.tryAcquire(), InstanceLock::Result::Busy);
    EXPECT_FALSE(second.isHeld());
    first.release();
    EXPECT_EQ(second.tryAcquire(), InstanceLock::Result::Acquired);
    // The refusal works both ways: the former holder gets no precedence once second has the lock.
    EXPECT_EQ(first.tryAcquire(), InstanceLock::Result::Busy);
}

TEST(InstanceLock, AnotherProcessHoldsItAndACrashReleasesIt)
{
    QTemporaryDir folder;
    const pid_t child = holdInChild(folder.path());
    ASSERT_GT(child, 0);
    InstanceLock lock(QString::fromLatin1(InstanceMutexName), folder.path());
    EXPECT_EQ(lock.tryAcquire(), InstanceLock::Result::Busy);

    // The holder dies without releasing anything; its lock file stays behind.
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(QFileInfo::exists(lock.filePath()));
    // Taking it again shows that the leftover file alone does not mean the lock is held.
    EXPECT_EQ(lock.tryAcquire(), InstanceLock::Result::Acquired);
}

TEST(InstanceLock, UnusableFolderIsAFailureNotABusyLock)
{
    InstanceLock lock(QString::fromLatin1(InstanceMutexName),
                      QStringLiteral("/nonexistent/folder"));
    EXPECT_EQ(lock.tryAcquire(), InstanceLock::Result::Failed);
}
