// `setup --silent` and the built uninstaller in a fresh HOME: the menu entry's stage one and
// the autostart entry's stage two leave the home as it was, but for the acts and the copy.
#include "common/platform/ShellLink.h"
#include "tests/setup/SetupTestSupport.h"
#include "tests/uninstall/UninstallTestSupport.h"

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The result of one child process. An exit code of -1 means that it did not start, did not finish
// in time or crashed.
struct ProgramRun
{
    int exitCode = -1;
    QString out;
    QString err;
};

// Gives each test a temporary home of its own. The helpers follow the life of an installation:
// install() runs the setup, stageOne() starts the uninstaller from the menu entry,
// autostartProgram() reads what that stage left for the next logon, and reboot() empties the
// temporary folder between the stages. They all work on files under this home, so their order
// matters.
class UninstallProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        // The runtime and temporary folders that run() hands to the programs. Being made here,
        // they are already in a test's first snapshot and do not show up as differences.
        QDir().mkpath(path(".run"));
        QDir().mkpath(path("tmp"));
    }

    QString path(const char* relative) const { return home.filePath(QString::fromUtf8(relative)); }

    ProgramRun run(const QString& program, const QStringList& args,
                   const QString& workingFolder) const
    {
        // The system's environment is the base, so PATH and the like stay, and then the variables
        // that lead to a user's folders are pointed into the temporary home.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), path(".config"));
        env.insert(QStringLiteral("XDG_DATA_HOME"), path(".local/share"));
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), path(".run"));
        // Values inherited from the real session would lead the programs out of the temporary
        // home. With these unset, the state folder falls back to .local/state under HOME, where
        // the tests look for the copy.
        env.remove(QStringLiteral("XDG_DOCUMENTS_DIR"));
        env.remove(QStringLiteral("XDG_DESKTOP_DIR"));
        env.remove(QStringLiteral("XDG_STATE_HOME"));
        env.insert(QStringLiteral("TMPDIR"), path("tmp"));
        // Lets the Qt programs run without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        QProcess process;
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(workingFolder);
        process.start(program, args);
        ProgramRun result;
        // The limit is two minutes. The wait also fails when the program could not be started, so
        // exitCode then keeps its -1.
        if (process.waitForFinished(120000) && process.exitStatus() == QProcess::NormalExit) {
            result.exitCode = process.exitCode();
        }
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    void install()
    {
        const ProgramRun setup =
            run(QStringLiteral(DORVANT_SETUP), {QStringLiteral("--silent")}, home.path());
        ASSERT_EQ(setup.exitCode, 0) << setup.err.toStdString();
    }

    // Stage one as the menu entry starts it, answered by the script.
    ProgramRun stageOne() const
    {
        // The program and its working folder are taken from the entry that the setup wrote, so a
        // wrong entry fails the test too. The working folder matters: started from elsewhere, the
        // uninstaller skips stage one.
        const auto entry = dorvant::readDesktopEntry(
            path(".local/share/applications/Тивранда 1.2/Uninstall_Dorvant 1.2.desktop"));
        return run(dorvant::desktopExecProgram(entry.value(QStringLiteral("Exec"))),
                   {QStringLiteral("--yes")}, entry.value(QStringLiteral("Path")));
    }

    // Ends in a slash, so a file name can be appended directly.
    QString installFolder() const { return path(".local/share/Тивранда 1.2/"); }
    // What the autostart entry starts at the next logon.
    QString autostartProgram() const
    {
        // Read from disk at each call, so it has a value after stage one has written the entry and
        // before stage two removes it.
        return dorvant::desktopExecProgram(
            dorvant::readDesktopEntry(autostartEntry()).value(QStringLiteral("Exec")));
    }
    // A reboot: Debian empties the temporary folder.
    void reboot() const
    {
        // The folder is removed with its contents and made again, because TMPDIR of the next run
        // still points at it.
        QDir tmp(path("tmp"));
        ASSERT_TRUE(tmp.removeRecursively());
        ASSERT_TRUE(QDir().mkpath(path("tmp")));
    }
    QString autostartEntry() const
    {
        return path(".config/autostart/Uninstall_Dorvant 1.2.desktop");
    }

    QTemporaryDir home;
};

