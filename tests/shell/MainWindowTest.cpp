/*
 * Builds the editor's main window on a temporary folder, a fixed clock and dialogs that record
 * instead of showing, and finds its controls by object name. The first tests pin down captions,
 * lists, geometry, menus and the status bar; the later ones drive buttons and menu actions, then
 * read the window's state and the recorded dialogs. Where the clock, the defect count or the panel
 * choice matters, a test changes the input and calls Timer1Timer itself, so it need not wait for a
 * real timer. The skin palettes are checked without a window.
 */
#include "common/platform/Clock.h"
#include "common/text/Cp1251.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/composition/TrackPanel.h"
#include "editor/composition/TurnoutPanel.h"
#include "editor/shell/ComboItems.h"
#include "editor/shell/RecordingDialogs.h"
#include "editor/shell/Skins.h"
#include "editor/shell/TAForm1.h"
#include "editor/word/ProgressDisplay.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestWindow.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QScreen>
#include <QSet>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace dorvant;
using Kind = RecordingDialogs::Kind;

namespace {

// Thursday, 4 March 2010, 14:05:09.
const QDateTime kNow(QDate(2010, 3, 4), QTime(14, 5, 9));

// Gives a test its own window, folder, clock and dialog recorder, so a mode, a skin index or an
// entry set by one test does not reach the window of the next.
class MainWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure here makes the test body be skipped, so no test runs with a null form.
        ASSERT_TRUE(folder.isValid());
        form = makeTestWindow(TestWindowFolders(folder.path()), dialogs, clock);
    }

    template <typename T> T* control(const char* name)
    {
        // Searches the whole object tree for a match in both name and class. A miss is recorded as
        // a failure but the null pointer is still returned, which is why the loops over name
        // tables add an ASSERT_NE of their own before using the result.
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    QAction* action(const char* name) { return control<QAction>(name); }

    void addEntries(int count)
    {
        // Puts blank entries straight into the window's list, without composing them. That is
        // enough for tests that depend on how many entries there are and not on what they say.
        for (int i = 0; i < count; ++i) {
            form->entries().push_back(DefectEntry());
        }
    }

    QTemporaryDir folder;
    FixedClock clock{kNow};
    RecordingDialogs dialogs;
    // Declared last so that it is destroyed first: the window works with the clock and the dialogs
    // above, which have to outlive it.
    std::unique_ptr<TAForm1> form;
};

} // namespace

TEST_F(MainWindow, WindowIsTheFixedAForm1)
{
    EXPECT_EQ(form->objectName(), QStringLiteral("AForm1"));
    EXPECT_EQ(form->windowTitle(), u("Тивранда 1.2"));
    EXPECT_EQ(form->minimumSize(), QSize(872, 684));
    // Equal minimum and maximum sizes are what keep the user from resizing the window.
    EXPECT_EQ(form->maximumSize(), QSize(872, 684));
    EXPECT_EQ(form->size(), QSize(872, 684));
    // Centred on the desktop when shown.
    const QPoint offset = form->geometry().center() - form->screen()->availableGeometry().center();
    // Centres are rounded to whole pixels, so a difference of two pixels, both axes added
    // together, is still taken as centred.
    EXPECT_LE(offset.manhattanLength(), 2) << offset.x() << "," << offset.y();
}

