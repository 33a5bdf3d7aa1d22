// The installation from a small packed installer into a temporary folder tree.
#include "setup/logic/Installation.h"
#include "common/platform/SpecialFolders.h"
#include "setup/logic/RegistryText.h"
#include "setup/logic/SetupTexts.h"
#include "tests/setup/SetupTestSupport.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

using namespace dorvant;

namespace {

// Runs whole installations inside one temporary folder. SetUp points the registry's program, menu,
// desktop and document folders at that tree and writes a small installer whose layout is kept for
// the runs. A test takes a state from chosen(), alters it if needed, passes it to install(), then
// compares files, desktop entries and uninstall values with the packed parts. The registry,
// installer and layout are shared by the calls within a test, so a second install meets what the
// first one left behind.
class InstallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test installs into a
        // tree that was never created.
        ASSERT_TRUE(root.isValid());
        registry.writeText(RegistryHive::LocalMachine, CurrentVersionKey(),
                           QStringLiteral("ProgramFilesDir"), path("programs"));
        registry.writeText(RegistryHive::CurrentUser, ShellFoldersKey, QStringLiteral("Programs"),
                           path("applications"));
        registry.writeText(RegistryHive::CurrentUser, ShellFoldersKey, QStringLiteral("Desktop"),
                           path("Рабочий стол"));
        registry.writeText(RegistryHive::CurrentUser, ShellFoldersKey, QStringLiteral("Personal"),
                           path("Documents"));
        installer = path("setup");
        layout = writeFakeInstaller(installer, parts);
        // The layout must give the payload a real position; with a zero offset the test ends here
        // and not with a confusing failure later.
        ASSERT_NE(layout.offset, 0u);
    }

public:
    // Public because the spoil lambdas reach it through an InstallTest reference: they are written
    // inside a class derived from the fixture, where protected members of a plain InstallTest
    // object are not accessible.
    QString path(const QString& relative) const { return root.filePath(relative); }
    QString path(const char* relative) const { return path(QString::fromUtf8(relative)); }

protected:
    // Only the folder is set; everything else keeps the defaults of WizardState, with which the
    // fresh install makes both menu and desktop links. The folder ends in a slash, and the
    // expected paths are built by appending file names straight to it.
    WizardState chosen() const
    {
        WizardState state;
        state.InstallFolder = path("programs/Тивранда 1.2/");
        return state;
    }

    InstallReport install(const WizardState& state)
    {
        // Cleared first so that the list holds the values of this run alone; otherwise a second
        // install would append its 0 after the 100 of the first.
        progress.clear();
        return InstallFiles(state, registry, {installer, layout, {}},
                            [this](int value) { progress << value; });
    }

    // Gives a visible marker for an absent value, so a failed comparison tells an absent value
    // from an empty one.
    QString uninstallValue(const char* name) const
    {
        return registry
            .readText(RegistryHive::CurrentUser, UninstallKey(), QString::fromLatin1(name))
            .value_or(QStringLiteral("<missing>"));
    }

    // Must stay declared before the registry, whose initialiser takes its path from this folder.
    // Members are destroyed in reverse order, so the folder is removed after the registry is gone.
    QTemporaryDir root;
    Registry registry{root.filePath(QStringLiteral("config"))};
    FakeParts parts;
    QString installer;
    PayloadLayout layout;
    QList<int> progress;
};

