// The two stages on installations that the installation logic made in a temporary home.
#include "uninstall/logic/Uninstallation.h"

#include "setup/logic/Installation.h"
#include "setup/logic/SetupTexts.h"
#include "tests/setup/SetupTestSupport.h"
#include "tests/uninstall/UninstallTestSupport.h"
#include "uninstall/logic/UninstallTexts.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace dorvant;

namespace {

// Gives every question the one answer fixed at construction and keeps what it was shown, so a
// stage runs without a dialog and the test can compare the texts afterwards.
class RecordingQuestion : public UninstallQuestion
{
public:
    explicit RecordingQuestion(bool answer) : m_answer(answer) {}
    bool ask(const QString& caption, const QString& text) override
    {
        asked << caption + QLatin1Char('|') + text;
        return m_answer;
    }
    void tell(const QString& caption, const QString& text) override
    {
        told << caption + QLatin1Char('|') + text;
    }
    QStringList asked;
    QStringList told;

private:
    bool m_answer;
};

// Each test gets a fresh temporary tree with a home of its own. The registry, the autostart
// entries and the installer's target folders lie inside it, so a snapshot of the root also shows
// changes to the registry's file.
class UninstallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        for (const char* folder : {"home/.config", "home/tmp", "elsewhere"}) {
            ASSERT_TRUE(QDir().mkpath(path(folder)));
        }
        // These values decide where the installer puts things: the program under ProgramFilesDir,
        // the menu entries under Programs, the desktop entries under Desktop and the acts under
        // Personal. The expected paths in the tests repeat them, so a change here must be made
        // there too.
        registry.writeText(RegistryHive::LocalMachine, CurrentVersionKey(),
                           QStringLiteral("ProgramFilesDir"), path("home/.local/share"));
        registry.writeText(RegistryHive::CurrentUser, ShellFoldersKey, QStringLiteral("Programs"),
                           path("home/.local/share/applications"));
        registry.writeText(RegistryHive::CurrentUser, ShellFoldersKey, QStringLiteral("Desktop"),
                           path("home/Desktop"));
        registry.writeText(RegistryHive::CurrentUser, ShellFoldersKey, QStringLiteral("Personal"),
                           path("home/Documents"));
        layout = writeFakeInstaller(path("setup"));
        ASSERT_NE(layout.offset, 0u);
        // BothStagesRemoveTheInstallationAndKeepTheActs compares the registered copy with these
        // bytes, which shows that the copy is made from context.ownFile and not from the
        // uninstaller in the installation folder.
        ASSERT_TRUE(writeAll(path("running uninstaller"), "the uninstaller's own bytes"));

        context.registry = &registry;
        context.runOnce = &runOnce;
        context.ownFile = path("running uninstaller");
        context.startedName = QStringLiteral("Uninstall_Dorvant 1.2");
        context.stateFolder = path("home/.local/state");
        context.homeFolder = path("home");
    }

    QString path(const char* relative) const { return root.filePath(QString::fromUtf8(relative)); }
    QString installFolder() const { return path("home/.local/share/Тивранда 1.2/"); }
    // The copy that stage one registered for the next logon.
    QString copyPath() const { return runOnce.program(RunOnceValueName()).value_or(QString()); }

    // Runs the real installation logic, into installFolder() unless another folder is given. With
    // registryUsable false it leaves no uninstall entry. A failed ASSERT here returns from this
    // helper only; the calling test goes on.
    void install(bool registryUsable = true, const QString& folder = {})
    {
        WizardState state;
        state.InstallFolder = folder.isEmpty() ? installFolder() : folder;
        state.RegistryUsable = registryUsable;
        const InstallReport report = InstallFiles(state, registry, {path("setup"), layout, {}});
        ASSERT_TRUE(report.ok()) << report.failures.join(QLatin1Char('\n')).toStdString();
    }

    // Each call overwrites asked and told, so they hold the last run only. The stage is taken as
    // given, without DecideStage. A change that a test made to context.ownFile stays in force for
    // later runs.
    UninstallReport run(UninstallStage stage, const QString& workingFolder, bool answer = true)
    {
        context.workingFolder = workingFolder;
        RecordingQuestion question(answer);
        UninstallReport report = RunUninstaller(stage, context, question);
        asked = question.asked;
        told = question.told;
        return report;
    }

    std::optional<QString> uninstallString() const
    {
        return registry.readText(RegistryHive::CurrentUser, UninstallKey(),
                                 QStringLiteral("UninstallString"));
    }

    // root must stay declared first: members are initialised in declaration order, and the
    // initialisers of registry and runOnce already ask it for paths.
    QTemporaryDir root;
    Registry registry{root.filePath(QStringLiteral("home/.config/Dorvant"))};
    RunOnce runOnce{root.filePath(QStringLiteral("home/.config/autostart"))};
    PayloadLayout layout;
    UninstallContext context;
    QStringList asked;
    QStringList told;
};

