// "  Календарь" and "Праздники.txt" through the main window, driven by mouse and keys.
#include "common/text/Cp1251.h"
#include "editor/catalogue/DayOffCalendar.h"
#include "editor/shell/CalendarDialog.h"
#include "tests/support/TestFiles.h"
#include "tests/support/UserActions.h"

#include <QCalendarWidget>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

using namespace dorvant;
using Kind = RecordingDialogs::Kind;

namespace {

class Calendar : public ::testing::Test, protected EditorSession
{
protected:
    void TearDown() override { DayOffCalendar::setCurrent({}); }

    QString calendarFile() const { return folders.settings + u("/Праздники.txt"); }

    CalendarDialog* openCalendar()
    {
        user->chooseMenu("Fail", "Kalendar");
        auto* dialog = form->findChild<CalendarDialog*>();
        EXPECT_TRUE(dialog && QTest::qWaitForWindowExposed(dialog));
        return dialog;
    }

    // Days moved in the calendar with the arrow keys, as a user picks a day.
    static void moveDays(CalendarDialog* dialog, int days)
    {
        auto* view = dialog->findChild<QCalendarWidget*>("Calendar1")->findChild<QTableView*>();
        ASSERT_NE(view, nullptr);
        view->setFocus();
        for (int i = 0; i < days; ++i) {
            QTest::keyClick(view, Qt::Key_Right);
        }
    }

    static void press(CalendarDialog* dialog, const char* button)
    {
        auto* b = dialog->findChild<QPushButton*>(QString::fromLatin1(button));
        ASSERT_TRUE(b && b->isEnabled()) << button;
        QTest::mouseClick(b, Qt::LeftButton);
    }

    DayNumber composedDeadline()
    {
        user->activate();
        user->type("ComboBoxNO", QStringLiteral("3"));
        user->type("ComboBox2", u("Луга"));
        user->type("Edit6", u("Петров"));
        user->compose(u("Стр.12"), {"CheckBox129"}); // due in 3 days
        EXPECT_FALSE(form->entries().empty())
            << dialogs.texts(Kind::Message).join(u("|")).toStdString();
        return form->entries().empty() ? 0 : form->entries().back().Deadline;
    }
};

} // namespace

// 12.03.2008 + 3 days is a Saturday: Monday 17th, unless the user made Monday a day off.
TEST_F(Calendar, ADayOffAddedInTheDialogMovesTheNextDeadline)
{
    start();
    CalendarDialog* dialog = openCalendar();
    ASSERT_NE(dialog, nullptr);
    moveDays(dialog, 5);
    press(dialog, "DayOffButton");
    press(dialog, "SaveButton");
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->findChild<CalendarDialog*>() == nullptr; }));
    EXPECT_TRUE(readAll(calendarFile()).endsWith("\n17.03.2008\n"));
    EXPECT_EQ(shortDateText(composedDeadline()), QStringLiteral("18.03.2008"));
}

TEST_F(Calendar, WithoutTheFileTheDeadlineIsAsAlways)
{
    start();
    EXPECT_EQ(shortDateText(composedDeadline()), QStringLiteral("17.03.2008"));
}

// A malformed line is told with its number at start; the file is not used, not touched, and
// the dialog does not open over it.
TEST_F(Calendar, AMalformedFileIsToldAndLeftAlone)
{
    const QByteArray text = "17.03.2008\n# ok\n32.03.2008\n";
    QDir().mkpath(folders.settings);
    ASSERT_TRUE(writeAll(calendarFile(), text));
    form = makeTestWindow(folders, dialogs, clock);
    user = std::make_unique<UserActions>(*form);
    ASSERT_EQ(dialogs.count(Kind::Message), 1);
    EXPECT_TRUE(dialogs.texts(Kind::Message)[0].contains(u("строка 3")))
        << dialogs.texts(Kind::Message)[0].toStdString();
    dialogs.clear();
    EXPECT_EQ(shortDateText(composedDeadline()), QStringLiteral("17.03.2008"));
    user->chooseMenu("Fail", "Kalendar");
    EXPECT_EQ(form->findChild<CalendarDialog*>(), nullptr);
    EXPECT_EQ(dialogs.count(Kind::Message), 1);
    EXPECT_EQ(readAll(calendarFile()), text);
}