TEST_F(InstallTest, FreshInstallWritesTheThreeFilesTheEntryAndTheFourLinks)
{
    const InstallReport report = install(chosen());
    ASSERT_TRUE(report.ok()) << report.failures.join(u'\n').toStdString();

    const QString folder = path("programs/Тивранда 1.2/");
    // Exactly the parts, without the padding of their last blocks.
    EXPECT_EQ(readAll(folder + QStringLiteral("Dorvant 1.2")), parts.program);
    EXPECT_EQ(readAll(folder + QStringLiteral("Uninstall_Dorvant 1.2")), parts.uninstaller);
    EXPECT_EQ(readAll(folder + QStringLiteral("Nastr.ini")), parts.settings);
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("Dorvant 1.2")).isExecutable());
    EXPECT_TRUE(QFileInfo(folder + QStringLiteral("Uninstall_Dorvant 1.2")).isExecutable());
    // Written under temporary names and renamed: nothing else is left in the folder.
    EXPECT_EQ(filesUnder(folder),
              (QStringList{QStringLiteral("Dorvant 1.2"), QStringLiteral("Nastr.ini"),
                           QStringLiteral("Uninstall_Dorvant 1.2")}));

    EXPECT_EQ(uninstallValue("UninstallString"), folder + QStringLiteral("Uninstall_Dorvant 1.2"));
    EXPECT_EQ(uninstallValue("DisplayName"), QStringLiteral("Тивранда 1.2"));
    EXPECT_EQ(uninstallValue("Nazva_Papki"), QStringLiteral("Тивранда 1.2"));
    // What the uninstaller may remove: exactly the files written.
    EXPECT_EQ(uninstallValue("InstallLocation"), folder);
    EXPECT_EQ(uninstallValue("InstalledFiles"),
              QStringLiteral("Dorvant 1.2|Uninstall_Dorvant 1.2|Nastr.ini"));
    // The entries that the uninstaller removes from wherever it is started; not the acts link.
    EXPECT_EQ(uninstallValue("InstalledLaunchers").split(u'\n'),
              (QStringList{path("applications/Тивранда 1.2/Uninstall_Dorvant 1.2.desktop"),
                           path("applications/Тивранда 1.2/Тивранда 1.2.desktop"),
                           path("Рабочий стол/Тивранда 1.2.desktop")}));
    EXPECT_EQ(uninstallValue("InstalledMenuFolders"), path("applications/Тивранда 1.2"));

    // The same folder without its closing slash, which is the form expected in the Path key of the
    // links.
    const QString workingFolder = path("programs/Тивранда 1.2");
    struct Link
    {
        const char* file;
        const char* name;
        QString exec;
    };
    // The acts link is checked separately below because it is a Link entry and not an Application.
    // The Exec values are expected in double quotes: the path contains spaces, and without quotes
    // "Dorvant 1.2" would be split into two arguments.
    const Link links[] = {
        {"applications/Тивранда 1.2/Тивранда 1.2.desktop", "Тивранда 1.2",
         QLatin1Char('"') + folder + QStringLiteral("Dorvant 1.2\"")},
        {"applications/Тивранда 1.2/Uninstall_Dorvant 1.2.desktop", "Uninstall_Dorvant 1.2",
         QLatin1Char('"') + folder + QStringLiteral("Uninstall_Dorvant 1.2\"")},
        {"Рабочий стол/Тивранда 1.2.desktop", "Тивранда 1.2",
         QLatin1Char('"') + folder + QStringLiteral("Dorvant 1.2\"")},
    };
    for (const Link& link : links) {
        SCOPED_TRACE(link.file);
        const auto entry = desktopEntry(path(link.file));
        EXPECT_EQ(entry.value(QStringLiteral("Type")), QStringLiteral("Application"));
        EXPECT_EQ(entry.value(QStringLiteral("Name")), QString::fromUtf8(link.name));
        EXPECT_EQ(entry.value(QStringLiteral("Comment")),
                  QStringLiteral("Тивранда 1.2 от VARNOSK"));
        EXPECT_EQ(entry.value(QStringLiteral("Exec")), link.exec);
        EXPECT_EQ(entry.value(QStringLiteral("Path")), workingFolder);
    }
    const QString acts = path("Documents/Тивранда");
    EXPECT_TRUE(QFileInfo(acts).isDir());
    const auto actsLink = desktopEntry(path("Рабочий стол/Тивранда.desktop"));
    EXPECT_EQ(actsLink.value(QStringLiteral("Type")), QStringLiteral("Link"));
    EXPECT_EQ(actsLink.value(QStringLiteral("Name")), QStringLiteral("Тивранда"));
    EXPECT_EQ(actsLink.value(QStringLiteral("Comment")), QStringLiteral("Тивранда 1.2 от VARNOSK"));
    // Compared after decoding to a local path, so the test does not depend on how the Cyrillic
    // letters and spaces are escaped in the URL.
    EXPECT_EQ(QUrl(actsLink.value(QStringLiteral("URL"))).toLocalFile(), acts);
    // A link entry has no working folder: desktop-file-validate rejects one.
    EXPECT_FALSE(actsLink.contains(QStringLiteral("Path")));
    EXPECT_TRUE(QFileInfo(path("Рабочий стол/Тивранда 1.2.desktop")).isExecutable());

    // Fatal, because first() and last() may not be called on an empty list.
    ASSERT_FALSE(progress.isEmpty());
    EXPECT_EQ(progress.first(), 0);
    EXPECT_EQ(progress.last(), 100);
    // Sorted means never falling; the same value may be reported twice in a row.
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
}