TEST_F(UninstallProgramTest, MenuEntryThenNextLogonLeaveTheHomeAsItWas)
{
    // Taken before the setup runs, so that whatever the installation or the removal leaves behind
    // shows up in the comparison at the end.
    const auto before = snapshot(home.path());
    install();
    ASSERT_TRUE(writeAll(path("Documents/Тивранда/акт.akt"), "an act"));

    const ProgramRun first = stageOne();
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path(".local/share/applications/Тивранда 1.2")));
    EXPECT_FALSE(QFileInfo::exists(path("Desktop/Тивранда 1.2.desktop")));
    // Stage one removes the program but leaves Nastr.ini and the uninstaller itself; the rest of
    // the folder is the work of stage two.
    EXPECT_FALSE(QFileInfo::exists(installFolder() + QStringLiteral("Dorvant 1.2")));
    EXPECT_TRUE(QFileInfo::exists(installFolder() + QStringLiteral("Nastr.ini")));
    const QString copy = autostartProgram();
    // The copy has to lie outside the temporary folder, or the reboot below would delete it before
    // the next logon could start it.
    EXPECT_TRUE(copy.startsWith(path(".local/state/Dorvant/"))) << copy.toStdString();
    EXPECT_TRUE(QFileInfo(copy).isExecutable());
    EXPECT_EQ(readAll(copy), readAll(installFolder() + QStringLiteral("Uninstall_Dorvant 1.2")));

    reboot();
    // The next logon starts the entry; the session's working folder is the home.
    const ProgramRun second = run(copy, {}, home.path());
    // Stage two was started without --yes: at logon it has to finish with no answer given.
    ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(installFolder()));
    EXPECT_FALSE(QFileInfo::exists(autostartEntry()));

    // A folder is dropped from the comparison by its own key alone. A file left inside .config
    // would have a key of its own and would still be reported as new.
    QMap<QString, QByteArray> left = snapshot(home.path());
    // Empty folders of the XDG layout that any desktop session has are not the program's.
    for (const char* folder : {".config/autostart", ".config", ".local/share/applications",
                               ".local/share", ".local/state", ".local"}) {
        if (left.value(QString::fromUtf8(folder)) == "<folder>") {
            left.remove(QString::fromUtf8(folder));
        }
    }
    // The lines come in the order of the map's keys, so the list can be compared as it stands.
    // What may remain is the acts folder with its act, and the desktop link to it.
    EXPECT_EQ(differences(before, left),
              (QStringList{
                  QStringLiteral("new: Desktop"), QStringLiteral("new: Desktop/Тивранда.desktop"),
                  QStringLiteral("new: Documents"), QStringLiteral("new: Documents/Тивранда"),
                  QStringLiteral("new: Documents/Тивранда/акт.akt")}));
    EXPECT_EQ(readAll(path("Documents/Тивранда/акт.akt")), QByteArray("an act"));
}

TEST_F(UninstallProgramTest, TheMenuFolderStaysWithAForeignFile)
{
    // The foreign file is added between the installation and stage one, so the menu folder is not
    // empty once the uninstaller has taken out its own entries.
    install();
    ASSERT_TRUE(writeAll(path(".local/share/applications/Тивранда 1.2/other.desktop"), "x"));
    const ProgramRun first = stageOne();
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    EXPECT_EQ(filesUnder(path(".local/share/applications/Тивранда 1.2")),
              QStringList{QStringLiteral("other.desktop")});
}

