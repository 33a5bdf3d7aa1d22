// Where the editor keeps Nastr.ini: beside itself, or in the user's folder when it runs from a
// system package.
#include "editor/storage/SettingsLocation.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace dorvant;

namespace {

// The methods only build paths and create nothing: each test makes the folders its case needs, so
// a folder left out is part of the case.
struct Layout
{
    QTemporaryDir root;
    QString program() const { return root.filePath(QStringLiteral("usr/lib/dorvant")); }
    QString shipped() const { return root.filePath(QStringLiteral("usr/share/dorvant/Nastr.ini")); }
    QString user() const { return root.filePath(QStringLiteral("home/.config/Dorvant")); }
};

TEST(SettingsLocation, AWritableProgramFolderKeepsTheFileBesideTheProgram)
{
    Layout layout;
    QDir().mkpath(layout.program());
    EXPECT_EQ(SettingsFolderFor(layout.program(), layout.user()), layout.program());
    // Choosing the program's folder must not create the user's folder as a side effect.
    EXPECT_FALSE(QFileInfo::exists(layout.user()));
}

TEST(SettingsLocation, APackagedEditorStartsFromTheShippedFileInTheUsersFolder)
{
    Layout layout;
    QDir().mkpath(layout.program());
    // The program folder is as writable here as in the previous test, so the shipped file alone
    // turns the choice. Its path is not passed in; it is found from the program folder, as
    // usr/share/dorvant is from usr/lib/dorvant.
    QDir().mkpath(QFileInfo(layout.shipped()).absolutePath());
    ASSERT_TRUE(writeAll(layout.shipped(), "initial settings"));

    EXPECT_EQ(SettingsFolderFor(layout.program(), layout.user()), layout.user());
    EXPECT_EQ(readAll(layout.user() + QStringLiteral("/Nastr.ini")),
              QByteArray("initial settings"));

    // What the editor has learned since stays.
    ASSERT_TRUE(writeAll(layout.user() + QStringLiteral("/Nastr.ini"), "learned"));
    // A second call stands for the next start: the shipped file is copied only while the user has
    // none.
    EXPECT_EQ(SettingsFolderFor(layout.program(), layout.user()), layout.user());
    EXPECT_EQ(readAll(layout.user() + QStringLiteral("/Nastr.ini")), QByteArray("learned"));
}

TEST(SettingsLocation, AReadOnlyProgramFolderWithoutAShippedFileUsesTheUsersFolder)
{
    // Permission bits do not stop root, so the folder would stay writable and the case would not
    // arise.
    if (geteuid() == 0) {
        GTEST_SKIP() << "the superuser writes into any folder";
    }
    Layout layout;
    QDir().mkpath(layout.program());
    QFile::setPermissions(layout.program(), QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_EQ(SettingsFolderFor(layout.program(), layout.user()), layout.user());
    // With nothing shipped there is nothing to copy: the folder is chosen, but no file appears in
    // it.
    EXPECT_FALSE(QFileInfo::exists(layout.user() + QStringLiteral("/Nastr.ini")));
    QFile::setPermissions(layout.program(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

} // namespace