// Only the installation folder holds the installed program, so it gives stage one. An existing
// folder without the program and a folder that does not exist both give stage two.
TEST_F(UninstallTest, TheProgramInTheWorkingFolderDecidesTheStage)
{
    install();
    EXPECT_EQ(DecideStage(installFolder()), UninstallStage::One);
    EXPECT_EQ(DecideStage(path("elsewhere")), UninstallStage::Two);
    EXPECT_EQ(DecideStage(path("no such folder")), UninstallStage::Two);
}

TEST_F(UninstallTest, NoChangesNothing)
{
    install();
    const auto before = snapshot(root.path());
    const UninstallReport report = run(UninstallStage::One, installFolder(), false);
    EXPECT_TRUE(report.declined);
    EXPECT_EQ(asked,
              QStringList{QStringLiteral("Внимание |Удалить Тивранда 1.2?                 ")});
    // The snapshot covers the whole root, so a declined question may leave neither a copy in the
    // state folder nor an autostart entry.
    EXPECT_EQ(differences(before, snapshot(root.path())), QStringList());
}

// Runs the stages in their real order: stage one deletes the program and its launchers and
// registers a copy of the uninstaller; stage two, running as that copy, deletes the folder, the
// uninstall entry and finally itself.
TEST_F(UninstallTest, BothStagesRemoveTheInstallationAndKeepTheActs)
{
    install();
    ASSERT_TRUE(writeAll(path("home/Documents/Тивранда/акт.akt"), "an act"));
    const UninstallReport first = run(UninstallStage::One, installFolder());
    EXPECT_TRUE(first.ok()) << first.refused.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(asked.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(installFolder() + QStringLiteral("Dorvant 1.2")));
    EXPECT_FALSE(QFileInfo::exists(path("home/.local/share/applications/Тивранда 1.2")));
    EXPECT_FALSE(QFileInfo::exists(path("home/Desktop/Тивранда 1.2.desktop")));
    EXPECT_TRUE(QFileInfo::exists(installFolder() + QStringLiteral("Uninstall_Dorvant 1.2")));
    const QString copy = copyPath();
    EXPECT_EQ(readAll(copy), QByteArray("the uninstaller's own bytes"));
    // A folder of its own, made fresh and private, where a reboot does not empty it.
    const QFileInfo copyFolder(QFileInfo(copy).absolutePath());
    EXPECT_EQ(copyFolder.absolutePath(), path("home/.local/state/Dorvant"));
    // Qt reports the current user's rights in the User flags beside the Owner ones, so those are
    // masked out first. What is left must be exactly read, write and execute for the owner; a
    // single group or other bit fails the test.
    EXPECT_EQ(copyFolder.permissions() & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser),
              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(told.isEmpty());

    // The second run is the copy itself, so the context must name it as the running file; the last
    // check of this test expects that file and its folder to be gone.
    context.ownFile = copy;
    const UninstallReport second = run(UninstallStage::Two, path("elsewhere"));
    EXPECT_TRUE(second.ok()) << second.refused.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(installFolder()));
    EXPECT_FALSE(uninstallString().has_value());
    EXPECT_FALSE(runOnce.program(RunOnceValueName()).has_value());
    EXPECT_EQ(readAll(path("home/Documents/Тивранда/акт.akt")), QByteArray("an act"));
    EXPECT_TRUE(QFileInfo::exists(path("home/Desktop/Тивранда.desktop")));
    // The copy and its folder went last.
    EXPECT_FALSE(QFileInfo::exists(copyFolder.filePath()));
}