// Started by its full path from another folder it goes straight to stage two, and takes the
// menu and desktop entries with the program: none is left pointing at nothing.
TEST_F(UninstallProgramTest, StartedFromAnotherFolderItGoesStraightToStageTwo)
{
    struct Case
    {
        const char* what;
        QStringList args;
        QString workingFolder;
    };
    // Neither working folder is the installation folder. The second case passes no argument and
    // still has to finish.
    const Case cases[] = {
        {"from the home folder, answered by the script", {QStringLiteral("--yes")}, home.path()},
        {"from the temporary folder", {}, path("tmp")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Installed again in each round, as the round before removed it; the second round thus
        // also installs into a home that has been uninstalled once.
        install();
        ASSERT_TRUE(QFileInfo::exists(path(".local/share/applications/Тивранда 1.2")));
        const ProgramRun second =
            run(installFolder() + QStringLiteral("Uninstall_Dorvant 1.2"), c.args, c.workingFolder);
        ASSERT_EQ(second.exitCode, 0) << second.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(installFolder()));
        EXPECT_FALSE(QFileInfo::exists(path(".config/Dorvant/registry-user.ini")));
        // The acts folder is the user's and stays, though the program and its registry file go.
        EXPECT_TRUE(QFileInfo::exists(path("Documents/Тивранда")));
        EXPECT_FALSE(QFileInfo::exists(path(".local/share/applications/Тивранда 1.2")));
        EXPECT_EQ(filesUnder(path(".local/share/applications")), QStringList());
        // Only the link to the acts folder stays, with the acts.
        EXPECT_EQ(filesUnder(path("Desktop")), QStringList{QStringLiteral("Тивранда.desktop")});
        // No autostart entry may be left, since there is no later stage for it to start.
        EXPECT_FALSE(QFileInfo::exists(autostartEntry()));
    }
}

TEST_F(UninstallProgramTest, AHandEditedEntryPointingAtTheHomeDeletesNothing)
{
    install();
    // The registry file records the installation folder. The test swaps that path for the home, as
    // from "/tmp/x/.local/share/Тивранда 1.2/" to "/tmp/x/", so that an uninstaller which simply
    // deleted the recorded folder would take the whole home.
    QFile ini(path(".config/Dorvant/registry-user.ini"));
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    QByteArray text = ini.readAll();
    ini.close();
    const QByteArray recorded = installFolder().toUtf8();
    // Without a match the replacement below would change nothing, and the run would be an ordinary
    // removal.
    ASSERT_TRUE(text.contains(recorded));
    text.replace(recorded, home.path().toUtf8() + '/');
    ASSERT_TRUE(writeAll(ini.fileName(), text));

    // Taken after the edit, so the edited registry file belongs to the state that the refused run
    // has to leave as it is.
    const auto before = snapshot(home.path());
    const ProgramRun second =
        run(installFolder() + QStringLiteral("Uninstall_Dorvant 1.2"), {}, path("tmp"));
    // 1 is the exit code of a removal that was refused or left something behind; a wrong option
    // gives 2, as the next test shows.
    EXPECT_EQ(second.exitCode, 1);
    EXPECT_TRUE(second.err.contains(QStringLiteral("не удалена"))) << second.err.toStdString();
    EXPECT_EQ(differences(before, snapshot(home.path())), QStringList());
}

TEST_F(UninstallProgramTest, HelpListsTheScriptedAnswerAndABadOptionIsRefused)
{
    // Nothing is installed here: the built uninstaller is started directly, and both options have
    // to be dealt with before it looks for an installation.
    const ProgramRun help =
        run(QStringLiteral(DORVANT_UNINSTALLER), {QStringLiteral("--help")}, home.path());
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("--yes")));
    const ProgramRun bad =
        run(QStringLiteral(DORVANT_UNINSTALLER), {QStringLiteral("--all")}, home.path());
    EXPECT_EQ(bad.exitCode, 2);
    EXPECT_TRUE(bad.err.contains(QStringLiteral("--all")));
}