// Installs twice into the same folder. Between the runs the settings are changed, as a user would,
// and the installer is rewritten with other programs, so each file shows whether it was replaced
// or kept.
TEST_F(InstallTest, SecondInstallReplacesTheProgramsAndKeepsTheSettings)
{
    ASSERT_TRUE(install(chosen()).ok());
    const QString folder = path("programs/Тивранда 1.2/");
    const QByteArray learned = QByteArray("settings the user has changed");
    ASSERT_TRUE(writeAll(folder + QStringLiteral("Nastr.ini"), learned));

    FakeParts newer;
    newer.program = "#!/bin/sh\necho program-2, a newer build\n";
    newer.uninstaller = "#!/bin/sh\necho uninstaller-2\n";
    // The layout has to be taken again with the new installer: these parts have other lengths, and
    // the old layout describes the file that was just overwritten.
    layout = writeFakeInstaller(installer, newer);
    const InstallReport report = install(chosen());
    ASSERT_TRUE(report.ok()) << report.failures.join(u'\n').toStdString();

    EXPECT_EQ(readAll(folder + QStringLiteral("Dorvant 1.2")), newer.program);
    EXPECT_EQ(readAll(folder + QStringLiteral("Uninstall_Dorvant 1.2")), newer.uninstaller);
    EXPECT_EQ(readAll(folder + QStringLiteral("Nastr.ini")), learned);
    // Progress still reaches the end although the settings file was left as it was.
    EXPECT_EQ(progress.last(), 100);
}

TEST_F(InstallTest, TheBoxesDecideWhichLinksAndFoldersAreMade)
{
    struct Case
    {
        bool menu;
        bool desktop;
    };
    // Both boxes set is the default covered by the fresh install, so only the other three
    // combinations are run here.
    for (const Case c : {Case{false, true}, Case{true, false}, Case{false, false}}) {
        SCOPED_TRACE(testing::Message() << "menu " << c.menu << " desktop " << c.desktop);
        // Removes the links and the acts folder of the previous case, which would otherwise be
        // counted as made by this one. The programs folder stays, so the later cases install over
        // an existing copy.
        QDir(path("applications")).removeRecursively();
        QDir(path("Рабочий стол")).removeRecursively();
        QDir(path("Documents")).removeRecursively();
        WizardState state = chosen();
        state.StartMenuShortcuts = c.menu;
        state.DesktopIcon = c.desktop;
        ASSERT_TRUE(install(state).ok());
        EXPECT_EQ(QFileInfo::exists(path("applications/Тивранда 1.2")), c.menu);
        // Two menu entries are the program and its uninstaller. The two on the desktop are the
        // program and the acts link.
        EXPECT_EQ(filesUnder(path("applications")).size(), c.menu ? 2 : 0);
        EXPECT_EQ(filesUnder(path("Рабочий стол")).size(), c.desktop ? 2 : 0);
        // Without the desktop box the acts folder is left to the editor.
        EXPECT_EQ(QFileInfo::exists(path("Documents/Тивранда")), c.desktop);
        EXPECT_TRUE(QFileInfo::exists(path("programs/Тивранда 1.2/Dorvant 1.2")));
    }
}