// Stage two started at once (the uninstaller run by its full path from another folder) takes
// the menu and desktop entries with the program: those the uninstall entry records, or, for an
// entry older than that record, those where the installer puts them; only the installer's own.
TEST_F(UninstallTest, StageTwoAloneRemovesTheEntriesTheInstallerWrote)
{
    // A well-formed launcher whose Exec names another program, so it must be kept even under a
    // name the installer used.
    const QByteArray foreign = "[Desktop Entry]\nType=Application\nName=x\nExec=/usr/bin/other\n";
    const QString menu = path("home/.local/share/applications/Тивранда 1.2");
    struct Case
    {
        const char* what;
        std::function<void()> prepare;
        QStringList left; // entries under the menu folders and the desktop afterwards
        // False where the stage must report something it refused to delete; the program itself is
        // removed all the same.
        bool ok;
    };
    const Case cases[] = {
        {"right after the installation", [] {}, {QStringLiteral("Desktop/Тивранда.desktop")}, true},
        {"an entry older than the record of the launchers",
         [&] {
             registry.deleteValue(RegistryHive::CurrentUser, UninstallKey(),
                                  QStringLiteral("InstalledLaunchers"));
             registry.deleteValue(RegistryHive::CurrentUser, UninstallKey(),
                                  QStringLiteral("InstalledMenuFolders"));
         },
         {QStringLiteral("Desktop/Тивранда.desktop")},
         true},
        {"the program's menu entry already removed by hand",
         [&] { QFile::remove(menu + QStringLiteral("/Тивранда 1.2.desktop")); },
         {QStringLiteral("Desktop/Тивранда.desktop")},
         true},
        {"another program's entry now under a recorded name",
         [&] { writeAll(path("home/Desktop/Тивранда 1.2.desktop"), foreign); },
         {QStringLiteral("Desktop/Тивранда 1.2.desktop"),
          QStringLiteral("Desktop/Тивранда.desktop")},
         false},
        {"a record edited to name the acts link and a file outside",
         [&] {
             // The record is a list of paths, one to a line. The stage may delete none of these
             // three: the acts link, a file outside the menu and the desktop, and a relative path.
             // The real launchers are no longer named, so they stay too and five files remain.
             registry.writeText(RegistryHive::CurrentUser, UninstallKey(),
                                QStringLiteral("InstalledLaunchers"),
                                path("home/Desktop/Тивранда.desktop") + QLatin1Char('\n') +
                                    path("home/notes.desktop") + QStringLiteral("\n../x.desktop"));
             writeAll(path("home/notes.desktop"), foreign);
         },
         {QStringLiteral(".local/share/applications/Тивранда 1.2/Uninstall_Dorvant 1.2.desktop"),
          QStringLiteral(".local/share/applications/Тивранда 1.2/Тивранда 1.2.desktop"),
          QStringLiteral("Desktop/Тивранда 1.2.desktop"),
          QStringLiteral("Desktop/Тивранда.desktop"), QStringLiteral("notes.desktop")},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        install();
        c.prepare();
        const UninstallReport report = run(UninstallStage::Two, path("home"));
        EXPECT_EQ(report.ok(), c.ok) << report.refused.join(QLatin1Char('\n')).toStdString();
        QStringList left;
        for (const QString& file : filesUnder(path("home"))) {
            // Only launchers are compared, since home also holds the registry's file and
            // documents. The comparison is in order, so the expected lists have to follow the
            // order of filesUnder.
            if (file.endsWith(QStringLiteral(".desktop"))) {
                left << file;
            }
        }
        EXPECT_EQ(left, c.left);
        // The menu folder may be gone or may still hold entries, but it must not be left behind
        // empty.
        EXPECT_FALSE(QFileInfo::exists(menu) && QDir(menu).isEmpty());
        EXPECT_FALSE(QFileInfo::exists(installFolder() + QStringLiteral("Dorvant 1.2")));
        // The cases share one fixture, so a launcher or an uninstall entry left over from one
        // would count in the next.
        QDir(path("home/.local/share/applications")).removeRecursively();
        QDir(path("home/Desktop")).removeRecursively();
        QFile::remove(path("home/notes.desktop"));
        QDir(installFolder()).removeRecursively();
        registry.deleteKey(RegistryHive::CurrentUser, UninstallKey());
    }
}

// The menu folder goes only if it is empty once the launchers are deleted. One file of the user's
// keeps it, while the launchers beside that file still go.
TEST_F(UninstallTest, TheMenuFolderStaysWhenItHoldsSomethingElse)
{
    install();
    const QString menu = path("home/.local/share/applications/Тивранда 1.2/");
    ASSERT_TRUE(writeAll(menu + QStringLiteral("notes.txt"), "mine"));
    run(UninstallStage::One, installFolder());
    EXPECT_EQ(filesUnder(menu), QStringList{QStringLiteral("notes.txt")});
}

TEST_F(UninstallTest, LaunchersOfTheSameNameThatTheInstallerDidNotMakeStay)
{
    install();
    // Another program's entries under the recorded names, and the acts link under the name
    // of the program's shortcut.
    const QByteArray foreign = "[Desktop Entry]\nType=Application\nName=x\nExec=/usr/bin/other\n";
    const QString menu = path("home/.local/share/applications/Тивранда 1.2/");
    ASSERT_TRUE(writeAll(menu + QStringLiteral("Тивранда 1.2.desktop"), foreign));
    ASSERT_TRUE(writeAll(path("home/Desktop/Тивранда 1.2.desktop"), foreign));
    const UninstallReport report = run(UninstallStage::One, installFolder());
    // One refusal for each of the two foreign launchers. They do not stop the stage, which still
    // removes the uninstaller's menu entry and the program.
    EXPECT_EQ(report.refused.size(), 2) << report.refused.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(readAll(menu + QStringLiteral("Тивранда 1.2.desktop")), foreign);
    EXPECT_EQ(readAll(path("home/Desktop/Тивранда 1.2.desktop")), foreign);
    EXPECT_FALSE(QFileInfo::exists(menu + QStringLiteral("Uninstall_Dorvant 1.2.desktop")));
    EXPECT_FALSE(QFileInfo::exists(installFolder() + QStringLiteral("Dorvant 1.2")));
}

// Stage two takes the folder from a registry value that a user can edit, so each value here must
// be refused before anything is touched.
TEST_F(UninstallTest, AHandEditedUninstallStringDeletesNothing)
{
    install();
    ASSERT_TRUE(writeAll(path("home/Documents/Тивранда/акт.akt"), "an act"));
    // A folder of another name that looks like an installation in every other way.
    ASSERT_TRUE(QDir().mkpath(path("home/Работа")));
    // These two files are the ones TheFolderCheck accepts as marks of an installation, so here the
    // folder's name alone must lead to the refusal.
    ASSERT_TRUE(writeAll(path("home/Работа/Uninstall_Dorvant 1.2"), "x"));
    ASSERT_TRUE(writeAll(path("home/Работа/Nastr.ini"), "x"));
    ASSERT_TRUE(writeAll(path("home/Nastr.ini"), "x"));
    // A link named like the product to the real installation.
    ASSERT_TRUE(QFile::link(installFolder(), path("elsewhere/Тивранда 1.2")));
    // In turn: home, the file system's root, the acts folder, its parent, a folder of another
    // name, the link, a path with .. and a relative path. The one with .. climbs from the
    // product's folder past share, .local and home to the test root and goes down again, so it
    // ends in home although it contains the product's name.
    const QString values[] = {
        path("home/Uninstall_Dorvant 1.2"),
        QStringLiteral("/Uninstall_Dorvant 1.2"),
        path("home/Documents/Тивранда/Uninstall_Dorvant 1.2"),
        path("home/Documents/Uninstall_Dorvant 1.2"),
        path("home/Работа/Uninstall_Dorvant 1.2"),
        path("elsewhere/Тивранда 1.2/Uninstall_Dorvant 1.2"),
        path("home/.local/share/Тивранда 1.2/../../../../home/Uninstall_Dorvant 1.2"),
        QStringLiteral("Тивранда 1.2/Uninstall_Dorvant 1.2"),
    };
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        registry.writeText(RegistryHive::CurrentUser, UninstallKey(),
                           QStringLiteral("UninstallString"), value);
        // Taken after the value is written, because the registry is a file in the same tree and
        // the edit would otherwise count as a change made by the stage.
        const auto before = snapshot(root.path());
        const UninstallReport report = run(UninstallStage::Two, path("elsewhere"));
        EXPECT_FALSE(report.ok());
        EXPECT_EQ(differences(before, snapshot(root.path())), QStringList());
        EXPECT_EQ(uninstallString(), value);
    }
}