TEST_F(UninstallProgramTest, SomethingPlantedAtTheOldCopyNameIsNeitherRunNorChanged)
{
    // The name of the uninstaller's file, placed in the folder that TMPDIR names for both stages.
    const QString planted = path("tmp/Uninstall_Dorvant 1.2");
    // The planted script creates this file if it is ever started, so its absence proves that it
    // was not. It lies outside tmp and cannot blur the comparison of that folder.
    const QString marker = path("planted-ran");
    struct Case
    {
        const char* what;
        bool folder;
    };
    for (const Case c : {Case{"a program", false}, Case{"a folder", true}}) {
        SCOPED_TRACE(c.what);
        install();
        if (c.folder) {
            ASSERT_TRUE(QDir().mkpath(planted));
            ASSERT_TRUE(writeAll(planted + QStringLiteral("/inside"), "another account's"));
        } else {
            ASSERT_TRUE(writeAll(planted, "#!/bin/sh\necho ran > '" + marker.toUtf8() + "'\n"));
            ASSERT_TRUE(QFile::setPermissions(planted, QFile::permissions(planted) |
                                                           QFile::ExeOwner | QFile::ExeOther));
        }
        // Both stages run between this snapshot and the comparison, so they may neither touch the
        // planted thing nor leave files of their own in the temporary folder.
        const auto plantedBefore = snapshot(path("tmp"));

        const ProgramRun first = stageOne();
        ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
        const QString copy = autostartProgram();
        EXPECT_NE(copy, planted);
        // Qt's User bits describe the rights of whoever runs the test and are masked out. The
        // remaining bits must be exactly the owner's three: for mode 0700 the comparison holds,
        // while 0755 would add group and other bits and fail.
        EXPECT_EQ(QFileInfo(QFileInfo(copy).absolutePath()).permissions() &
                      ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const ProgramRun second = run(copy, {}, home.path());
        EXPECT_EQ(second.exitCode, 0) << second.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(installFolder()));
        EXPECT_FALSE(QFileInfo::exists(marker));
        EXPECT_EQ(differences(plantedBefore, snapshot(path("tmp"))), QStringList());
        // Cleared by the test itself, because the next round plants a folder at the path where
        // this one had a file.
        ASSERT_TRUE(c.folder ? QDir(planted).removeRecursively() : QFile::remove(planted));
    }
}

TEST_F(UninstallProgramTest, WithoutAPlaceForItsCopyStageOneChangesNothing)
{
    // The installation is complete before the obstacle appears, so what fails is stage one and not
    // the setup. With a file named .local/state, no folder can be made under it for the copy.
    install();
    // Where the copy's folder would go there is a file.
    ASSERT_TRUE(writeAll(path(".local/state"), "not a folder"));
    const auto before = snapshot(home.path());
    const ProgramRun first = stageOne();
    EXPECT_EQ(first.exitCode, 1);
    EXPECT_TRUE(first.err.contains(QStringLiteral("Ничего не удалено"))) << first.err.toStdString();
    // The copy must be secured before anything is removed: had stage one begun with the menu
    // entries, they would be listed here as gone.
    EXPECT_EQ(differences(before, snapshot(home.path())), QStringList());
}