TEST_F(MainWindow, ControlsHaveTheirCaptionsAndInitialTexts)
{
    // The DateEdit1 row follows from the fixed clock: 4 March 2010 is shown as 04.03.2010.
    const struct
    {
        const char* name;
        const char* text;
    } captions[] = {
        {"Label_Date", "Дата проверки:"},
        {"Label_SectionNo", "Номер околотка:"},
        {"Label_Station", "Станция/перегон:"},
        {"Label_Foreman", "ФИО ПД:"},
        {"Label_Chairman", "Председатель комиссии"},
        {"Label_Place", "Место:"},
        {"Label_Or", "ИЛИ"},
        {"Label_Km", "КМ"},
        {"Label_Pk1", "ПК"},
        {"Label_PkDash", "__"},
        {"Label_Pk2", "ПК"},
        {"Label_Responsible", "Ответственный"},
        {"Label_Dop1", "Дополнительный "},
        {"Label_Dop2", "недостаток"},
        {"Label_Term1", "Срок"},
        {"Label_Term2", "исполнения"},
        {"Na_Print", "На принтер"},
        {"V_Word", "В Word"},
        {"Dalee", "Следующее место"},
        {"Dispr", "Диспетчер"},
        {"Exitt", "Выход"},
        {"ButtonLabel2", ""},
        {"GroupBox_Str", "Стрелочный перевод"},
        {"GroupBox_Put", "Путь"},
        {"GroupBox_Disp", "Диспетчер"},
        {"Edit1", "Стр."},
        {"DateEdit1", "04.03.2010"},
        {"Edit4", ""},
        {"Edit5", ""},
        {"Edit6", ""},
        {"Edit7", ""},
        {"Edit8", ""},
        {"ComboBoxNO", ""},
        {"ComboBox2", ""},
        {"ComboBox7", ""},
        {"ComboBox8", ""},
        {"ComboBox4", ""},
        {"ComboBox41", ""},
        {"ComboBox17", "ПД"},
        {"ComboBox_Dop", ""},
        {"ComboBox_DD", ""},
        {"StatusPanel1", "Неисправностей: 0"},
    };
    for (const auto& c : captions) {
        QWidget* w = control<QWidget>(c.name);
        ASSERT_NE(w, nullptr);
        // What counts as the shown text depends on the class of the control: a group box has a
        // title, a combo box its current text. The chain of casts picks the right one for the row.
        QString shown;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            shown = label->text();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            shown = button->text();
        } else if (auto* group = qobject_cast<QGroupBox*>(w)) {
            shown = group->title();
        } else if (auto* edit = qobject_cast<QLineEdit*>(w)) {
            shown = edit->text();
        } else if (auto* box = qobject_cast<QComboBox*>(w)) {
            shown = box->currentText();
            EXPECT_TRUE(box->isEditable()) << c.name;
        } else {
            // Without this failure a control of another class would leave the text empty and
            // quietly pass in the rows that expect an empty text.
            ADD_FAILURE() << c.name << " is a " << w->metaObject()->className();
        }
        EXPECT_EQ(shown, u(c.text)) << c.name;
    }
    EXPECT_TRUE(control<QLabel>("StatusPanel2")->text().startsWith(u("Контактный адрес: ")));
    // The button has no caption, so the icon is what the user has to recognise it by.
    EXPECT_FALSE(control<QAbstractButton>("ButtonLabel2")->icon().isNull());
}

TEST_F(MainWindow, DropDownListsHoldTheirItems)
{
    const QStringList pickets = {u("1"), u("2"), u("3"), u("4"), u("5"),
                                 u("6"), u("7"), u("8"), u("9"), u("10")};
    // The sorted flag is about later additions. The four sorted boxes start empty, and items added
    // to them are put in order; the others keep the order in which their items were added.
    const struct
    {
        const char* name;
        QStringList items;
        bool sorted;
    } boxes[] = {
        {"ComboBox4", pickets, false},
        {"ComboBox41", pickets, false},
        {"ComboBox17", {u("ПДБ"), u("ПД"), u("ПЧУ"), u("ПЧЗ"), u("ПЧ")}, false},
        {"ComboBox_DD",
         {u("1 день"), u("3 дня"), u("1 неделя"), u("2 недели"), u("3 недели"), u("1 месяц"),
          u("2 месяца"), u("3 месяца"), u("6 месяцев"), u("1 год")},
         false},
        {"ComboBoxNO", {}, true},
        {"ComboBox2", {}, true},
        {"ComboBox7", {}, true},
        {"ComboBox8", {}, true},
        {"ComboBox_Dop", {}, false},
    };
    for (const auto& b : boxes) {
        auto* box = control<QComboBox>(b.name);
        ASSERT_NE(box, nullptr);
        QStringList items;
        for (int i = 0; i < box->count(); ++i) {
            items << box->itemText(i);
        }
        // Compares the whole list, so a missing, extra or misplaced item fails as well as a
        // misspelt one.
        EXPECT_EQ(items, b.items) << b.name;
        EXPECT_EQ(IsSortedCombo(box), b.sorted) << b.name;
    }
    auto* km = control<QSpinBox>("SpinEdit1");
    EXPECT_EQ(km->minimum(), 0);
    EXPECT_EQ(km->maximum(), 999);
    EXPECT_EQ(km->value(), 0);
}

TEST_F(MainWindow, DateEditKeepsItsMaskAndTheHeaderReadsBack)
{
    auto* date = control<QLineEdit>("DateEdit1");
    EXPECT_EQ(date->maxLength(), 10);
    date->clear();
    // The input mask survives clearing: what is left is blanks with the two dots, 2 + 1 + 2 + 1 +
    // 4 = 10 characters, the same as the maximum length.
    EXPECT_EQ(form->CurrentHeader().InspectionDate, QByteArray("  .  .    "));

    ActHeader header;
    // The texts differ by their number, so two fields swapped between ShowHeader and CurrentHeader
    // would be noticed.
    for (int i = 0; i < ActHeader::FieldCount; ++i) {
        header.field(i) = cp("текст ") + QByteArray::number(i);
    }
    // Replaces the numbered text in the date field, since that one has to fit the mask to be read
    // back unchanged.
    header.InspectionDate = "05.03.2008";
    form->ShowHeader(header);
    EXPECT_EQ(form->CurrentHeader(), header);
    // The round trip alone would not notice two controls swapped in both directions. This ties
    // field 6 to the box it belongs in.
    EXPECT_EQ(control<QComboBox>("ComboBox7")->currentText(), u("текст 6"));
}

