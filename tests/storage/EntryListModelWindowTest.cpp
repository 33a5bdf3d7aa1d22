/*
 * Drives the whole form by calling its click handlers and then checks the entries, the form's
 * state and the widgets. Each Window builds a form with a recording dialog object, a fixed clock
 * and a temporary folder, so no test waits for a user or depends on today's date. Entries go
 * straight into the form's list, and Pred_SmotrClick must come before the table is used, since it
 * opens the display.
 */
#include "common/platform/Clock.h"
#include "common/text/Cp1251.h"
#include "editor/shell/RecordingDialogs.h"
#include "editor/shell/TAForm1.h"
#include "editor/storage/EntryListModel.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace dorvant;

namespace {

const DayNumber kInspection = 39519; // 12.03.2008

void ensureApplication()
{
    // Kept to the end of the process: destroying it among the static objects would crash.
    static int argc = 1;
    // Static like argc, because QApplication goes on using both after this function has returned.
    static char name[] = "test_entry_list_window";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object per process, and several windows are built here, so only
    // the first call creates it.
    if (!QApplication::instance()) {
        new QApplication(argc, argv);
    }
}

// The form receives pointers to dialogs and clock. Members are destroyed in reverse order, so
// declaring form after them makes it go first, while both still exist.
struct Window
{
    explicit Window(int entryCount, DayNumber today = kInspection) : clock(dateOf(today))
    {
        // Must come before the form, because no widget can be built without an application object.
        ensureApplication();
        ShellContext context;
        context.dialogs = &dialogs;
        context.clock = &clock;
        context.registry = Registry(dir.filePath(QStringLiteral("registry")));
        context.settingsFolder = dir.path(); // no Nastr.ini: act editing mode
        form = std::make_unique<TAForm1>(std::move(context));
        // Entering act mode at start-up locks the order; a save with clearing frees it.
        form->state().OrderLocked = false;
        // The deadlines are shown relative to this date, so it has to match kInspection.
        form->findChild<QLineEdit*>(QStringLiteral("DateEdit1"))
            ->setText(QStringLiteral("12.03.2008"));
        const char* stations[] = {"Луговая", "Озёрная", "Ёлкино", "Речная"};
        for (int i = 0; i < entryCount; ++i) {
            DefectEntry entry;
            entry.Place = cp("Стр.") + QByteArray::number(i + 1);
            entry.FreeText = cp("Навести порядок.");
            // Day 39522, shown as 15.03.2008; a double click that takes effect must replace it.
            entry.Deadline = kInspection + 3;
            entry.ResponsibleIndex = 1;
            entry.SectionNo = QByteArray("3");
            // The four stations repeat in turn. They are unsorted, so a sort visibly moves the
            // entries.
            entry.Station = cp(stations[i % 4]);
            form->entries().push_back(entry);
        }
        // The form owns the table; this pointer is valid only as long as the form.
        view = form->findChild<QTableView*>(QStringLiteral("ListView1"));
    }

