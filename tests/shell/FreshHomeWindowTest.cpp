// The editor on an account that has never used it: nothing appears in the user's documents
// folder until the first act is saved.
#include "editor/shell/DashboardWindow.h"
#include "tests/support/TestFiles.h"
#include "tests/support/UserActions.h"

#include <QDirIterator>

#include <gtest/gtest.h>

using namespace dorvant;

namespace {

// HOME and the XDG folders pointed into a fresh folder for one test, as on a new account (no
// documents folder, no registry values), and given back after it.
class FreshHome : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        for (const char* name : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME"}) {
            saved.emplace_back(name, qgetenv(name), qEnvironmentVariableIsSet(name));
        }
        qputenv("HOME", QFile::encodeName(home.path()));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.path() + u("/.config")));
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path() + u("/.local/share")));
        qputenv("XDG_STATE_HOME", QFile::encodeName(home.path() + u("/.local/state")));
        QDir().mkpath(program.path());
    }

    void TearDown() override
    {
        user.reset();
        form.reset();
        for (const auto& [name, value, set] : saved) {
            if (set) {
                qputenv(name, value);
            } else {
                qunsetenv(name);
            }
        }
    }

    // The editor as it starts for the user: the registry under the XDG configuration folder.
    void start()
    {
        ShellContext context;
        context.dialogs = &dialogs;
        context.clock = &clock;
        context.settingsFolder = program.path();
        form = std::make_unique<TAForm1>(context);
        form->show();
        user = std::make_unique<UserActions>(*form);
        user->activate();
    }

    // Everything under the home folder but the program's own configuration and data, "|"
    // between.
    std::string made() const
    {
        QStringList paths;
        QDirIterator it(home.path(), QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = QDir(home.path()).relativeFilePath(it.next());
            if (!path.startsWith(u(".config")) && !path.startsWith(u(".local")) &&
                !path.startsWith(u(".cache"))) {
                paths << path;
            }
        }
        paths.sort();
        return paths.join(u("|")).toStdString();
    }

    QTemporaryDir home;
    QTemporaryDir program;
    std::vector<std::tuple<const char*, QByteArray, bool>> saved;
    RecordingDialogs dialogs;
    FixedClock clock{QDateTime(QDate(2008, 3, 12), QTime(9, 0))};
    std::unique_ptr<TAForm1> form;
    std::unique_ptr<UserActions> user;
};

} // namespace

TEST_F(FreshHome, NothingIsMadeInTheDocumentsFolderBeforeTheFirstSave)
{
    start();
    // A look at everything the window offers without writing: the dispatcher's list, the
    // dashboard, back to composing.
    user->click("Dispr");
    user->chooseMenu("rabot", "Svodka");
    DashboardWindow* dashboard = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        dashboard = form->findChild<DashboardWindow*>();
        return dashboard && dashboard->loaded();
    }));
    dashboard->close(); // its title bar's close button
    user->activate();
    user->click("Dispr");
    form->close();
    EXPECT_EQ(made(), "");

    // The first act saved, or its document written first: the folder is made, with every
    // level that was missing.
    const struct
    {
        const char* what;
        bool document;
        const char* made;
    } rows[] = {
        {"Сохранить", false, "Documents|Documents/Тивранда|Documents/Тивранда/ПД-3 12.03.2008.cod"},
        {"В Word", true,
         "Documents|Documents/Тивранда|Documents/Тивранда/ПД-3 12.03.2008.cod|"
         "Documents/Тивранда/ПД-3 12.03.2008.doc"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_TRUE(QDir(home.filePath(u("Documents"))).removeRecursively());
        start();
        user->type("DateEdit1", QStringLiteral("12032008"));
        user->type("ComboBoxNO", QStringLiteral("3"));
        user->type("ComboBox2", u("Луга"));
        user->type("Edit6", u("Петров"));
        user->compose(u("Стр.12"), {"CheckBox131"});
        dialogs.clear();
        if (row.document) {
            user->type("Edit4", u("Иванов И.И."));
            user->type("Edit5", u("ПЧ"));
            user->type("ComboBox7", u("Сидоров С.С."));
            user->type("Edit7", u("ПЧЗ"));
            user->click("V_Word");
        } else {
            user->key(Qt::Key_F4);
        }
        EXPECT_EQ(dialogs.count(RecordingDialogs::Kind::Message), 0)
            << dialogs.texts(RecordingDialogs::Kind::Message).join(u("|")).toStdString();
        EXPECT_EQ(made(), row.made);
    }
}