// A slash in the typed name becomes an underscore wherever the name is used for a link file or
// menu folder: "Акты/ПЧ-7" gives the folder "Акты_ПЧ-7" and the link "Акты_ПЧ-7.desktop". The
// uninstall entry keeps the name as typed, and the install folder does not follow it.
TEST_F(InstallTest, TheTypedNameNamesTheFolderTheLinksAndTheEntry)
{
    WizardState state = chosen();
    state.StartMenuFolderName = QStringLiteral("Акты/ПЧ-7");
    ASSERT_TRUE(install(state).ok());
    // A slash cannot lead out of the programs folder.
    EXPECT_EQ(filesUnder(path("applications")),
              (QStringList{QStringLiteral("Акты_ПЧ-7/Uninstall_Dorvant 1.2.desktop"),
                           QStringLiteral("Акты_ПЧ-7/Акты_ПЧ-7.desktop")}));
    EXPECT_EQ(desktopEntry(path("Рабочий стол/Акты_ПЧ-7.desktop")).value(QStringLiteral("Name")),
              QStringLiteral("Акты_ПЧ-7"));
    EXPECT_EQ(uninstallValue("Nazva_Papki"), QStringLiteral("Акты/ПЧ-7"));
}

TEST_F(InstallTest, ATruncatedInstallerInstallsNothing)
{
    // Cuts from a single byte up to several hundred, so that a barely shortened installer is
    // refused just like a badly shortened one.
    for (const qsizetype cut : {qsizetype(1), qsizetype(128), qsizetype(700)}) {
        SCOPED_TRACE(cut);
        QByteArray whole = readAll(installer);
        ASSERT_TRUE(writeAll(path("short-setup"), whole.left(whole.size() - cut)));
        const InstallReport report =
            InstallFiles(chosen(), registry, {path("short-setup"), layout, {}});
        // Exactly one failure: the run stops at the damaged installer, and the later steps do not
        // add messages of their own.
        ASSERT_EQ(report.failures.size(), 1);
        EXPECT_TRUE(report.failures.first().contains(QStringLiteral("повреждён")))
            << report.failures.first().toStdString();
        EXPECT_TRUE(report.failures.first().contains(path("short-setup")));
        // Not even the parent folder may appear, so the damage has to be noticed before anything
        // is created.
        EXPECT_FALSE(QFileInfo::exists(path("programs")));
        EXPECT_EQ(uninstallValue("UninstallString"), QStringLiteral("<missing>"));
        EXPECT_FALSE(QFileInfo::exists(path("applications")));
    }
}

// A default layout stands for an installer that carries no payload. It is reported as damaged,
// like a truncated one, and again no folder is made.
TEST_F(InstallTest, AnInstallerWithoutPayloadInstallsNothing)
{
    ASSERT_TRUE(writeAll(path("bare"), fakeBareInstaller()));
    const InstallReport report =
        InstallFiles(chosen(), registry, {path("bare"), PayloadLayout{}, {}});
    ASSERT_FALSE(report.ok());
    EXPECT_TRUE(report.failures.first().contains(QStringLiteral("повреждён")));
    EXPECT_FALSE(QFileInfo::exists(path("programs")));
}

TEST_F(InstallTest, AStepThatCannotWriteIsReportedWithItsPath)
{
    struct Case
    {
        const char* what;
        // Puts the obstacle in place. It receives the fixture as an argument, so the lambdas in
        // the table need no capture.
        std::function<void(InstallTest&)> spoil;
        QString namedPath;
    };
    const QString folder = path("programs/Тивранда 1.2");
    // Each case blocks another step: making the install folder, putting the program under its
    // final name, and making the menu folder. The message must name the path that was blocked, not
    // merely say that something failed.
    const Case cases[] = {
        {"the install folder is a file",
         [](InstallTest& t) {
             QDir().mkpath(t.path("programs"));
             writeAll(t.path("programs/Тивранда 1.2"), "a file in the way");
         },
         folder},
        {"the program's name is taken by a folder",
         [](InstallTest& t) { QDir().mkpath(t.path("programs/Тивранда 1.2/Dorvant 1.2")); },
         folder + QStringLiteral("/Dorvant 1.2")},
        {"the Start-menu folder cannot be made",
         [](InstallTest& t) { writeAll(t.path("applications"), "a file in the way"); },
         path("applications/Тивранда 1.2")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QDir(path("programs")).removeRecursively();
        // After an earlier case this path may be a folder with links or a plain file. Removing a
        // file does not touch a folder and the other way round, so both calls are needed.
        QFile::remove(path("applications"));
        QDir(path("applications")).removeRecursively();
        c.spoil(*this);
        const InstallReport report = install(chosen());
        ASSERT_FALSE(report.ok());
        // The messages are joined because a blocked step may be followed by further failures; it
        // is enough that one of them names the path.
        EXPECT_TRUE(report.failures.join(u'\n').contains(c.namedPath))
            << report.failures.join(u'\n').toStdString();
    }
}

// An empty ProgramFilesDir counts as unreadable. The question is asked once, and from then on the
// state marks the registry as unusable whatever the answer. Yes replaces the chosen folder with
// the one on the fallback drive and goes on; no ends the installer.
TEST_F(InstallTest, AnUnreadableProgramFilesEntryAsksForTheFallbackFolder)
{
    registry.writeText(RegistryHive::LocalMachine, CurrentVersionKey(),
                       QStringLiteral("ProgramFilesDir"), QString());
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes);
        // A new state for each answer, since the call below changes both the folder and
        // RegistryUsable.
        WizardState state = chosen();
        int asked = 0;
        const SettleResult result = SettleInstallFolder(state, registry, [&] {
            ++asked;
            return yes;
        });
        EXPECT_EQ(asked, 1);
        EXPECT_FALSE(state.RegistryUsable);
        EXPECT_EQ(result, yes ? SettleResult::Go : SettleResult::EndInstaller);
        if (yes) {
            EXPECT_EQ(state.InstallFolder, FallbackDrive() + QStringLiteral("/Тивранда 1.2/"));
        }
        // Nothing more is read from the registry.
        EXPECT_EQ(ReadRegistryText(registry, state, RegistryHive::CurrentUser, ShellFoldersKey,
                                   QStringLiteral("Programs")),
                  QString());
    }
}