TEST_F(UninstallTest, TheFolderCheck)
{
    const QString product = QStringLiteral("Тивранда 1.2");
    // Checks with EXPECT because a fatal ASSERT needs a function that returns void, and this
    // lambda returns the folder for use in the table below.
    auto makeInstall = [&](const QString& folder, const char* file) {
        EXPECT_TRUE(QDir().mkpath(folder));
        if (file) {
            EXPECT_TRUE(writeAll(folder + QLatin1Char('/') + QString::fromUtf8(file), "x"));
        }
        return folder;
    };
    const QString home = path("home");
    const QString acts = path("home/Documents/Тивранда");
    // A folder passes if it has the product's name, holds the uninstaller or Nastr.ini, and is
    // neither home itself nor a parent of home or of the acts. The program file alone is not
    // enough. The folders made here have parents of their own, a to g, so a file made for one case
    // cannot help another. The last three are a missing folder, a relative path and the root.
    const struct
    {
        QString folder;
        QString home;
        QString acts;
        bool allowed;
    } cases[] = {
        {makeInstall(path("a/") + product, "Uninstall_Dorvant 1.2"), home, acts, true},
        {makeInstall(path("b/") + product, "Nastr.ini"), home, acts, true},
        {makeInstall(path("c/") + product, "Dorvant 1.2"), home, acts, false},
        {makeInstall(path("d/Тивранда 1.3"), "Nastr.ini"), home, acts, false},
        {makeInstall(path("e/") + product, "Nastr.ini"), path("e/") + product, acts, false},
        {makeInstall(path("f/") + product, "Nastr.ini"), path("f/") + product + "/h", acts, false},
        {makeInstall(path("g/") + product, "Nastr.ini"), home, path("g/") + product + "/Д/Тивранда",
         false},
        {path("missing/") + product, home, acts, false},
        {product, home, acts, false},
        {QStringLiteral("/"), home, acts, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        QString reason;
        EXPECT_EQ(IsInstallationFolder(c.folder, c.home, c.acts, reason), c.allowed);
        EXPECT_EQ(reason.isEmpty(), c.allowed) << reason.toStdString();
    }
}

TEST_F(UninstallTest, AMissingUninstallEntryFindsNothingToDelete)
{
    install(false);
    ASSERT_FALSE(uninstallString().has_value());
    const auto before = snapshot(root.path());
    // With no entry, stage two has no folder to work on, so it succeeds without touching the
    // installed files, which are still on the disk.
    const UninstallReport second = run(UninstallStage::Two, path("elsewhere"));
    EXPECT_TRUE(second.ok());
    EXPECT_EQ(differences(before, snapshot(root.path())), QStringList());

    // Stage one takes the program of the working folder and finds no shortcut to delete.
    const UninstallReport first = run(UninstallStage::One, installFolder());
    EXPECT_TRUE(first.ok()) << first.refused.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(installFolder() + QStringLiteral("Dorvant 1.2")));
    EXPECT_TRUE(QFileInfo::exists(path("home/.local/share/applications/Тивранда 1.2/"
                                       "Тивранда 1.2.desktop")));
}