TEST_F(MainWindow, WorkAreaPanelsShareOnePlaceInTheirStackingOrder)
{
    const char* order[] = {"GroupBox_Str", "GroupBox_Put", "Panel1", "GroupBox_Disp"};
    QWidget* area = control<QWidget>("GroupBox_Str")->parentWidget();
    int previous = -1;
    for (const char* name : order) {
        QWidget* panel = control<QWidget>(name);
        ASSERT_NE(panel, nullptr);
        EXPECT_EQ(panel->parentWidget(), area) << name;
        EXPECT_EQ(panel->geometry(), control<QWidget>("GroupBox_Str")->geometry()) << name;
        EXPECT_EQ(panel->size(), QSize(855, 440)) << name;
        // Siblings are painted in the order of the children list, so a larger index means the
        // panel lies higher.
        const int position = int(area->children().indexOf(panel));
        EXPECT_GT(position, previous) << name << " lies under the panel before it";
        previous = position;
        // Nothing else of the window lies over the work area.
        for (QObject* other : area->children().mid(position + 1)) {
            // Looks at the siblings above this panel. The other work area panels are let through
            // because they share its place on purpose; a control that touched it would cover part
            // of it.
            auto* w = qobject_cast<QWidget*>(other);
            if (w && !QStringList({u("GroupBox_Put"), u("Panel1"), u("GroupBox_Disp")})
                          .contains(w->objectName())) {
                EXPECT_FALSE(w->geometry().intersects(panel->geometry()))
                    << w->objectName().toStdString() << " overlaps " << name;
            }
        }
    }
    EXPECT_NE(qobject_cast<TurnoutPanel*>(control<QWidget>("GroupBox_Str")), nullptr);
    EXPECT_NE(qobject_cast<TrackPanel*>(control<QWidget>("GroupBox_Put")), nullptr);
    EXPECT_EQ(control<QTableView>("ListView1")->parentWidget(), control<QWidget>("Panel1"));

    // With one place for four panels, just one of them may be visible. At the start it is the
    // turnout panel, in keeping with the initial place text "Стр.".
    EXPECT_TRUE(control<QWidget>("GroupBox_Str")->isVisible());
    EXPECT_FALSE(control<QWidget>("GroupBox_Put")->isVisible());
    EXPECT_FALSE(control<QWidget>("Panel1")->isVisible());
    EXPECT_FALSE(control<QWidget>("GroupBox_Disp")->isVisible());
}

TEST_F(MainWindow, NothingIsCutAndNothingOverlaps)
{
    QWidget* area = control<QWidget>("GroupBox_Str")->parentWidget();
    QList<QWidget*> controls;
    for (QObject* child : area->children()) {
        auto* w = qobject_cast<QWidget*>(child);
        // The four work area panels overlap by design and are left out of the comparison.
        if (w &&
            !QStringList({u("GroupBox_Str"), u("GroupBox_Put"), u("Panel1"), u("GroupBox_Disp")})
                 .contains(w->objectName())) {
            controls << w;
        }
    }
    // Guards the loops below, which would pass without checking much if the controls had moved to
    // another parent.
    EXPECT_GE(controls.size(), 39); // every control outside the work area
    for (int i = 0; i < controls.size(); ++i) {
        QWidget* w = controls[i];
        EXPECT_TRUE(area->rect().contains(w->geometry())) << w->objectName().toStdString();
        // Starting after i compares each pair once and keeps a control from being compared with
        // itself.
        for (int j = i + 1; j < controls.size(); ++j) {
            EXPECT_FALSE(w->geometry().intersects(controls[j]->geometry()))
                << w->objectName().toStdString() << " and "
                << controls[j]->objectName().toStdString();
        }
        QString text;
        // Controls other than labels and buttons keep an empty text and no room, so the width
        // check below passes for them: 0 <= 0.
        int room = 0;
        if (auto* label = qobject_cast<QLabel*>(w)) {
            text = label->text();
            room = label->contentsRect().width();
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            text = button->text();
            // Eight pixels of the width are held back from the caption: a button 100 pixels wide
            // may have a text of up to 92.
            room = button->width() - 8;
        }
        EXPECT_LE(w->fontMetrics().horizontalAdvance(text), room) << w->objectName().toStdString();
    }
}

