// Shown documents live in one folder of the program's; a start removes the old ones.
#include "common/platform/TemporaryDocuments.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace dorvant;

namespace {

// Points TMPDIR at a folder of the test's own for the length of each test, so the functions under
// test create and clear documents there and not in the real temporary folder.
class TemporaryDocuments : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_tmp.isValid());
        m_old = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(m_tmp.path()));
    }
    void TearDown() override { qputenv("TMPDIR", m_old); }
    QString expected() const
    {
        // The user id is part of the name, so users sharing one temporary folder get different
        // ones: id 1000 gives a name ending in "-1000".
        return m_tmp.filePath(QStringLiteral("Тивранда-%1").arg(::getuid()));
    }

    QTemporaryDir m_tmp;
    QByteArray m_old;
};

} // namespace

TEST_F(TemporaryDocuments, OldDocumentsGoAtStartNewOnesStay)
{
    QString error;
    const QString folder = TemporaryDocumentsFolder(error);
    ASSERT_EQ(folder, expected()) << error.toStdString();
    // The mask leaves out Qt's "User" bits (0x0700), which repeat the rights of the current user.
    // Owner rights alone must remain, 0x7000, with nothing for group or others.
    EXPECT_EQ(QFile::permissions(folder) & 0x7077,
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // A second call accepts the folder the first one made.
    EXPECT_EQ(TemporaryDocumentsFolder(error), folder);

    // Taken once and used both to date the files and to remove them, so a slow run can't shift the
    // 60-second margins around one day: 86460 seconds goes, 86340 stays.
    const QDateTime now = QDateTime::currentDateTime();
    const struct
    {
        const char* name;
        qint64 ageSeconds;
        bool stays;
    } files[] = {
        {"Тивранда-aaaaaa.docx", 2 * 86400, false},
        {"Тивранда-bbbbbb.docx", 86400 + 60, false},
        {"Тивранда-cccccc.docx", 86400 - 60, true},
        {"Тивранда-dddddd.docx", 0, true},
    };
    for (const auto& f : files) {
        const QString path = QDir(folder).filePath(QString::fromUtf8(f.name));
        ASSERT_TRUE(writeAll(path, "doc"));
        // The time is set after the content is written, since writing would renew it; setFileTime
        // needs an open file.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(
            file.setFileTime(now.addSecs(-f.ageSeconds), QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(QDir(folder).mkdir(QStringLiteral("old folder")));

    EXPECT_EQ(RemoveOldTemporaryDocuments(now), 2);
    for (const auto& f : files) {
        EXPECT_EQ(QFile::exists(QDir(folder).filePath(QString::fromUtf8(f.name))), f.stays)
            << f.name;
    }
    EXPECT_TRUE(QFileInfo(QDir(folder).filePath(QStringLiteral("old folder"))).isDir());
}

// In a temporary folder every user shares, a folder of that name that anyone else could
// have made or can write into, or a link, is not used and not cleared.
TEST_F(TemporaryDocuments, AFolderThatIsNotTheUsersOwnIsRefused)
{
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    // Three days old, past the one-day limit, so it would be deleted if the link were followed.
    const QString old = elsewhere.filePath(QStringLiteral("old.docx"));
    ASSERT_TRUE(writeAll(old, "doc"));
    {
        QFile file(old);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addDays(-3),
                                     QFileDevice::FileModificationTime));
    }
    ASSERT_TRUE(QFile::link(elsewhere.path(), expected()));
    QString error;
    EXPECT_TRUE(TemporaryDocumentsFolder(error).isEmpty());
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(expected()))) << error.toStdString();
    EXPECT_EQ(RemoveOldTemporaryDocuments(QDateTime::currentDateTime()), 0);
    EXPECT_TRUE(QFile::exists(old));

    // Removes the link itself, not the folder it points to, and frees the name for a real folder.
    ASSERT_TRUE(QFile::remove(expected()));
    ASSERT_TRUE(QDir().mkdir(expected()));
    // The folder now belongs to the user, but everyone may write into it; that alone must be
    // enough for a refusal.
    ASSERT_TRUE(QFile::setPermissions(expected(), QFile::Permissions(0x7777)));
    // Cleared so that the text checked below can only come from this second refusal.
    error.clear();
    EXPECT_TRUE(TemporaryDocumentsFolder(error).isEmpty());
    EXPECT_FALSE(error.isEmpty());
}
