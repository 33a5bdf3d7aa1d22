/*
 * Drives the composing step through the real window: the tests type into controls found by object
 * name, click boxes, use the button or the menu action, and then read the entries, the recorded
 * dialogs and the controls. SetUp fills the header, so a test adds only the place and the defects.
 * The fixed clock supplies the inspection date, which the expected deadlines rely on.
 */
#include "CompositionTestUtil.h"

#include "common/platform/Clock.h"
#include "editor/catalogue/Deadlines.h"
#include "editor/shell/RecordingDialogs.h"
#include "editor/shell/TAForm1.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace dorvant;
using Kind = RecordingDialogs::Kind;

namespace {

const DayNumber I = day("04.03.2010");
// Shifts like the deadlines under test: due(30) lands on Saturday 3 April and becomes Monday 5
// April, and due(-5) lands on Saturday 27 February and becomes Monday 1 March.
DayNumber due(int days)
{
    return WorkdayDeadline(I, days);
}

class Dalee : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        form = makeTestWindow(TestWindowFolders(folder.path()), dialogs, clock);
        // Drops whatever was recorded while the window started, so that messages() shows only what
        // the test caused.
        dialogs.clear();
        // A header that passes the checks; the date is today's, set at start.
        combo("ComboBoxNO")->setEditText(QStringLiteral("3"));
        // The header texts are in lower case so that a test can see whether a press got as far as
        // normalising them.
        combo("ComboBox2")->setEditText(u("луговая - озёрная"));
        edit("Edit6")->setText(u("петров"));
        edit("Edit4")->setText(u("иванов"));
    }

    // Uses EXPECT because ASSERT works only in functions returning void. The missing name is thus
    // reported before the null pointer reaches the caller.
    template <typename T> T* control(const char* name)
    {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QLineEdit* edit(const char* name) { return control<QLineEdit>(name); }
    QComboBox* combo(const char* name) { return control<QComboBox>(name); }
    // A click toggles, so a second call clears the box, and Qt ignores clicks on a disabled
    // button. Boxes governed by an interlock must be ticked after the one that enables them.
    void tick(const char* name) { control<QAbstractButton>(name)->click(); }
    bool ticked(const char* name) { return control<QAbstractButton>(name)->isChecked(); }
    bool enabled(const char* name) { return control<QWidget>(name)->isEnabled(); }
    // "Следующее место", as the user presses it.
    void press() { control<QAbstractButton>("Dalee")->click(); }

    // Surrounding whitespace is trimmed, so the expected texts need not repeat any padding of the
    // messages.
    QStringList messages() const
    {
        QStringList texts;
        for (const QString& text : dialogs.texts(Kind::Message)) {
            texts << text.trimmed();
        }
        return texts;
    }

    // The window is built with the folder, the dialogs and the clock, so form is declared last:
    // members are destroyed in reverse order, and the window goes first.
    QTemporaryDir folder;
    RecordingDialogs dialogs;
    // Has to be the same day as I, or the expected deadlines no longer match the date set at
    // start.
    FixedClock clock{QDateTime(QDate(2010, 3, 4), QTime(10, 0))};
    std::unique_ptr<TAForm1> form;
};

} // namespace