TEST_F(MainWindow, ListHeadersFitTheirColumns)
{
    auto* view = control<QTableView>("ListView1");
    QHeaderView* header = view->horizontalHeader();
    const int margin = header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    for (int c = 0; c < header->count(); ++c) {
        const QString text = view->model()->headerData(c, Qt::Horizontal).toString();
        // The margin counts twice because the style leaves it on both sides of the text. A title
        // 60 pixels wide with a margin of 4 needs a column of at least 68.
        EXPECT_LE(header->fontMetrics().horizontalAdvance(text) + 2 * margin,
                  header->sectionSize(c))
            << text.toStdString();
    }
}

TEST_F(MainWindow, StatusBarKeepsItsLayoutAfterADocumentBuild)
{
    // Lets pending layout work finish first; otherwise the positions remembered here might not be
    // the settled ones.
    QCoreApplication::processEvents();
    const QRect contact = control<QWidget>("StatusPanel2")->geometry();
    const QRect clockPanel = control<QWidget>("StatusPanel3")->geometry();
    // The display borrows the gauge and the first panel of the status bar, so opening and closing
    // it can push the panels to their right about. Those have to return to exactly where they
    // were.
    ProgressDisplay progress(control<QProgressBar>("Gauge1"), control<QLabel>("StatusPanel1"));
    progress.open(u("Процесс формирования"));
    progress.set(50);
    progress.close();
    QCoreApplication::processEvents();
    EXPECT_EQ(control<QWidget>("StatusPanel2")->geometry(), contact);
    EXPECT_EQ(control<QWidget>("StatusPanel3")->geometry(), clockPanel);
}

TEST_F(MainWindow, StatusBarParts)
{
    auto* first = control<QLabel>("StatusPanel1");
    auto* gauge = control<QProgressBar>("Gauge1");
    EXPECT_EQ(first->width(), 353);
    // The gauge is in the status bar from the start but takes no room until there is progress to
    // show.
    EXPECT_EQ(gauge->width(), 0);
    EXPECT_EQ(gauge->minimum(), 0);
    EXPECT_EQ(gauge->maximum(), 100);
    // Left to right as listed.
    int left = -1;
    for (const char* name : {"StatusPanel1", "Gauge1", "StatusPanel2", "StatusPanel3"}) {
        QWidget* part = control<QWidget>(name);
        EXPECT_EQ(part->parentWidget(), control<QWidget>("StatusBar1")) << name;
        // Equal positions are allowed because the gauge has no width, so the panel after it may
        // begin at the same place.
        EXPECT_GE(part->x(), left) << name;
        left = part->x();
    }
    // No text is cut, not even the clock on the longest weekday.
    clock.set(QDateTime(QDate(2008, 8, 31), QTime(20, 58, 58)));
    // Writes the new time into the clock panel. The events processed below then let the layout
    // follow the longer text before it is measured.
    form->Timer1Timer();
    auto* bar = control<QStatusBar>("StatusBar1");
    QCoreApplication::processEvents();
    for (const char* name : {"StatusPanel1", "StatusPanel2", "StatusPanel3"}) {
        auto* panel = control<QLabel>(name);
        // Frames included: a panel at the window's edge must not lose its border.
        EXPECT_TRUE(bar->contentsRect().contains(panel->geometry())) << name;
        EXPECT_LE(bar->geometry().right(), form->width()) << name;
        // The indent is taken off because the label does not use that part of its width for text.
        EXPECT_GE(panel->contentsRect().width() - panel->indent(),
                  panel->fontMetrics().horizontalAdvance(panel->text()))
            << name;
    }
}