TEST_F(UninstallTest, StageOneLeavesAProgramOutsideAnInstallation)
{
    // The file has the program's name, but its folder has neither the product's name nor the
    // uninstaller or Nastr.ini. The stage is forced to One, so the refusal must come from the
    // stage itself and not from DecideStage.
    ASSERT_TRUE(writeAll(path("elsewhere/Dorvant 1.2"), "someone's file"));
    const UninstallReport report = run(UninstallStage::One, path("elsewhere"));
    EXPECT_FALSE(report.ok());
    EXPECT_EQ(readAll(path("elsewhere/Dorvant 1.2")), QByteArray("someone's file"));
}

TEST_F(UninstallTest, StageOneThatCannotPrepareStageTwoChangesNothing)
{
    install();
    ASSERT_TRUE(QDir().mkpath(path("home/.local/state")));
    struct Case
    {
        const char* what;
        const char* blockedByAFile; // a file where stage one needs a folder
    };
    const Case cases[] = {
        {"no folder for the copy", "home/.local/state/Dorvant"},
        {"no autostart folder", "home/.config/autostart"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeAll(path(c.blockedByAFile), "a file"));
        const auto before = snapshot(root.path());
        const UninstallReport report = run(UninstallStage::One, installFolder());
        EXPECT_FALSE(report.ok());
        EXPECT_FALSE(report.stopped.isEmpty());
        EXPECT_EQ(told.size(), 1);
        EXPECT_TRUE(told.value(0).contains(QStringLiteral("Ничего не удалено")))
            << told.value(0).toStdString();
        EXPECT_EQ(differences(before, snapshot(root.path())), QStringList());
        // This blocker has to go, or the second case would stop for the first case's reason.
        ASSERT_TRUE(QFile::remove(path(c.blockedByAFile)));
    }
    // The running program cannot be copied (it is gone).
    context.ownFile = path("no such uninstaller");
    const auto before = snapshot(root.path());
    const UninstallReport report = run(UninstallStage::One, installFolder());
    EXPECT_FALSE(report.stopped.isEmpty());
    EXPECT_EQ(differences(before, snapshot(root.path())), QStringList());
}

