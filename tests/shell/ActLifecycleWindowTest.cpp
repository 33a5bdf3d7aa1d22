// What happens to acts as a user composes, saves, opens, starts anew and closes, driven
// through keys, clicks and menus only.
#include "common/platform/Clock.h"
#include "common/text/Cp1251.h"
#include "editor/shell/RecordingDialogs.h"
#include "editor/shell/TAForm1.h"
#include "editor/storage/ActFile.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestWindow.h"
#include "tests/support/UserActions.h"

#include <QContextMenuEvent>
#include <QDir>
#include <QHeaderView>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace dorvant;
using Kind = RecordingDialogs::Kind;

namespace {

const char* const kAct = "ПД-3 12.03.2008.cod";
const char* const kSecondAct = "ПД-3 12.03.2008 (2).cod";
const char* const kOtherAct = "ПД-7 01.03.2008.cod";

// One run of the editor in a fresh folder, with the header of section 3 typed in.
struct Session : EditorSession
{
    Session()
    {
        start();
        typeHeader();
    }

    void typeHeader()
    {
        user->type("DateEdit1", QStringLiteral("12032008"));
        user->type("ComboBoxNO", QStringLiteral("3"));
        user->type("ComboBox2", u("Луга"));
        user->type("Edit6", u("Петров"));
    }

    // An act of another section already in the acts folder.
    void storeOtherAct()
    {
        ActHeader header;
        header.InspectionDate = "01.03.2008";
        header.SectionNo = "7";
        header.Station = cp("Мга");
        DefectEntry entry;
        entry.Place = cp("Стр.1");
        entry.PhraseCode = 5;
        entry.Deadline = 39520;
        entry.Station = header.Station;
        entry.SectionNo = QByteArray("7");
        QString error;
        QDir().mkpath(folders.acts);
        EXPECT_TRUE(SaveActFile(folders.acts + QLatin1Char('/') + u(kOtherAct), header,
                                EntryList{entry}, error));
    }

    void composeOne() { user->compose(u("Стр.12"), {"CheckBox131"}); }
    void composeTwo() { user->compose(u("Стр.14"), {"CheckBox131", "CheckBox270"}); }
    void newAct() { user->key(Qt::Key_F2); }
    void save() { user->key(Qt::Key_F4); }
    void open(const char* name)
    {
        dialogs.files.push_back(folders.acts + QLatin1Char('/') + u(name));
        user->key(Qt::Key_F3);
    }
    void review() { user->key(Qt::Key_L, Qt::ControlModifier); }
    QTableView* list() { return user->control<QTableView>("ListView1"); }
    QPoint rowCentre(int row)
    {
        return list()->visualRect(list()->model()->index(row, 2)).center();
    }
    void sortByStation()
    {
        review();
        QHeaderView* header = list()->horizontalHeader();
        QTest::mouseClick(header->viewport(), Qt::LeftButton, Qt::NoModifier,
                          QPoint(header->sectionViewportPosition(1) + 10, header->height() / 2));
        review();
    }
    void makeFirstDue()
    {
        review();
        UserActions::doubleClick(list()->viewport(), rowCentre(0));
        review();
    }
    void deleteFirst()
    {
        review();
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(0));
        auto* menu = user->control<QMenu>("PopupMenu_L1");
        // The right button's press: the platform turns it into this event.
        QTest::mousePress(list()->viewport(), Qt::RightButton, Qt::NoModifier, rowCentre(0));
        QContextMenuEvent request(QContextMenuEvent::Mouse, rowCentre(0),
                                  list()->viewport()->mapToGlobal(rowCentre(0)));
        QApplication::sendEvent(list()->viewport(), &request);
        QTest::mouseRelease(list()->viewport(), Qt::RightButton, Qt::NoModifier, rowCentre(0));
        ASSERT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }));
        QAction* remove = menu->actions().value(0);
        QTest::mouseClick(menu, Qt::LeftButton, Qt::NoModifier,
                          menu->actionGeometry(remove).center());
        review();
    }

    QStringList actFiles() const
    {
        return QDir(folders.acts).entryList({QStringLiteral("*.cod")}, QDir::Files, QDir::Name);
    }
    int questions() const { return dialogs.count(Kind::Question); }
};

QStringList names(std::initializer_list<const char*> list)
{
    QStringList result;
    for (const char* name : list) {
        result << u(name);
    }
    result.sort();
    return result;
}

} // namespace