TEST_F(MainWindow, MenusMatchTheTable)
{
    // The struct is defined in the same statement as the four arrays, so file, mode, work and help
    // are all const arrays of Item.
    const struct Item
    {
        const char* name;
        const char* caption;
        const char* shortcut;
    } file[] = {{"New_Men", "  Новый ", "F2"},
                {"Otk_Fail", "  Открыть", "F3"},
                {"Soh_men", "  Сохранить", "F4"},
                {"Vib_Skin", "  Выбор Скина", ""},
                {"Kalendar", "  Календарь", ""},
                {"Vihod", "  Выход", ""}},
      mode[] = {{"Ak_MO", "АКТ", ""}, {"Disp_Men", "Диспетчер", ""}},
      work[] = {{"Dalle", "  Далее", "Enter"},
                {"V_Wd", "  В Word", "Ctrl+W"},
                {"N_Prt", "  На Принтер", "Ctrl+P"},
                {"Pred_Smotr", "  Просмотр", "Ctrl+L"},
                {"Anal_KMO", "  Анализ актов", ""},
                {"V_AnalKMO", "  Вывести анализ акта", ""},
                {"V_Prosr", "  Вывести с истекшим сроком", ""},
                {"V_Pr", "  Вывести выполненные не в срок", ""},
                {"Pois_Povtr", "  Поиск повторений", ""},
                {"Srok_Ist", "  Срок истекает", ""},
                {"Reestr", "  Реестр в Excel", ""},
                {"Svodka", "  Сводка", ""}},
      help[] = {{"O_mne", "  О программе", "F1"}};
    const struct
    {
        const char* name;
        const char* title;
        std::vector<Item> items;
    } menus[] = {
        {"Fail", "  Фаил  ", {std::begin(file), std::end(file)}},
        {"Rezim_Men", "  Режим  ", {std::begin(mode), std::end(mode)}},
        {"rabot", "  Работа  ", {std::begin(work), std::end(work)}},
        {"Pomos", "  Помощь  ", {std::begin(help), std::end(help)}},
    };
    const QList<QAction*> bar = form->menuBar()->actions();
    ASSERT_EQ(bar.size(), 4);
    // Menus and their items are matched by position, so the order in the tables is part of what is
    // checked.
    for (int m = 0; m < 4; ++m) {
        QMenu* menu = bar[m]->menu();
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->objectName(), QString::fromLatin1(menus[m].name));
        EXPECT_EQ(menu->title(), u(menus[m].title));
        const QList<QAction*> items = menu->actions();
        // Has to be fatal, since the loop below indexes the actions by the table's size. A
        // separator is an action too and would change the count.
        ASSERT_EQ(items.size(), qsizetype(menus[m].items.size())) << menus[m].name;
        for (size_t i = 0; i < menus[m].items.size(); ++i) {
            const Item& expected = menus[m].items[i];
            EXPECT_EQ(items[i]->objectName(), QString::fromLatin1(expected.name));
            EXPECT_EQ(items[i]->text(), u(expected.caption)) << expected.name;
            // Compares the first shortcut of the action. For "Далее" that is Enter, the key on the
            // numeric pad; Return is a further shortcut, looked for separately below.
            EXPECT_EQ(items[i]->shortcut(), QKeySequence::fromString(u(expected.shortcut)))
                << expected.name;
        }
    }
    // Both Enter keys run "Далее".
    EXPECT_TRUE(action("Dalle")->shortcuts().contains(QKeySequence(Qt::Key_Return)));

    // The window starts in act editing mode.
    for (const char* name : {"Ak_MO", "Anal_KMO", "V_Prosr", "V_Pr", "Pois_Povtr"}) {
        EXPECT_FALSE(action(name)->isEnabled()) << name;
    }
    for (const char* name : {"Disp_Men", "Otk_Fail", "V_AnalKMO", "Dalle", "O_mne"}) {
        EXPECT_TRUE(action(name)->isEnabled()) << name;
    }
}

TEST_F(MainWindow, PlaceTextChoosesThePanelInActMode)
{
    // The turnout panel needs the abbreviation with its dot, with either a capital or a small
    // first letter. A blank, a hyphen or a slash in place of the dot gives the track panel, and so
    // do a bare number, another word and an empty place.
    const struct
    {
        const char* place;
        bool turnout;
    } cases[] = {
        {"Стр.5", true},  {"стр.5", true}, {"Стр 5", false},   {"Стр-5", false},
        {"Стр/5", false}, {"5", false},    {"Переезд", false}, {"", false},
    };
    form->state().DispatcherMode = false;
    auto* place = control<QLineEdit>("Edit1");
    QWidget* turnoutPanel = control<QWidget>("GroupBox_Str");
    QWidget* trackPanel = control<QWidget>("GroupBox_Put");
    for (const auto& c : cases) {
        // Start from the opposite panel each time.
        turnoutPanel->setVisible(!c.turnout);
        // If the panels already stood as expected, a Timer1Timer that did nothing would pass.
        trackPanel->setVisible(c.turnout);
        place->setText(u(c.place));
        form->Timer1Timer();
        EXPECT_EQ(turnoutPanel->isVisible(), c.turnout) << c.place;
        EXPECT_EQ(trackPanel->isVisible(), !c.turnout) << c.place;
    }
}