TEST_F(UninstallTest, StageTwoRemovesOnlyTheFilesTheInstallerWrote)
{
    const QString folder = path("home/Documents/Тивранда 1.2/");
    struct Case
    {
        const char* what;
        bool userSettingsBefore; // a Nastr.ini of the user's own was there before
        bool recordBeforeItExisted;
        QStringList foreign;
        // Together with foreign this names every file in the folder. Nastr.ini moves to foreign in
        // the second case, where the user had one before the installation.
        QStringList installed;
    };
    const QStringList three = {QStringLiteral("Dorvant 1.2"), QStringLiteral("Nastr.ini"),
                               QStringLiteral("Uninstall_Dorvant 1.2")};
    const Case cases[] = {
        {"foreign files beside the installation",
         false,
         false,
         {QStringLiteral("notes.txt"), QStringLiteral("Праздники.txt")},
         three},
        {"the user's own settings file",
         true,
         false,
         {QStringLiteral("Nastr.ini"), QStringLiteral("notes.txt")},
         {QStringLiteral("Dorvant 1.2"), QStringLiteral("Uninstall_Dorvant 1.2")}},
        {"an entry made before the record existed",
         false,
         true,
         {QStringLiteral("notes.txt")},
         three},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(QDir().mkpath(folder));
        ASSERT_TRUE(writeAll(folder + QStringLiteral("notes.txt"), "the user's notes"));
        if (c.userSettingsBefore) {
            ASSERT_TRUE(writeAll(folder + QStringLiteral("Nastr.ini"), "the user's settings"));
        }
        install(true, folder);
        for (const QString& name : c.foreign) {
            // notes.txt was there before the installation, while Праздники.txt is added after it;
            // both must survive.
            if (!QFileInfo::exists(folder + name)) {
                ASSERT_TRUE(writeAll(folder + name, "the user's"));
            }
        }
        if (c.recordBeforeItExisted) {
            for (const char* value : {"InstallLocation", "InstalledFiles"}) {
                registry.deleteValue(RegistryHive::CurrentUser, UninstallKey(),
                                     QString::fromLatin1(value));
            }
        }
        // The expected tree is the present one less what the stage must delete, so a file missing
        // or changed beyond that fails too.
        QMap<QString, QByteArray> expected = snapshot(root.path());
        for (const QString& name : c.installed) {
            // remove returns how many keys it dropped, so a name that was never in the tree stops
            // the test here.
            ASSERT_TRUE(expected.remove(QStringLiteral("home/Documents/Тивранда 1.2/") + name));
        }
        // The program's menu and desktop entries go with it.
        for (const char* entry :
             {"home/.local/share/applications/Тивранда 1.2/Тивранда 1.2.desktop",
              "home/.local/share/applications/Тивранда 1.2/"
              "Uninstall_Dorvant 1.2.desktop",
              "home/.local/share/applications/Тивранда 1.2", "home/Desktop/Тивранда 1.2.desktop"}) {
            ASSERT_TRUE(expected.remove(QString::fromUtf8(entry))) << entry;
        }

        const UninstallReport report = run(UninstallStage::Two, path("elsewhere"));
        EXPECT_FALSE(report.ok());
        const QString refused = report.refused.join(QLatin1Char('\n'));
        for (const QString& name : c.foreign) {
            EXPECT_TRUE(refused.contains(QStringLiteral("«%1»").arg(name)))
                << refused.toStdString();
        }
        // The search text has only the closing mark, so it finds the uninstaller as well as the
        // program: neither may be listed as refused.
        EXPECT_FALSE(refused.contains(QStringLiteral("Dorvant 1.2»"))) << refused.toStdString();
        EXPECT_FALSE(uninstallString().has_value());
        QMap<QString, QByteArray> after = snapshot(root.path());
        // The registry's file changes when the stage deletes the uninstall entry, so it is left
        // out of both sides.
        after.remove(QStringLiteral("home/.config/Dorvant/registry-user.ini"));
        expected.remove(QStringLiteral("home/.config/Dorvant/registry-user.ini"));
        EXPECT_EQ(differences(expected, after), QStringList());
        ASSERT_TRUE(QDir(folder).removeRecursively());
    }
}