// Whatever the user did before, the editor asks exactly when entries that no act file holds
// would be lost, and a Yes keeps every act.
TEST(ActLifecycle, AsksBeforeLosingEntriesAndOnlyThen)
{
    using Steps = std::function<void(Session&)>;
    const Steps exitButton = [](Session& s) { s.user->click("Exitt"); };
    const Steps closeWindow = [](Session& s) { s.form->close(); };
    const Steps switchMode = [](Session& s) { s.user->click("Dispr"); };
    const Steps openOther = [](Session& s) { s.open(kOtherAct); };
    const struct
    {
        const char* name;
        Steps before;
        Steps end;
        bool asks;
        QStringList filesAfterYes;
    } cases[] = {
        {"composed, Выход", [](Session& s) { s.composeOne(); }, exitButton, true, names({kAct})},
        {"composed and saved, Выход",
         [](Session& s) {
             s.composeOne();
             s.save();
         },
         exitButton, false, names({kAct})},
        {"saved, composed again, Выход",
         [](Session& s) {
             s.composeOne();
             s.save();
             s.composeOne();
         },
         exitButton, true, names({kAct})},
        {"Новый, composed again, Выход",
         [](Session& s) {
             s.composeOne();
             s.newAct();
             s.composeOne();
         },
         exitButton, true, names({kAct, kSecondAct})},
        {"Новый with nothing composed, Выход",
         [](Session& s) { s.newAct(); },
         exitButton,
         false,
         {}},
        {"opened, Выход",
         [](Session& s) {
             s.storeOtherAct();
             s.open(kOtherAct);
         },
         exitButton, false, names({kOtherAct})},
        {"opened, Новый, composed, window closed",
         [](Session& s) {
             s.storeOtherAct();
             s.open(kOtherAct);
             s.newAct();
             s.typeHeader();
             s.composeOne();
         },
         closeWindow, true, names({kOtherAct, kAct})},
        {"composed, Диспетчер", [](Session& s) { s.composeOne(); }, switchMode, true,
         names({kAct})},
        {"composed, Открыть",
         [](Session& s) {
             s.storeOtherAct();
             s.composeOne();
         },
         openOther, true, names({kAct, kOtherAct})},
        {"Новый, composed, saved, re-sorted, Выход",
         [](Session& s) {
             s.composeOne();
             s.newAct();
             s.composeTwo();
             s.save();
             s.sortByStation();
         },
         exitButton, true, names({kAct, kSecondAct})},
        {"saved, made due, Выход",
         [](Session& s) {
             s.composeOne();
             s.save();
             s.makeFirstDue();
         },
         exitButton, true, names({kAct})},
        {"saved, one deleted, Выход",
         [](Session& s) {
             s.composeTwo();
             s.save();
             s.deleteFirst();
         },
         exitButton, true, names({kAct})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Session s;
        c.before(s);
        ASSERT_EQ(s.questions(), 0);
        s.dialogs.answers = {Answer::Yes};
        c.end(s);
        EXPECT_EQ(s.questions(), c.asks ? 1 : 0);
        EXPECT_EQ(s.dialogs.count(Kind::Error) + s.dialogs.count(Kind::Message), 0)
            << s.dialogs.texts(Kind::Error).join(u(" | ")).toStdString()
            << s.dialogs.texts(Kind::Message).join(u(" | ")).toStdString();
        QStringList files = s.actFiles();
        files.sort();
        EXPECT_EQ(files, c.filesAfterYes);
    }
}

// The second act of a section and day gets its own file, says so, and stays bound to it.
TEST(ActLifecycle, ASecondActOfTheSameDayKeepsTheFirst)
{
    Session s;
    s.composeOne();
    s.save();
    const QByteArray first = readAll(s.folders.acts + QLatin1Char('/') + u(kAct));
    s.newAct();
    s.user->type("ComboBox2", u("Мга"));
    s.composeTwo();
    s.save();
    EXPECT_EQ(s.actFiles(), names({kAct, kSecondAct}));
    EXPECT_EQ(readAll(s.folders.acts + QLatin1Char('/') + u(kAct)), first);
    const QString said = s.user->control<QStatusBar>("StatusBar1")->currentMessage();
    EXPECT_TRUE(said.contains(u(kSecondAct))) << said.toStdString();

    // Later saves of the same act go over its own file, even with the header changed.
    s.composeOne();
    s.user->type("ComboBoxNO", QStringLiteral("4"));
    s.save();
    EXPECT_EQ(s.actFiles(), names({kAct, kSecondAct}));
    ActContent second;
    QString error;
    ASSERT_EQ(LoadActFile(s.folders.acts + QLatin1Char('/') + u(kSecondAct), second, error),
              ActLoadResult::Loaded);
    EXPECT_EQ(second.entries.size(), 3u);
    EXPECT_EQ(second.header.SectionNo, QByteArray("4"));
}

// "Новый" after "Открыть" gives a header the user can fill for the new act.
TEST(ActLifecycle, NewAfterOpenEnablesTheHeaderAgain)
{
    Session s;
    s.storeOtherAct();
    s.open(kOtherAct);
    for (const char* field : {"ComboBoxNO", "Edit6", "Edit4", "ComboBox7"}) {
        EXPECT_FALSE(s.user->control(field)->isEnabled()) << field;
    }
    s.newAct();
    for (const char* field : {"DateEdit1", "ComboBoxNO", "ComboBox2", "Edit6", "Edit4", "Edit5",
                              "ComboBox7", "Edit7", "ComboBox8", "Edit8"}) {
        EXPECT_TRUE(s.user->control(field)->isEnabled()) << field;
    }
    s.typeHeader();
    s.composeOne();
    s.save();
    EXPECT_EQ(s.actFiles(), names({kAct, kOtherAct}));
}

// "Сохранить" refuses a date no act can carry, as "Далее" does, and writes nothing.
TEST(ActLifecycle, SaveRefusesAnImpossibleOrIncompleteDate)
{
    const struct
    {
        const char* typed; // digits as the user types them into the masked date
        const char* message;
    } cases[] = {
        {"31022008", "31.02.2008"},
        {"", "Дата проверки указана не полностью."},
        {"0503", "Дата проверки указана не полностью."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        Session s;
        s.composeOne();
        s.user->type("DateEdit1", QString::fromLatin1(c.typed));
        s.dialogs.clear();
        s.save();
        ASSERT_EQ(s.dialogs.count(Kind::Message), 1);
        EXPECT_TRUE(s.dialogs.texts(Kind::Message).front().contains(u(c.message)))
            << s.dialogs.texts(Kind::Message).front().toStdString();
        EXPECT_EQ(s.dialogs.count(Kind::Error), 0);
        EXPECT_EQ(QApplication::focusWidget(), s.user->control("DateEdit1"));
        EXPECT_TRUE(s.actFiles().isEmpty());
        EXPECT_FALSE(QFile::exists(s.folders.settings + QStringLiteral("/Nastr.ini")));

        // Closing asks, and a Yes that cannot save keeps the window and the act.
        s.dialogs.answers = {Answer::Yes};
        EXPECT_FALSE(s.form->close());
        EXPECT_EQ(s.form->entries().size(), 1u);
    }
}

// On a fresh account the documents folder does not exist yet: the first save makes it.
TEST(ActLifecycle, FirstSaveOnAFreshAccountMakesTheFolders)
{
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    const QString documents = home.filePath(QStringLiteral("user/Documents"));
    Registry registry(home.filePath(QStringLiteral("registry")));
    registry.writeText(RegistryHive::CurrentUser, ShellFoldersKey, QStringLiteral("Personal"),
                       documents);
    QDir().mkpath(home.filePath(QStringLiteral("program")));
    RecordingDialogs dialogs;
    FixedClock clock{QDateTime(QDate(2008, 3, 12), QTime(9, 0))};
    ShellContext context;
    context.dialogs = &dialogs;
    context.clock = &clock;
    context.registry = registry;
    context.settingsFolder = home.filePath(QStringLiteral("program"));
    // The folder may have been made at start; the save must not depend on it still being
    // there.
    TAForm1 form(context);
    form.show();
    QDir(home.filePath(QStringLiteral("user"))).removeRecursively();
    UserActions user(form);
    user.activate();
    user.type("ComboBoxNO", QStringLiteral("3"));
    user.type("ComboBox2", u("Луга"));
    user.type("Edit6", u("Петров"));
    user.compose(u("Стр.12"), {"CheckBox131"});
    dialogs.clear();
    user.key(Qt::Key_F4);
    EXPECT_EQ(dialogs.count(Kind::Error), 0)
        << dialogs.texts(Kind::Error).join(u("|")).toStdString();
    EXPECT_TRUE(QFile::exists(documents + u("/Тивранда/") + u(kAct)));
}

// An act chosen elsewhere that the acts folder does not hold binds the window to a missing
// file; "Новый" starts an act of its own name all the same.
TEST(ActLifecycle, NewAfterAnUnreadableOpenIsANewAct)
{
    Session s;
    s.dialogs.files.push_back(QStringLiteral("/elsewhere/") + u("нет такого.cod"));
    s.user->key(Qt::Key_F3);
    s.newAct();
    s.typeHeader();
    s.composeOne();
    s.save();
    EXPECT_EQ(s.actFiles(), names({kAct}));
}