TEST_F(UninstallProgramTest, AnInstallationIntoAUserFolderLeavesTheUsersFiles)
{
    // The folder that the setup makes inside the one given by --dir. It is filled with the user's
    // files beforehand, so program files and the user's end up side by side.
    const QString folder = path("Documents/Тивранда 1.2/");
    ASSERT_TRUE(QDir().mkpath(folder + QStringLiteral("Архив")));
    ASSERT_TRUE(writeAll(folder + QStringLiteral("отчёт.txt"), "the user's report"));
    // This name is also found in an ordinary installation folder, so the test tells the user's
    // file from the program's by its content.
    ASSERT_TRUE(writeAll(folder + QStringLiteral("Nastr.ini"), "the user's settings"));
    ASSERT_TRUE(writeAll(folder + QStringLiteral("Архив/акт.cod"), "an old act"));
    const ProgramRun setup =
        run(QStringLiteral(DORVANT_SETUP),
            {QStringLiteral("--silent"), QStringLiteral("--dir"), path("Documents")}, home.path());
    ASSERT_EQ(setup.exitCode, 0) << setup.err.toStdString();

    const ProgramRun second =
        run(folder + QStringLiteral("Uninstall_Dorvant 1.2"), {}, path("tmp"));
    // The run counts as incomplete because the folder could not go, and the message has to name
    // what kept it. The subfolder is named as a whole, «Архив», not by the file inside it.
    EXPECT_EQ(second.exitCode, 1);
    for (const char* name : {"отчёт.txt", "Nastr.ini", "Архив"}) {
        EXPECT_TRUE(second.err.contains(QStringLiteral("«%1»").arg(QString::fromUtf8(name))))
            << name << second.err.toStdString();
    }
    // The program's files, the uninstaller among them, are gone from between the user's.
    EXPECT_EQ(filesUnder(folder),
              (QStringList{QStringLiteral("Nastr.ini"), QStringLiteral("Архив/акт.cod"),
                           QStringLiteral("отчёт.txt")}));
    EXPECT_EQ(readAll(folder + QStringLiteral("Nastr.ini")), QByteArray("the user's settings"));
    // The registry file may be gone or may remain, but if it remains it must not hold an
    // UninstallString.
    EXPECT_FALSE(QFileInfo::exists(path(".config/Dorvant/registry-user.ini")) &&
                 readAll(path(".config/Dorvant/registry-user.ini")).contains("UninstallString"));
}

// What desktop-file-validate (Debian's desktop-file-utils) says about an entry; empty when it
// finds nothing to say.
QString validationOf(const QString& entry)
{
    QProcess validate;
    validate.start(QStringLiteral("desktop-file-validate"), {entry});
    // False when the tool is not installed as well as when it takes over a minute; the text
    // returned is not empty, so the caller's comparison with an empty string fails and shows the
    // reason.
    if (!validate.waitForFinished(60000)) {
        return QStringLiteral("desktop-file-validate did not run: ") + validate.errorString();
    }
    const QString said =
        QString::fromUtf8(validate.readAllStandardOutput() + validate.readAllStandardError());
    // Remarks printed with exit code 0 are returned too, so a mere warning also fails the test.
    return validate.exitCode() == 0 ? said
                                    : QStringLiteral("exit %1: ").arg(validate.exitCode()) + said;
}

TEST_F(UninstallProgramTest, EveryEntryWrittenPassesDesktopFileValidate)
{
    install();
    QStringList entries;
    for (const char* folder : {".local/share/applications", "Desktop"}) {
        // filesUnder() gives names relative to the folder, so the folder is put back in front for
        // the validator.
        for (const QString& name : filesUnder(path(folder))) {
            entries << path(folder) + QLatin1Char('/') + name;
        }
    }
    // The count keeps the loop below from passing on a list that is empty or too short.
    ASSERT_EQ(entries.size(), 4) << entries.join(QLatin1Char('\n')).toStdString();
    for (const QString& entry : entries) {
        EXPECT_EQ(validationOf(entry), QString()) << entry.toStdString();
    }
    const auto program = dorvant::readDesktopEntry(
        path(".local/share/applications/Тивранда 1.2/Тивранда 1.2.desktop"));
    const QString icon = program.value(QStringLiteral("Icon"));
    EXPECT_EQ(icon, installFolder() + QStringLiteral("Dorvant 1.2.png"));
    // The first four bytes of the PNG signature: the icon path has to lead to a real image.
    EXPECT_TRUE(readAll(icon).startsWith("\x89PNG"));

    // The uninstaller's own entry, for the next logon.
    ASSERT_EQ(stageOne().exitCode, 0);
    // Stage one writes this entry, so it had to run first; by then the menu entries checked above
    // are gone.
    EXPECT_EQ(validationOf(autostartEntry()), QString());
}

} // namespace
