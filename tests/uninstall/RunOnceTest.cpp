// Run-once entries as autostart entries, and reading back the entries the layer writes.
#include "common/platform/RunOnce.h"
#include "common/platform/ShellLink.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dorvant;

namespace {

// Writes an entry and reads the program back in two ways, through RunOnce and through the desktop
// entry's Exec line, so that quoting and unquoting are checked against each other.
TEST(RunOnceTest, TheEntryStartsTheProgramWhateverItsPathHolds)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    RunOnce runOnce(root.filePath(QStringLiteral("autostart")));
    // Characters with a meaning in an Exec line: a space parts arguments, a quote, backtick,
    // dollar or backslash needs escaping inside quotes, and "%" begins a field code. The "%f" here
    // belongs to the file name and must come back unchanged.
    const QStringList programs = {
        QStringLiteral("/tmp/Uninstall_Dorvant 1.2"),
        QStringLiteral("/tmp/папка с пробелом/Uninstall_Dorvant 1.2"),
        QStringLiteral("/tmp/a\"b`c$d\\e/prog"),
        QStringLiteral("/tmp/100%/prog %f"),
    };
    for (const QString& program : programs) {
        SCOPED_TRACE(program.toStdString());
        QString error;
        // The name is the same in each round, so a later write has to replace the earlier entry.
        // The autostart folder is not made by the test; write() has to manage without it.
        ASSERT_TRUE(runOnce.write(QStringLiteral("Uninstall_Dorvant 1.2"), program, error))
            << error.toStdString();
        EXPECT_EQ(runOnce.program(QStringLiteral("Uninstall_Dorvant 1.2")), program);
        const auto entry =
            readDesktopEntry(runOnce.entryPath(QStringLiteral("Uninstall_Dorvant 1.2")));
        EXPECT_EQ(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
        EXPECT_EQ(desktopExecProgram(entry.value(QStringLiteral("Exec"))), program);
    }
    // ".desktop" is added to the whole name; the ".2" is not taken for a suffix to replace.
    EXPECT_EQ(QFileInfo(runOnce.entryPath(QStringLiteral("Uninstall_Dorvant 1.2"))).fileName(),
              QStringLiteral("Uninstall_Dorvant 1.2.desktop"));
}

TEST(RunOnceTest, OnlyTheProgramThatTheEntryStartsRemovesIt)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    RunOnce runOnce(root.filePath(QStringLiteral("autostart")));
    const QString name = QStringLiteral("Uninstall_Dorvant 1.2");
    const QString copy = root.filePath(QStringLiteral("tmp/Uninstall_Dorvant 1.2"));
    ASSERT_TRUE(QDir().mkpath(root.filePath(QStringLiteral("tmp"))));
    ASSERT_TRUE(writeAll(copy, "copy"));
    QString error;
    ASSERT_TRUE(runOnce.write(name, copy, error));

    // Two refusals come first, the right name with another program and another name with the right
    // program, and the entry has to outlive both.
    EXPECT_FALSE(runOnce.removeIfStarting(name, root.filePath(QStringLiteral("other"))));
    EXPECT_FALSE(runOnce.removeIfStarting(QStringLiteral("another value"), copy));
    EXPECT_TRUE(QFileInfo::exists(runOnce.entryPath(name)));
    // The same file reached through "..".
    EXPECT_TRUE(runOnce.removeIfStarting(
        name, root.filePath(QStringLiteral("tmp/../tmp/Uninstall_Dorvant 1.2"))));
    EXPECT_FALSE(QFileInfo::exists(runOnce.entryPath(name)));
    EXPECT_FALSE(runOnce.program(name).has_value());
    // With the entry gone, a repeated removal reports false.
    EXPECT_FALSE(runOnce.removeIfStarting(name, copy));
}

TEST(RunOnceTest, AFileThatIsNoDesktopEntryReadsAsNothing)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    const QString path = root.filePath(QStringLiteral("x.desktop"));
    // An Exec line outside a group does not count, so no command is picked up from such a file.
    ASSERT_TRUE(writeAll(path, "Exec=/bin/rm -rf /\nComment=Тивранда 1.2 от VARNOSK\n"));
    EXPECT_TRUE(readDesktopEntry(path).isEmpty());
    // Keys are taken from the [Desktop Entry] group alone. In the file the name is a\sb, where \s
    // is the format's escape for a space.
    ASSERT_TRUE(writeAll(path, "[Other]\nExec=/bin/rm\n[Desktop Entry]\nName=a\\sb\n"));
    const auto entry = readDesktopEntry(path);
    EXPECT_EQ(entry.value(QStringLiteral("Name")), QStringLiteral("a b"));
    EXPECT_FALSE(entry.contains(QStringLiteral("Exec")));
    EXPECT_TRUE(readDesktopEntry(root.filePath(QStringLiteral("missing.desktop"))).isEmpty());
}

TEST(RunOnceTest, ExecProgramsAreUnquoted)
{
    // An Exec line and the program it starts. Arguments and field codes after the program are
    // dropped, a backslash inside quotes yields the character after it, "%%" yields "%", and an
    // empty line yields an empty program. "$HOME" stays as text and is not expanded.
    const struct
    {
        const char* exec;
        const char* program;
    } cases[] = {
        {"\"/opt/a b/prog\" --yes", "/opt/a b/prog"},
        {"/usr/bin/prog %f", "/usr/bin/prog"},
        {"\"/x/\\\"q\\\"/\\$HOME\"", "/x/\"q\"/$HOME"},
        {"\"/x/50%%\"", "/x/50%"},
        {"", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(desktopExecProgram(u(c.exec)), u(c.program)) << c.exec;
    }
}

} // namespace