// An unusable registry does not make the installation fail: the program is still written and the
// report is ok, only the uninstall values are left out.
TEST_F(InstallTest, WithoutTheRegistryNoUninstallEntryIsWritten)
{
    WizardState state = chosen();
    state.RegistryUsable = false;
    ASSERT_TRUE(install(state).ok());
    EXPECT_TRUE(QFileInfo::exists(path("programs/Тивранда 1.2/Dorvant 1.2")));
    EXPECT_EQ(uninstallValue("UninstallString"), QStringLiteral("<missing>"));
}

// The folder lies outside the registry's program folder and is still kept, so a readable entry
// does not override the user's choice. Only the closing slash is added: "elsewhere/Тивранда 1.2"
// becomes "elsewhere/Тивранда 1.2/".
TEST_F(InstallTest, AReadableEntrySettlesTheChosenFolderWithoutAQuestion)
{
    WizardState state;
    state.InstallFolder = path("elsewhere/Тивранда 1.2");
    bool asked = false;
    // The callback records that it was called and would answer yes, so an unwanted question shows
    // up in the next check.
    EXPECT_EQ(SettleInstallFolder(state, registry, [&] { return asked = true; }), SettleResult::Go);
    EXPECT_FALSE(asked);
    EXPECT_TRUE(state.RegistryUsable);
    EXPECT_EQ(state.InstallFolder, path("elsewhere/Тивранда 1.2/"));
}

// While the registry is usable, an absent value and an empty one both read as the text "net", so
// callers cannot tell them apart; other text comes back unchanged.
TEST_F(InstallTest, RegistryTextsReadAsNetWhenMissingOrEmpty)
{
    const WizardState state;
    registry.writeText(RegistryHive::CurrentUser, QStringLiteral("K"), QStringLiteral("Empty"),
                       QString());
    registry.writeText(RegistryHive::CurrentUser, QStringLiteral("K"), QStringLiteral("Full"),
                       QStringLiteral("значение"));
    EXPECT_EQ(ReadRegistryText(registry, state, RegistryHive::CurrentUser, QStringLiteral("K"),
                               QStringLiteral("Empty")),
              QStringLiteral("net"));
    EXPECT_EQ(ReadRegistryText(registry, state, RegistryHive::CurrentUser, QStringLiteral("K"),
                               QStringLiteral("Missing")),
              QStringLiteral("net"));
    EXPECT_EQ(ReadRegistryText(registry, state, RegistryHive::CurrentUser, QStringLiteral("K"),
                               QStringLiteral("Full")),
              QStringLiteral("значение"));
    // The default parent is the ProgramFilesDir value that SetUp stored.
    EXPECT_EQ(DefaultInstallParent(registry, state), path("programs"));
}

} // namespace
