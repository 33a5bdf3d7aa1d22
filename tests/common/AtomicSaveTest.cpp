// The save helper's temporary files: a save that was killed leaves one, the next save of
// the same file removes it, and nothing else is ever taken for one.
#include "common/platform/AtomicSave.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

using namespace dorvant;

namespace {

QStringList entries(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::Files | QDir::Hidden | QDir::System | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

QStringList temporaryFiles(const QString& folder, const QString& fileName)
{
    return QDir(folder)
        .entryList(QDir::Files | QDir::Hidden)
        .filter(QRegularExpression(QStringLiteral("^\\.") + QRegularExpression::escape(fileName) +
                                   QStringLiteral("\\.dorvant-[A-Za-z0-9]{6}$")));
}

} // namespace

TEST(AtomicSave, TheNextSaveRemovesWhatAKilledSaveLeft)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("ПД-3 12.03.2008.cod"));
    ASSERT_TRUE(writeAll(path, "old"));
    const QByteArray content(100000, 'n');

    // Killed with its file written whole, just before it would take the act's name.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        AtomicSave save(path);
        QString error;
        if (save.open(error) && save.write(content, error)) {
            ::kill(::getpid(), SIGKILL);
        }
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    const QStringList left = temporaryFiles(dir.path(), QStringLiteral("ПД-3 12.03.2008.cod"));
    ASSERT_EQ(left.size(), 1) << entries(dir.path()).join(QLatin1Char(' ')).toStdString();
    EXPECT_EQ(QFileInfo(dir.filePath(left[0])).size(), content.size());
    EXPECT_EQ(readAll(path), QByteArray("old"));

    QString error;
    ASSERT_TRUE(SaveWholeFile(path, "new", error)) << error.toStdString();
    EXPECT_EQ(entries(dir.path()), QStringList{QStringLiteral("ПД-3 12.03.2008.cod")});
    EXPECT_EQ(readAll(path), QByteArray("new"));
}

TEST(AtomicSave, ARunningSaveAndFilesThatOnlyLookAlikeStay)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("act.cod"));
    const QStringList lookAlikes = {
        QStringLiteral(".act.cod.dorvant-abc"),     // too short
        QStringLiteral(".act.cod.dorvant-abcdefg"), // too long
        QStringLiteral(".act.cod.dorvant-ab_def"),  // not a letter or digit
        QStringLiteral(".act.codx.dorvant-ABCDEF"), // another file's
        QStringLiteral("act.cod.backup"),           QStringLiteral("act.cod.VBYYlb"),
    };
    for (const QString& name : lookAlikes) {
        ASSERT_TRUE(writeAll(dir.filePath(name), "keep"));
    }
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral(".act.cod.dorvant-Folder")));

    AtomicSave running(path);
    QString error;
    ASSERT_TRUE(running.open(error)) << error.toStdString();
    ASSERT_TRUE(running.write("first", error));

    ASSERT_TRUE(SaveWholeFile(path, "second", error)) << error.toStdString();
    EXPECT_EQ(readAll(path), QByteArray("second"));
    EXPECT_EQ(temporaryFiles(dir.path(), QStringLiteral("act.cod")).size(), 1);

    ASSERT_TRUE(running.commit(error)) << error.toStdString();
    EXPECT_EQ(readAll(path), QByteArray("first"));
    QStringList expected = lookAlikes;
    expected << QStringLiteral(".act.cod.dorvant-Folder") << QStringLiteral("act.cod");
    expected.sort();
    EXPECT_EQ(entries(dir.path()), expected);
    for (const QString& name : lookAlikes) {
        EXPECT_EQ(readAll(dir.filePath(name)), QByteArray("keep")) << name.toStdString();
    }
}

// The replaced file keeps its permissions, and a link keeps pointing at the file it named.
TEST(AtomicSave, KeepsPermissionsAndLinks)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString real = dir.filePath(QStringLiteral("real.ini"));
    const QString link = dir.filePath(QStringLiteral("link.ini"));
    ASSERT_TRUE(writeAll(real, "old"));
    const auto permissions = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
    ASSERT_TRUE(QFile::setPermissions(real, permissions));
    ASSERT_TRUE(QFile::link(real, link));

    QString error;
    ASSERT_TRUE(SaveWholeFile(link, "new", error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(link).isSymLink());
    EXPECT_EQ(readAll(real), QByteArray("new"));
    // owner, group, others (the "user" bits repeat whichever applies to this process)
    EXPECT_EQ(QFile::permissions(real) & 0x7077, permissions);

    // A save that gives up leaves neither the old file changed nor a file beside it.
    AtomicSave dropped(real);
    ASSERT_TRUE(dropped.open(error));
    ASSERT_TRUE(dropped.write("dropped", error));
    EXPECT_FALSE(dropped.commit(error, false));
    EXPECT_TRUE(error.contains(real)) << error.toStdString();
    EXPECT_EQ(readAll(real), QByteArray("new"));
    EXPECT_EQ(entries(dir.path()),
              (QStringList{QStringLiteral("link.ini"), QStringLiteral("real.ini")}));
}