    // A missing name is recorded as a failure together with the name. EXPECT is used because
    // ASSERT works only in functions that return void.
    template <typename T> T* control(const char* name) const
    {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    // Gives -1 when no row is selected.
    int selected() const
    {
        const QModelIndexList rows = view->selectionModel()->selectedRows();
        return rows.isEmpty() ? -1 : rows.first().row();
    }
    QString cell(int row, int column) const
    {
        return view->model()->data(view->model()->index(row, column)).toString();
    }
    QStringList places() const
    {
        QStringList out;
        for (const DefectEntry& e : form->entries()) {
            out << fromCp1251(e.Place);
        }
        return out;
    }

    QTemporaryDir dir;
    RecordingDialogs dialogs;
    FixedClock clock;
    std::unique_ptr<TAForm1> form;
    QTableView* view = nullptr;
};

} // namespace

TEST(EntryListWindow, ReviewWithoutEntriesShowsTheMessage)
{
    Window w(0);
    w.form->Pred_SmotrClick();
    // The message carries 15 spaces on each side, and they are part of the expected text.
    EXPECT_EQ(w.dialogs.texts(RecordingDialogs::Kind::Message),
              QStringList({QString(15, QLatin1Char(' ')) + QStringLiteral("Нет неисправностей.") +
                           QString(15, QLatin1Char(' '))}));
    EXPECT_EQ(w.dialogs.beeps, std::vector<BeepKind>({BeepKind::Exclamation}));
    EXPECT_FALSE(w.form->state().InReviewMode);
    // isHidden() tells whether the widget itself was hidden, so it gives an answer even though the
    // form is never shown in this test; isVisible() would be false for any panel here.
    EXPECT_TRUE(w.control<QWidget>("Panel1")->isHidden());
}

TEST(EntryListWindow, EnteringAndLeavingReviewMode)
{
    Window w(3);
    w.form->show();
    // Qt gives a focus widget only for the active window, and the focus is checked after leaving
    // the mode.
    QApplication::setActiveWindow(w.form.get());
    w.form->Pred_SmotrClick();
    EXPECT_TRUE(w.form->state().InReviewMode);
    EXPECT_FALSE(w.control<QWidget>("Panel1")->isHidden());
    for (const char* name :
         {"Na_Print", "V_Word", "Dalee", "Dispr", "ComboBox_Dop", "ComboBox_DD", "Label_Dop1",
          "Edit1", "SpinEdit1", "ComboBox4", "ComboBox41", "ComboBox17", "Label_Responsible"}) {
        EXPECT_FALSE(w.control<QWidget>(name)->isEnabled()) << name;
    }
    for (const char* name : {"Dalle", "V_Wd", "N_Prt"}) {
        EXPECT_FALSE(w.control<QAction>(name)->isEnabled()) << name;
    }
    EXPECT_TRUE(w.control<QWidget>("GroupBox_Disp")->isHidden());
    EXPECT_EQ(w.control<QPushButton>("Exitt")->text(), QStringLiteral("Назад"));
    EXPECT_EQ(w.view->model()->rowCount(), 3);
    // The first display selects row 0 and uses up SelectFirstOnShow, so a later one leaves the
    // selection alone.
    EXPECT_EQ(w.selected(), 0);
    EXPECT_FALSE(w.form->state().SelectFirstOnShow);
    EXPECT_EQ(w.cell(2, 0), QStringLiteral("3"));
    EXPECT_EQ(w.cell(2, 1), QStringLiteral("Ёлкино"));
    EXPECT_EQ(w.cell(2, 2), QStringLiteral("Стр.3 - Навести порядок."));
    EXPECT_EQ(w.cell(2, 3), QStringLiteral("15.03.2008"));
    EXPECT_EQ(w.cell(2, 4), QStringLiteral("ПД-3"));

    const int widths[] = {25, 150, 365, 95, 80, 110};
    for (int c = 0; c < 6; ++c) {
        EXPECT_EQ(w.view->horizontalHeader()->sectionSize(c), widths[c]) << c;
    }
    // The limits of column 2 are 200 and 600, so 900 is cut to 600. Column 0 may not go below 20,
    // so 5 becomes 20.
    w.view->horizontalHeader()->resizeSection(2, 900); // dragged beyond its maximum
    EXPECT_EQ(w.view->horizontalHeader()->sectionSize(2), 600);
    w.view->horizontalHeader()->resizeSection(0, 5);
    EXPECT_EQ(w.view->horizontalHeader()->sectionSize(0), 20);

    w.form->Pred_SmotrClick(); // "Просмотр" again leaves
    EXPECT_FALSE(w.form->state().InReviewMode);
    EXPECT_TRUE(w.control<QWidget>("Panel1")->isHidden());
    EXPECT_EQ(w.control<QPushButton>("Exitt")->text(), QStringLiteral("Выход"));
    for (const char* name : {"Na_Print", "V_Word", "Dalee", "Dispr", "ComboBox_Dop", "Edit1"}) {
        EXPECT_TRUE(w.control<QWidget>(name)->isEnabled()) << name;
    }
    for (const char* name : {"Dalle", "V_Wd", "N_Prt"}) {
        EXPECT_TRUE(w.control<QAction>(name)->isEnabled()) << name;
    }
    EXPECT_TRUE(w.control<QWidget>("GroupBox_Disp")->isHidden());
    // Leaving the mode puts the cursor back into the input field, ready for the next entry.
    EXPECT_EQ(QApplication::focusWidget(), w.control<QWidget>("Edit1"));

    // Only the first entry into the display selects the first row.
    w.view->selectionModel()->clearSelection();
    w.form->Pred_SmotrClick();
    EXPECT_EQ(w.selected(), -1);
}

TEST(EntryListWindow, DeleteClickAndSort)
{
    Window w(3);
    w.form->Pred_SmotrClick();

    w.form->SelectRow(2);
    w.form->Udalit_L1Click();
    EXPECT_EQ(w.places(), QStringList({QStringLiteral("Стр.1"), QStringLiteral("Стр.2")}));
    EXPECT_EQ(w.view->model()->rowCount(), 2);
    // Row 2 no longer exists, so the selection moves up to the new last row.
    EXPECT_EQ(w.selected(), 1);
    // Deleting does not mark the document as modified, while a double click that changes a
    // deadline does.
    EXPECT_FALSE(w.form->state().Modified);

    w.form->SelectRow(0);
    w.form->Udalit_L1Click();
    EXPECT_EQ(w.places(), QStringList({QStringLiteral("Стр.2")}));
    EXPECT_EQ(w.cell(0, 0), QStringLiteral("1")); // renumbered
    // The entry that followed the deleted one has moved to row 0 and is selected, so the next
    // deletion needs no SelectRow.
    EXPECT_EQ(w.selected(), 0);

    w.form->Udalit_L1Click();
    EXPECT_TRUE(w.form->entries().empty());
    EXPECT_EQ(w.view->model()->rowCount(), 0);
    EXPECT_EQ(w.selected(), -1);

    Window s(4);
    s.form->Pred_SmotrClick();
    // A click below the last row selects the last row.
    s.view->selectionModel()->clearSelection();
    s.form->ListView1Click();
    EXPECT_EQ(s.selected(), 3);

    s.form->ListView1ColumnClick(1); // start-up state: column 1 ascending, so descending now
    // By station, descending: "Речная" (4), "Озёрная" (2), "Луговая" (1), "Ёлкино" (3).
    EXPECT_EQ(s.places(), QStringList({QStringLiteral("Стр.4"), QStringLiteral("Стр.2"),
                                       QStringLiteral("Стр.1"), QStringLiteral("Стр.3")}));
    EXPECT_EQ(s.cell(0, 1), QStringLiteral("Речная"));
    EXPECT_TRUE(s.view->isEnabled());
    // Makes column 0 the sort column without moving an entry, so the click on column 1 after it
    // starts ascending again.
    s.form->ListView1ColumnClick(0);
    s.form->ListView1ColumnClick(1);
    EXPECT_EQ(s.places(), QStringList({QStringLiteral("Стр.3"), QStringLiteral("Стр.1"),
                                       QStringLiteral("Стр.2"), QStringLiteral("Стр.4")}));

    // With the order locked the click must do nothing; otherwise the list would turn descending
    // and "Речная" would come first.
    s.form->state().OrderLocked = true;
    s.form->ListView1ColumnClick(1);
    EXPECT_EQ(s.cell(0, 1), QStringLiteral("Ёлкино"));
}

TEST(EntryListWindow, DoubleClickMakesTheSelectedEntryDueToday)
{
    {
        // The last day on which the double click still works: the deadline moves from day 39522 to
        // 39523.
        Window w(2, kInspection + 4);
        w.form->Pred_SmotrClick();
        w.form->SelectRow(1);
        w.form->ListView1DblClick();
        EXPECT_EQ(w.form->entries()[1].Deadline, kInspection + 4);
        EXPECT_EQ(w.cell(1, 3), QStringLiteral("16.03.2008"));
        EXPECT_TRUE(w.form->state().Modified);
    }
    {
        // One day later the click is refused, so the old deadline stays and the document does not
        // count as modified.
        Window w(2, kInspection + 5);
        w.form->Pred_SmotrClick();
        w.form->SelectRow(1);
        w.form->ListView1DblClick();
        EXPECT_EQ(w.form->entries()[1].Deadline, kInspection + 3);
        EXPECT_FALSE(w.form->state().Modified);
    }
    {
        Window w(1);
        w.form->Pred_SmotrClick();
        // No SelectRow is needed: opening the display has selected row 0. The clock stands on the
        // inspection day, so the new deadline equals that date and the word replaces it.
        w.form->ListView1DblClick();
        EXPECT_EQ(w.cell(0, 3), QStringLiteral("немедленно"));
    }
}
