// Drop-down lists, the entry list and the skin chooser as the mouse and the keyboard use
// them.
#include "common/platform/Clock.h"
#include "common/text/Cp1251.h"
#include "editor/shell/RecordingDialogs.h"
#include "editor/shell/TAForm1.h"
#include "editor/storage/InitialSettings.h"
#include "editor/storage/SettingsFile.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestWindow.h"
#include "tests/support/UserActions.h"

#include <QAbstractItemView>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace dorvant;
using Kind = RecordingDialogs::Kind;

namespace {

class WindowInput : public ::testing::Test, protected EditorSession
{
protected:
    // The editor as started with `settings` in its Nastr.ini.
    void start(const SettingsData& settings)
    {
        QDir().mkpath(folders.settings);
        QString error;
        ASSERT_TRUE(
            SaveSettingsFile(folders.settings + QStringLiteral("/Nastr.ini"), settings, error));
        EditorSession::start();
    }

    void typeHeader()
    {
        user->type("ComboBoxNO", QStringLiteral("3"));
        user->type("ComboBox2", u("Луга"));
        user->type("Edit6", u("Петров"));
    }

    // Opens the drop-down list of a box with the mouse, as its arrow is clicked.
    QAbstractItemView* openList(const char* boxName)
    {
        auto* box = user->control<QComboBox>(boxName);
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier,
                          QPoint(box->width() - 6, box->height() / 2));
        QAbstractItemView* list = box->view();
        EXPECT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); })) << boxName;
        return list;
    }

    QTableView* entryList() { return user->control<QTableView>("ListView1"); }
    QPoint belowTheRows()
    {
        QTableView* view = entryList();
        const int last = view->model()->rowCount() - 1;
        const QRect row = view->visualRect(view->model()->index(last, 2));
        return QPoint(row.center().x(), row.bottom() + 3 * row.height());
    }
    int selectedRow()
    {
        const QModelIndexList rows = entryList()->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }
};

SettingsData learned()
{
    SettingsData data;
    PersonRecord person;
    person.Name = cp("Сидоров С.С.");
    person.Post = cp("ПЧЗ");
    data.People.push_back(person);
    ExtraDefectRecord defect;
    defect.Text = cp("Заменить знак.");
    defect.Days = 7;
    data.ExtraDefects.push_back(defect);
    return data;
}

} // namespace

// Enter in an open list chooses there; it does not also press "Следующее место".
TEST_F(WindowInput, EnterInAnOpenListOnlyChooses)
{
    start(SettingsData{});
    typeHeader();
    user->type("Edit1", u("Стр.12"));
    user->tick("CheckBox131");
    QAbstractItemView* list = openList("ComboBox17");
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(user->control<QComboBox>("ComboBox17")->currentText(), u("ПЧУ"));
    EXPECT_TRUE(form->entries().empty());
    EXPECT_TRUE(user->control<QCheckBox>("CheckBox131")->isChecked());

    // With the list closed (the window system gives the window back its activation), Enter
    // is "Следующее место" again.
    user->activate();
    user->key(Qt::Key_Return);
    EXPECT_EQ(form->entries().size(), 1u);
}

// Closing a list without a choice is a close-up too: the learned post and term come in.
TEST_F(WindowInput, ALearnedListClosedWithoutAChoiceStillFillsIn)
{
    start(learned());
    const struct
    {
        const char* box;
        const char* typed;
        const char* field;
        const char* filled;
    } cases[] = {
        {"ComboBox7", "сидоров С.С.", "Edit7", "ПЧЗ"},
        {"ComboBox8", "Сидоров С.С.", "Edit8", "ПЧЗ"},
        {"ComboBox_Dop", "заменить знак.", "ComboBox_DD", "1 неделя"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.box);
        user->type(c.box, u(c.typed));
        QAbstractItemView* list = openList(c.box);
        QTest::keyClick(list, Qt::Key_Escape);
        QCoreApplication::processEvents();
        QWidget* field = user->control(c.field);
        const QString shown = qobject_cast<QComboBox*>(field)
                                  ? qobject_cast<QComboBox*>(field)->currentText()
                                  : qobject_cast<QLineEdit*>(field)->text();
        EXPECT_EQ(shown, u(c.filled));
    }
}

// A click below the last row selects the last row; a double click there makes it due.
TEST_F(WindowInput, ClicksBelowTheRowsActOnTheLastRow)
{
    start(SettingsData{});
    typeHeader();
    user->compose(u("Стр.12"), {"CheckBox131", "CheckBox270"});
    ASSERT_EQ(form->entries().size(), 2u);
    user->key(Qt::Key_L, Qt::ControlModifier);
    QWidget* viewport = entryList()->viewport();

    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier, belowTheRows());
    EXPECT_EQ(selectedRow(), 1);

    QTest::mouseClick(viewport, Qt::LeftButton, Qt::NoModifier,
                      entryList()->visualRect(entryList()->model()->index(0, 2)).center());
    EXPECT_EQ(selectedRow(), 0);

    const DayNumber today = dayNumber(QDate(2008, 3, 12));
    const DayNumber firstDeadline = form->entries().front().Deadline;
    ASSERT_NE(form->entries().back().Deadline, today);
    UserActions::doubleClick(viewport, belowTheRows());
    EXPECT_EQ(form->entries().back().Deadline, today);
    EXPECT_EQ(form->entries().front().Deadline, firstDeadline);
    EXPECT_EQ(selectedRow(), 1);
}

// With the initial settings file (no skin named) the chooser stands on the skin in use.
TEST_F(WindowInput, SkinChooserStandsOnTheSkinInUse)
{
    start(InitialSettingsData());
    ASSERT_EQ(form->state().SkinIndex, InitialSettingsSkinIndex);
    user->chooseMenu("Fail", "Vib_Skin");
    ASSERT_EQ(dialogs.count(Kind::SkinChooser), 1);
    EXPECT_EQ(dialogs.shown.back().current, 26);
}

// A chosen skin is in the settings file at once (the next start reads it from there);
// nothing else of the file changes.
TEST_F(WindowInput, AChosenSkinIsWrittenAtOnce)
{
    SettingsData settings = InitialSettingsData();
    settings.ChairmanName = cp("Иванов И.И.");
    start(settings);
    const QString path = folders.settings + QStringLiteral("/Nastr.ini");
    user->type("Edit4", u("Петров П.П.")); // not saved: the skin takes nothing else along

    dialogs.skinChoices = {6};
    user->chooseMenu("Fail", "Vib_Skin");
    ASSERT_EQ(dialogs.count(Kind::SkinChooser), 1);
    SettingsData written;
    ASSERT_EQ(LoadSettingsFile(path, written, SettingsReading::AsStored).result,
              SettingsLoadResult::Loaded);
    EXPECT_EQ(written.SkinIndex, 6);
    settings.SkinIndex = 6;
    EXPECT_EQ(WriteSettingsBytes(written), WriteSettingsBytes(settings));

    // Cancelled: the file stays as it is.
    const QByteArray before = readAll(path);
    user->chooseMenu("Fail", "Vib_Skin");
    EXPECT_EQ(readAll(path), before);
}
