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

using namespace dorvant;

namespace {

class RecordingQuestion : public UninstallQuestion
{
public:
    explicit RecordingQuestion(bool answer) : m_answer(answer) {}
    bool ask(const QString& caption, const QString& text) override
    {
        asked << caption + QLatin1Char('|') + text;
        return m_answer;
    }
    QStringList asked;

private:
    bool m_answer;
};

class UninstallTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(root.isValid());
        for (const char* folder : {"home/.config", "home/tmp", "elsewhere"}) {
            ASSERT_TRUE(QDir().mkpath(path(folder)));
        }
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
        ASSERT_TRUE(writeAll(path("running uninstaller"), "the uninstaller's own bytes"));

        context.registry = &registry;
        context.runOnce = &runOnce;
        context.ownFile = path("running uninstaller");
        context.startedName = QStringLiteral("Uninstall_Dorvant 1.2");
        context.tempFolder = path("home/tmp");
        context.homeFolder = path("home");
    }

    QString path(const char* relative) const { return root.filePath(QString::fromUtf8(relative)); }
    QString installFolder() const { return path("home/.local/share/Тивранда 1.2/"); }
    QString copyPath() const { return path("home/tmp/Uninstall_Dorvant 1.2"); }

    void install(bool registryUsable = true)
    {
        WizardState state;
        state.InstallFolder = installFolder();
        state.RegistryUsable = registryUsable;
        const InstallReport report = InstallFiles(state, registry, {path("setup"), layout});
        ASSERT_TRUE(report.ok()) << report.failures.join(QLatin1Char('\n')).toStdString();
    }

    UninstallReport run(UninstallStage stage, const QString& workingFolder, bool answer = true)
    {
        context.workingFolder = workingFolder;
        RecordingQuestion question(answer);
        UninstallReport report = RunUninstaller(stage, context, question);
        asked = question.asked;
        return report;
    }

    std::optional<QString> uninstallString() const
    {
        return registry.readText(RegistryHive::CurrentUser, UninstallKey(),
                                 QStringLiteral("UninstallString"));
    }

    QTemporaryDir root;
    Registry registry{root.filePath(QStringLiteral("home/.config/Dorvant"))};
    RunOnce runOnce{root.filePath(QStringLiteral("home/.config/autostart"))};
    PayloadLayout layout;
    UninstallContext context;
    QStringList asked;
};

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
    EXPECT_EQ(differences(before, snapshot(root.path())), QStringList());
}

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
    EXPECT_EQ(readAll(copyPath()), QByteArray("the uninstaller's own bytes"));
    EXPECT_EQ(runOnce.program(RunOnceValueName()), copyPath());

    context.ownFile = copyPath();
    const UninstallReport second = run(UninstallStage::Two, path("elsewhere"));
    EXPECT_TRUE(second.ok()) << second.refused.join(QLatin1Char('\n')).toStdString();
    EXPECT_FALSE(QFileInfo::exists(installFolder()));
    EXPECT_FALSE(uninstallString().has_value());
    EXPECT_FALSE(runOnce.program(RunOnceValueName()).has_value());
    EXPECT_EQ(readAll(path("home/Documents/Тивранда/акт.akt")), QByteArray("an act"));
    EXPECT_TRUE(QFileInfo::exists(path("home/Desktop/Тивранда.desktop")));
    EXPECT_TRUE(QFileInfo::exists(copyPath()));
}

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
    EXPECT_EQ(report.refused.size(), 2) << report.refused.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(readAll(menu + QStringLiteral("Тивранда 1.2.desktop")), foreign);
    EXPECT_EQ(readAll(path("home/Desktop/Тивранда 1.2.desktop")), foreign);
    EXPECT_FALSE(QFileInfo::exists(menu + QStringLiteral("Uninstall_Dorvant 1.2.desktop")));
    EXPECT_FALSE(QFileInfo::exists(installFolder() + QStringLiteral("Dorvant 1.2")));
}

TEST_F(UninstallTest, AHandEditedUninstallStringDeletesNothing)
{
    install();
    ASSERT_TRUE(writeAll(path("home/Documents/Тивранда/акт.akt"), "an act"));
    // A folder of another name that looks like an installation in every other way.
    ASSERT_TRUE(QDir().mkpath(path("home/Работа")));
    ASSERT_TRUE(writeAll(path("home/Работа/Uninstall_Dorvant 1.2"), "x"));
    ASSERT_TRUE(writeAll(path("home/Работа/Nastr.ini"), "x"));
    ASSERT_TRUE(writeAll(path("home/Nastr.ini"), "x"));
    // A link named like the product to the real installation.
    ASSERT_TRUE(QFile::link(installFolder(), path("elsewhere/Тивранда 1.2")));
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
    auto makeInstall = [&](const QString& folder, const char* file) {
        EXPECT_TRUE(QDir().mkpath(folder));
        if (file) {
            EXPECT_TRUE(writeAll(folder + QLatin1Char('/') + QString::fromUtf8(file), "x"));
        }
        return folder;
    };
    const QString home = path("home");
    const QString acts = path("home/Documents/Тивранда");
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
    ASSERT_TRUE(writeAll(path("elsewhere/Dorvant 1.2"), "someone's file"));
    const UninstallReport report = run(UninstallStage::One, path("elsewhere"));
    EXPECT_FALSE(report.ok());
    EXPECT_EQ(readAll(path("elsewhere/Dorvant 1.2")), QByteArray("someone's file"));
}

} // namespace