TEST_F(Dalee, TurnoutTicksBecomeEntriesAndThePanelsReset)
{
    edit("Edit1")->setText(u("Стр.12"));
    control<QSpinBox>("SpinEdit1")->setValue(245);
    combo("ComboBox4")->setEditText(QStringLiteral("3"));
    combo("ComboBox41")->setEditText(QStringLiteral("4"));
    // Not one of the standard posts, so the entries get index 5 and carry the name itself.
    combo("ComboBox17")->setEditText(u("Сидоров"));
    tick("CheckBox270");
    tick("CheckBox131");
    tick("CheckBox134");
    // CheckBox133 becomes available only after CheckBox134 or CheckBox135 is ticked; without this
    // the next click would do nothing.
    ASSERT_TRUE(enabled("CheckBox133"));
    tick("CheckBox133");
    edit("Edit231")->setText(QStringLiteral("1530"));
    combo("ComboBox141")->setEditText(QStringLiteral("3"));
    combo("ComboBox_Dop")->setEditText(u("заменить знак"));
    combo("ComboBox_DD")->setEditText(u("2 месяца"));
    // A tick on the hidden track panel does not count for a turnout.
    tick("CheckBox71");

    press();

    EXPECT_TRUE(messages().isEmpty());
    // The order does not follow the clicks: CheckBox270 was ticked first, yet code 1, which
    // belongs to CheckBox131, heads the list. The additional defect closes it, and code 94 from
    // the track panel is absent.
    expectEntries(form->entries(),
                  {{1, due(21)},
                   {4, due(30)},
                   {80, due(1)},
                   {81, due(5)},
                   {82, due(5), QStringLiteral("1530.")},
                   {0, due(60), u("Заменить знак.")}},
                  "turnout press");
    for (const DefectEntry& entry : form->entries()) {
        EXPECT_EQ(fromCp1251(entry.Place), u("Стр.12 (245 км 3-4 пк)"));
        EXPECT_EQ(entry.ResponsibleIndex, 5);
        EXPECT_EQ(fromCp1251(entry.ResponsibleText), u("Сидоров"));
        EXPECT_EQ(fromCp1251(entry.Station), u("Луговая - Озёрная"));
        EXPECT_EQ(entry.SectionNo.text(), "3");
    }
    EXPECT_TRUE(form->state().Modified);
    // The additional defect was also learned for later use.
    EXPECT_EQ(form->extraDefectList().size(), 1u);

    // The header is normalised, the panels and the place row are ready for the next place.
    EXPECT_EQ(combo("ComboBox2")->currentText(), u("Луговая - Озёрная"));
    EXPECT_EQ(edit("Edit6")->text(), u("Петров"));
    EXPECT_EQ(edit("Edit4")->text(), u("Иванов"));
    EXPECT_EQ(edit("Edit1")->text(), u("Стр."));
    EXPECT_EQ(control<QSpinBox>("SpinEdit1")->value(), 245);
    EXPECT_TRUE(combo("ComboBox4")->currentText().isEmpty());
    EXPECT_TRUE(combo("ComboBox41")->currentText().isEmpty());
    EXPECT_EQ(combo("ComboBox17")->currentText(), u("ПД"));
    EXPECT_TRUE(combo("ComboBox_Dop")->currentText().isEmpty());
    EXPECT_TRUE(combo("ComboBox_DD")->currentText().isEmpty());
    EXPECT_TRUE(combo("ComboBox141")->currentText().isEmpty());
    EXPECT_TRUE(edit("Edit231")->text().isEmpty());
    // CheckBox71 is included because the reset must clear the hidden panel too.
    for (const char* box :
         {"CheckBox270", "CheckBox131", "CheckBox134", "CheckBox133", "CheckBox71"}) {
        EXPECT_FALSE(ticked(box)) << box;
    }
    EXPECT_FALSE(enabled("CheckBox133"));
    // Asking the form for its focus widget works even when the test window is not the active one.
    EXPECT_EQ(form->focusWidget(), edit("Edit1"));

    // The status text is refreshed by the timer handler, called directly here so that the test
    // need not wait.
    form->Timer1Timer();
    EXPECT_EQ(control<QLabel>("StatusPanel1")->text(), u("Неисправностей: 6"));
}

TEST_F(Dalee, CrossingByKilometreThroughTheMenuItem)
{
    // With no place text, the kilometre and first picket alone make this a crossing.
    edit("Edit1")->clear();
    control<QSpinBox>("SpinEdit1")->setValue(12);
    combo("ComboBox4")->setEditText(QStringLiteral("3"));
    form->Timer1Timer(); // shows the track panel for this place
    tick("CheckBox72");
    tick("CheckBox76");
    // Possible only because CheckBox76 was ticked just before; that tick enables this box.
    tick("CheckBox78");
    tick("RadioBox72");
    tick("CheckBox73");
    combo("ComboBox71")->setEditText(QStringLiteral("2.5"));
    tick("CheckBox311");
    edit("Edit311")->setText(QStringLiteral("3"));
    combo("ComboBox341")->setEditText(QStringLiteral("8"));

    // The menu action's object name is spelled differently from the button's, and the lookup needs
    // it exactly so.
    control<QAction>("Dalle")->trigger(); // Enter

    EXPECT_TRUE(messages().isEmpty());
    const QString crossing = u("Переезд 12 км 3 пк");
    const QString track = u("12 км 3 пк");
    // The first three entries name the place as a crossing, while the last two give the bare
    // kilometre and picket. The last deadline, Monday 1 March, lies before the inspection.
    expectEntries(form->entries(),
                  {{95, due(7), QString(), crossing},
                   {0, due(30), u("Установить дорожные знак(и) 2.5"), crossing},
                   {0, due(14), u("Заменить плиту(ы) наружного настила."), crossing},
                   {0, due(5), u("Заменить 3 подкладки."), track},
                   {0, due(-5), u("Устранить куст из 8 шпал."), track}},
                  "track press");
    EXPECT_EQ(form->entries()[0].ResponsibleIndex, 1);

    // Every interlock is back in its initial state; the road sign number stays.
    EXPECT_TRUE(control<QRadioButton>("RadioBox71")->isChecked());
    // RadioBox72 had disabled this label, so the reset must have gone back to RadioBox71.
    EXPECT_TRUE(enabled("Label73"));
    for (const char* name : {"ComboBox71", "CheckBox78", "CheckBox79", "Label72", "Edit311"}) {
        EXPECT_FALSE(enabled(name)) << name;
    }
    EXPECT_FALSE(ticked("CheckBox78"));
    EXPECT_EQ(combo("ComboBox71")->currentText(), QStringLiteral("2.5"));
    EXPECT_EQ(edit("Edit311")->text(), QStringLiteral("1"));
    EXPECT_TRUE(combo("ComboBox341")->currentText().isEmpty());
}