TEST_F(MainWindow, DispatcherModeLeavesThePanelsAlone)
{
    form->state().DispatcherMode = true;
    QWidget* turnoutPanel = control<QWidget>("GroupBox_Str");
    QWidget* trackPanel = control<QWidget>("GroupBox_Put");
    turnoutPanel->hide();
    trackPanel->hide();
    // In act mode these two places choose different panels. With both panels hidden beforehand, a
    // choice made here by mistake would show up as a visible one.
    for (const char* place : {"Стр.5", "5"}) {
        control<QLineEdit>("Edit1")->setText(u(place));
        form->Timer1Timer();
        EXPECT_FALSE(turnoutPanel->isVisible()) << place;
        EXPECT_FALSE(trackPanel->isVisible()) << place;
    }
    // The status bar is still kept up to date.
    addEntries(2);
    form->Timer1Timer();
    EXPECT_EQ(control<QLabel>("StatusPanel1")->text(), u("Неисправностей: 2"));
}

TEST_F(MainWindow, StatusBarShowsTheClockAndTheDefectCount)
{
    // The hour has no leading zero while minutes and seconds have two digits: nine o'clock is
    // 9:00:00. The weekday comes from the date, so the cases take a day from the middle of the
    // week and both of its ends, Monday and Sunday.
    const struct
    {
        QDateTime now;
        const char* text;
    } cases[] = {
        {kNow, " Сегодня  четверг  04.03.2010 г.  14:05:09"},
        {QDateTime(QDate(2010, 3, 1), QTime(9, 0, 0)),
         " Сегодня  понедельник  01.03.2010 г.  9:00:00"},
        {QDateTime(QDate(2010, 3, 7), QTime(23, 59, 59)),
         " Сегодня  воскресенье  07.03.2010 г.  23:59:59"},
    };
    for (const auto& c : cases) {
        clock.set(c.now);
        form->Timer1Timer();
        EXPECT_EQ(control<QLabel>("StatusPanel3")->text(), u(c.text));
    }
    addEntries(3);
    form->Timer1Timer();
    EXPECT_EQ(control<QLabel>("StatusPanel1")->text(), u("Неисправностей: 3"));
}

TEST_F(MainWindow, ExitWithAnEmptyListClosesWithoutAQuestion)
{
    control<QAbstractButton>("Exitt")->click();
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(dialogs.shown.empty());
    // The flag stays down because there was no act to deal with, unlike in the next test.
    EXPECT_FALSE(form->state().ActHandled);
}

TEST_F(MainWindow, ExitWithEntriesMarksTheActHandled)
{
    addEntries(1);
    // Leaves through the menu item, where the test above uses the button. A single entry is enough
    // to have the act marked on the way out.
    action("Vihod")->trigger();
    EXPECT_TRUE(form->state().ActHandled);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(MainWindow, ExitInReviewModeKeepsTheWindowOpen)
{
    addEntries(2);
    // The mode decides here and not the list: there are two entries, yet the window neither closes
    // nor asks, and the act is not marked.
    form->state().InReviewMode = true;
    control<QAbstractButton>("Exitt")->click();
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(form->state().ActHandled);
    EXPECT_EQ(dialogs.count(Kind::Question), 0);
}

TEST_F(MainWindow, ChoosingASkinAppliesItAndSetsModified)
{
    // Skins are numbered from 0, so 26 is the last of the 27 names and the one a new window starts
    // with.
    ASSERT_EQ(form->state().SkinIndex, 26);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              SkinPalette(26).color(QPalette::Window));

    // The same skin again.
    dialogs.skinChoices = {26};
    action("Vib_Skin")->trigger();
    ASSERT_EQ(dialogs.count(Kind::SkinChooser), 1);
    EXPECT_EQ(dialogs.shown.back().caption, u("Выбор Скина"));
    EXPECT_EQ(dialogs.shown.back().current, 26);
    EXPECT_EQ(dialogs.shown.back().items, SkinNames());
    // Modified is set although the index did not change: confirming the chooser counts, not
    // picking a different skin.
    EXPECT_TRUE(form->state().Modified);
    EXPECT_EQ(form->state().SkinIndex, 26);

    // Lowered by hand so that the check after the next choice sees a fresh change and not the one
    // above.
    form->state().Modified = false;
    dialogs.skinChoices = {6};
    action("Vib_Skin")->trigger();
    // The chooser opens on the skin in use before the choice, so this is still 26 although 6 has
    // been picked by now.
    EXPECT_EQ(dialogs.shown.back().current, 26);
    EXPECT_TRUE(form->state().Modified);
    EXPECT_EQ(form->state().SkinIndex, 6);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              SkinPalette(6).color(QPalette::Window));

    // Cancelled: nothing changes.
    form->state().Modified = false;
    // No choice was queued again after 6 was used up, and the recorder then answers as if the
    // chooser had been cancelled.
    action("Vib_Skin")->trigger();
    EXPECT_EQ(dialogs.shown.back().current, 6);
    EXPECT_FALSE(form->state().Modified);
    EXPECT_EQ(form->state().SkinIndex, 6);
    EXPECT_EQ(QApplication::palette().color(QPalette::Window),
              SkinPalette(6).color(QPalette::Window));
}