TEST_F(UninstallTest, AnEditedRecordReachesNothingOutsideTheFolder)
{
    install();
    ASSERT_TRUE(writeAll(path("home/Documents/Тивранда/акт.akt"), "an act"));
    // Names are separated by a bar. The first climbs from the product's folder past share and
    // .local to home and down to the act, the second is an absolute path, and the third names the
    // parent and the folder itself. Each value also names a real installed file.
    const QString values[] = {
        QStringLiteral("../../../Documents/Тивранда/акт.akt|Dorvant 1.2"),
        path("home/Documents/Тивранда/акт.akt") + QStringLiteral("|Nastr.ini"),
        QStringLiteral("..|.|Nastr.ini"),
    };
    for (const QString& value : values) {
        SCOPED_TRACE(value.toStdString());
        registry.writeText(RegistryHive::CurrentUser, UninstallKey(),
                           QStringLiteral("InstalledFiles"), value);
        run(UninstallStage::Two, path("elsewhere"));
        EXPECT_EQ(readAll(path("home/Documents/Тивранда/акт.akt")), QByteArray("an act"));
        // What the record does not name stays, and is listed.
        EXPECT_TRUE(QFileInfo::exists(installFolder() + QStringLiteral("Uninstall_Dorvant 1.2")));
        // Puts the deleted files and the entry back, so that the next value again meets a whole
        // installation.
        install();
    }
}

} // namespace