TEST_F(Dalee, RefusalsWarnFocusAndKeepEverything)
{
    const struct
    {
        const char* place;
        const char* picket1;
        const char* picket2;
        const char* extra;
        const char* message;
        const char* focus;
    } cases[] = {
        {"Стр.", "", "", "", "Отсутствует место недостатков.", "Edit1"},
        {"Стр.5", "4", "4", "", "Равные пикеты.", "ComboBox41"},
        {"Стр.5", "", "", "заменить знак", "Не указан срок исполнения для дополнительного пункта.",
         "ComboBox_DD"},
    };
    // All rows share one window. That works because a refusal appends nothing and leaves the
    // document unmodified.
    for (const auto& c : cases) {
        dialogs.clear();
        edit("Edit1")->setText(u(c.place));
        combo("ComboBox4")->setEditText(QString::fromLatin1(c.picket1));
        combo("ComboBox41")->setEditText(QString::fromLatin1(c.picket2));
        combo("ComboBox_Dop")->setEditText(u(c.extra));
        // The box stays ticked after a refusal, so an unconditional click would clear it in the
        // second round.
        if (!ticked("CheckBox131")) {
            tick("CheckBox131");
        }
        press();
        EXPECT_EQ(messages(), QStringList{u(c.message)}) << c.message;
        EXPECT_EQ(dialogs.beeps, std::vector<BeepKind>{BeepKind::Exclamation}) << c.message;
        EXPECT_EQ(form->focusWidget(), control<QWidget>(c.focus)) << c.message;
        EXPECT_TRUE(form->entries().empty()) << c.message;
        EXPECT_TRUE(ticked("CheckBox131")) << c.message;
        EXPECT_EQ(edit("Edit1")->text(), u(c.place)) << c.message;
        EXPECT_FALSE(form->state().Modified) << c.message;
    }

    dialogs.clear();
    // Empties the additional defect left by the last row, whose missing term would otherwise be
    // reported first. The place "Стр.5" is still there, so only the header is at fault.
    combo("ComboBox_Dop")->setEditText(QString());
    edit("Edit6")->clear();
    press();
    EXPECT_EQ(messages(), QStringList{u("Не указаны станция/перегон проверки или ПД.")});
    EXPECT_EQ(form->focusWidget(), control<QWidget>("ComboBox2"));
    // Still in lower case: the stretch is normalised only after the checks have passed.
    EXPECT_EQ(combo("ComboBox2")->currentText(), u("луговая - озёрная"));
    EXPECT_TRUE(form->entries().empty());
}

TEST_F(Dalee, InvalidInspectionDateAppendsNothing)
{
    edit("DateEdit1")->setText(QStringLiteral("31.02.2010"));
    edit("Edit1")->setText(u("Стр.5"));
    tick("CheckBox131");
    press();
    // Refused as "В Word" and "Сохранить" refuse it: a warning, the focus in the date.
    EXPECT_EQ(dialogs.count(Kind::Error), 0);
    // The expected text is taken from the exception class itself, so rewording the message does
    // not break this test.
    EXPECT_EQ(messages(), QStringList{InvalidDateError(QStringLiteral("31.02.2010")).message()});
    EXPECT_EQ(form->focusWidget(), control<QWidget>("DateEdit1"));
    EXPECT_TRUE(form->entries().empty());
    EXPECT_FALSE(form->state().Modified);
    EXPECT_TRUE(ticked("CheckBox131"));
    EXPECT_EQ(edit("Edit1")->text(), u("Стр.5"));
    // The stretch was normalised before the date was read.
    EXPECT_EQ(combo("ComboBox2")->currentText(), u("Луговая - Озёрная"));
    EXPECT_EQ(edit("Edit6")->text(), u("петров"));
}