TEST_F(MainWindow, SkinIndexOutsideTheListFailsQuietly)
{
    // Applies a valid skin first, so the palette compared below is known to come from a successful
    // call.
    ASSERT_TRUE(form->ApplySkin(3));
    const QPalette before = QApplication::palette();
    // The values are just below the range, just above it (the last valid index is 26) and far
    // outside it.
    for (const int index : {-1, 27, 1000}) {
        EXPECT_FALSE(form->ApplySkin(index)) << index;
        EXPECT_EQ(QApplication::palette(), before) << index;
    }
    EXPECT_TRUE(dialogs.shown.empty());
}

TEST(Skins, NamesLooksAndContrast)
{
    const QStringList names = {"Andromeda",
                               "Charm_Ext",
                               "Chrome",
                               "Cooller",
                               "ColorExpert",
                               "FineVector",
                               "Gradic",
                               "InnovEx",
                               "Metal",
                               "Modern",
                               "Office 2007 Blue",
                               "Office 2007 Silver",
                               "Office 2010 Blue",
                               "Office 2010 Silver",
                               "Office 2013 Blue",
                               "Office 2013 Green",
                               "Office 2013 Orange",
                               "Office 2013 Purple",
                               "SnowLeopard",
                               "Ubuntu",
                               "XContact",
                               "Windows 98",
                               "Windows XP",
                               "Windows Vista",
                               "Windows 7 Blue",
                               "Windows 7 Pink",
                               "Windows 8"};
    EXPECT_EQ(SkinNames(), names);

    // WCAG contrast of two colours.
    const auto luminance = [](const QColor& c) {
        // Turns a colour channel from 0 to 1 into linear light: a straight line for very dark
        // values, a power curve for the rest.
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const auto contrast = [&](const QColor& a, const QColor& b) {
        const double la = luminance(a), lb = luminance(b);
        // The lighter colour goes on top, so the order of the arguments does not matter and the
        // ratio is at least 1. Black on white gives (1 + 0.05) / (0 + 0.05) = 21.
        return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
    };
    QSet<QString> looks;
    for (int i = 0; i < SkinCount; ++i) {
        const QPalette p = SkinPalette(i);
        // Joins three colours and the style name into one key. Two skins that agree in all four
        // share a key, and the set then ends up smaller than SkinCount.
        looks.insert(p.color(QPalette::Window).name() + p.color(QPalette::Button).name() +
                     p.color(QPalette::Highlight).name() + SkinStyleName(i));
        // WCAG asks for a ratio of at least 4.5 for text of normal size. It is required here for
        // the four pairs of text and background colours.
        EXPECT_GE(contrast(p.color(QPalette::WindowText), p.color(QPalette::Window)), 4.5) << i;
        EXPECT_GE(contrast(p.color(QPalette::Text), p.color(QPalette::Base)), 4.5) << i;
        EXPECT_GE(contrast(p.color(QPalette::ButtonText), p.color(QPalette::Button)), 4.5) << i;
        EXPECT_GE(contrast(p.color(QPalette::HighlightedText), p.color(QPalette::Highlight)), 4.5)
            << i;
        // Disabled texts are dimmer than enabled ones but still readable.
        const double disabled = contrast(p.color(QPalette::Disabled, QPalette::WindowText),
                                         p.color(QPalette::Disabled, QPalette::Window));
        // Compared with the skin's own enabled text, because contrast differs from skin to skin
        // and a fixed upper limit would not show that the text is dimmer.
        EXPECT_LT(disabled, contrast(p.color(QPalette::WindowText), p.color(QPalette::Window)))
            << i;
        EXPECT_GE(disabled, 1.8) << i;
    }
    EXPECT_EQ(looks.size(), SkinCount);
}

TEST_F(MainWindow, MessageBoxHelperBeepsAndFramesTheText)
{
    const QString blanks(15, QLatin1Char(' '));
    // The text may come as a QString or as code page bytes; both end up as the same kind of
    // message. The flag chooses the sound, exclamation for true and asterisk for false.
    form->MessageBoxHelper(u("Равные пикеты."), true);
    form->MessageBoxHelper(cp("АКТ отработан."), false);
    // Fatal, because the checks below index the recorded dialogs.
    ASSERT_EQ(dialogs.shown.size(), 2u);
    EXPECT_EQ(dialogs.beeps, (std::vector<BeepKind>{BeepKind::Exclamation, BeepKind::Asterisk}));
    EXPECT_EQ(dialogs.shown[0].caption, u("Внимание"));
    // The text is framed by fifteen blanks on both sides, so code that compares recorded messages
    // has to expect them.
    EXPECT_EQ(dialogs.shown[0].text, blanks + u("Равные пикеты.") + blanks);
    EXPECT_EQ(dialogs.shown[0].picture, UserDialogs::WarningPicture);
    EXPECT_EQ(dialogs.shown[1].text, blanks + u("АКТ отработан.") + blanks);
}

TEST_F(MainWindow, AboutBoxAndContactButton)
{
    action("O_mne")->trigger();
    ASSERT_EQ(dialogs.count(Kind::Message), 1);
    const auto& about = dialogs.shown.back();
    EXPECT_EQ(about.picture, UserDialogs::AboutPicture);
    EXPECT_TRUE(about.text.contains(u("Тивранда 1.2")));
    // Cuts off the label's prefix "Контактный адрес: ", which is 10 + 1 + 6 + 1 = 18 characters
    // long. If the prefix changes, this number has to change with it.
    const QString address = control<QLabel>("StatusPanel2")->text().mid(18);
    EXPECT_TRUE(about.text.contains(address));

    dialogs.clear();
    dialogs.urlsOpen = false; // the desktop cannot open it: still no message
    control<QAbstractButton>("ButtonLabel2")->click();
    EXPECT_EQ(dialogs.beeps, std::vector<BeepKind>{BeepKind::Asterisk});
    // One record in total means that the attempt to open the address is there and no message
    // follows it.
    ASSERT_EQ(dialogs.shown.size(), 1u);
    EXPECT_EQ(dialogs.shown[0].kind, Kind::Url);
    EXPECT_TRUE(dialogs.shown[0].text.contains(address));
}

TEST_F(MainWindow, AnErrorEndsTheCommandInTheErrorBox)
{
    bool after = false;
    // February has no 31st day, so parsing throws and leaves the handler before the flag is set.
    // RunHandler catches the error, shows its message and returns false.
    EXPECT_FALSE(form->RunHandler([&] {
        parseShortDate(u("31.02.2010"));
        after = true;
    }));
    EXPECT_FALSE(after);
    // The expected text is taken from the same error class, so the test does not depend on its
    // wording.
    EXPECT_EQ(dialogs.texts(Kind::Error), QStringList{InvalidDateError(u("31.02.2010")).message()});
    EXPECT_TRUE(form->isVisible());
}

TEST_F(MainWindow, PhraseTableComesFromThePanels)
{
    const PhraseTable fromData = PhraseTable::fromCaptionData();
    // Codes count from 1, so Size itself is a valid code and the loop includes it.
    for (int code = 1; code <= PhraseTable::Size; ++code) {
        EXPECT_EQ(fromCp1251(form->phrases().phrase(code)), fromCp1251(fromData.phrase(code)))
            << "code " << code;
    }
}

TEST_F(MainWindow, SortedListsKeepTheShownText)
{
    auto* stations = control<QComboBox>("ComboBox2");
    // This text is not among the items added below, so a box that selected an item on insertion
    // would lose it.
    stations->setEditText(u("Озёрная"));
    for (const char* name : {"Луговая", "абрамово", "Ясная", "Березки"}) {
        AddComboItem(stations, u(name));
    }
    QStringList items;
    for (int i = 0; i < stations->count(); ++i) {
        items << stations->itemText(i);
    }
    // The order ignores case. By character code the small "а" comes after the capital "Я", and
    // "абрамово" would be last instead of first.
    EXPECT_EQ(items, QStringList({u("абрамово"), u("Березки"), u("Луговая"), u("Ясная")}));
    EXPECT_EQ(stations->currentText(), u("Озёрная"));

    // An unsorted list appends, and an empty box stays empty.
    auto* extra = control<QComboBox>("ComboBox_Dop");
    AddComboItem(extra, u("Я"));
    AddComboItem(extra, u("А"));
    EXPECT_EQ(extra->itemText(0), u("Я"));
    // A plain QComboBox selects the first item put into it when it is empty; AddComboItem has to
    // keep the box from showing "Я" unasked.
    EXPECT_EQ(extra->currentText(), QString());
    // QComboBox::clear would wipe the edit text together with the items, so the helper has to
    // preserve what the user typed.
    ClearComboItems(stations);
    EXPECT_EQ(stations->count(), 0);
    EXPECT_EQ(stations->currentText(), u("Озёрная"));
}
