/*
 * Checks the two real panels, TurnoutPanel and TrackPanel, against the caption data, the interlock
 * rules and the row composers. The fixture builds both panels for each test and looks controls up
 * by object name. Tests act on the widgets, then read both panels into one PanelState and compare
 * that with the rules or pass it to the composers. A QApplication has to exist before the first
 * panel, which the fixture arranges through its base class.
 */
#include "CompositionTestUtil.h"

#include "editor/catalogue/PanelCaptions.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/composition/PanelEntries.h"
#include "editor/composition/TrackPanel.h"
#include "editor/composition/TurnoutPanel.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace dorvant;

namespace {

// QApplication keeps referring to argc and argv for as long as it lives, so they are static like
// the application itself. The name is a writable array because argv holds pointers to non-const
// char. The first call creates the application and later calls return the same one.
QApplication& app()
{
    static int argc = 1;
    static char name[] = "test_panels";
    static char* argv[] = {name, nullptr};
    static QApplication application(argc, argv);
    return application;
}

// Constructed before the panels of the fixture.
struct WithApplication
{
    WithApplication() { app(); }
};

// Base classes are constructed before data members, so app() has run when turnout and track are
// built; Qt aborts when a widget is created without a QApplication. The test framework makes a new
// fixture object for every test, so no ticks carry over from one to the next.
class Panels : public ::testing::Test, private WithApplication
{
protected:
    // Looks in the turnout panel first, then in the track panel. The panel's own name is compared
    // separately because findChild searches descendants only. A control of another type than T is
    // not found, so the result is null both for an unknown name and for a wrong type. The
    // const_cast lets this const method hand out controls that tests can click.
    template <class T = QWidget> T* find(const char* name) const
    {
        const QString objectName = QString::fromLatin1(name);
        for (const QGroupBox* panel :
             {static_cast<const QGroupBox*>(&turnout), static_cast<const QGroupBox*>(&track)}) {
            if (panel->objectName() == objectName) {
                return qobject_cast<T*>(const_cast<QGroupBox*>(panel));
            }
            if (T* control = panel->findChild<T*>(objectName)) {
                return control;
            }
        }
        return nullptr;
    }

    // QAbstractButton covers check boxes and radio buttons alike. Line edits, combo boxes and a
    // null pointer give an empty string, which the caption test takes as having no caption.
    QString captionOf(const QWidget* widget) const
    {
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            return button->text();
        }
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            return label->text();
        }
        if (const auto* group = qobject_cast<const QGroupBox*>(widget)) {
            return group->title();
        }
        return QString();
    }

    // Both panels write into the same state, so the result is complete only if the second read
    // keeps what the first one put in.
    PanelState state() const
    {
        PanelState s;
        turnout.readState(s);
        track.readState(s);
        return s;
    }

    // The enabled state of every interlocked control agrees with the rule on the ticks.
    void expectInterlocks(const char* step) const
    {
        const PanelState s = state();
        for (const Interlock& rule : Interlocks()) {
            const QWidget* target = find(rule.target);
            // A failed assertion here leaves only this helper, not the calling test, and it keeps
            // the next line from using a null pointer.
            ASSERT_NE(target, nullptr) << rule.target;
            EXPECT_EQ(target->isEnabled(), InterlockEnabled(s, rule.target))
                << step << ": " << rule.target;
        }
    }

    TurnoutPanel turnout;
    TrackPanel track;
};

std::vector<int> codesOf(const EntryList& list)
{
    std::vector<int> codes;
    for (const DefectEntry& entry : list) {
        codes.push_back(entry.PhraseCode);
    }
    return codes;
}

} // namespace

TEST_F(Panels, CaptionsOfTheControlsGiveThePhraseTable)
{
    // The builder asks for texts by control name, so the same table can be made from live widgets
    // and from the data. A missing control is reported and then answered with empty bytes, so the
    // remaining names are still looked up.
    const PhraseTable fromPanels = PhraseTable::build([this](const char* name) {
        const QWidget* control = find(name);
        EXPECT_NE(control, nullptr) << name;
        return control ? toCp1251(captionOf(control)) : QByteArray();
    });
    const PhraseTable fromData = PhraseTable::fromCaptionData();
    // Phrase codes start at 1, so the last one is Size itself.
    for (int code = 1; code <= PhraseTable::Size; ++code) {
        EXPECT_EQ(fromPanels.phrase(code), fromData.phrase(code)) << "code " << code;
    }
}

TEST_F(Panels, EveryCaptionComesFromTheData)
{
    for (const ControlCaption& entry : PanelCaptions()) {
        const QWidget* control = find(entry.name);
        ASSERT_NE(control, nullptr) << entry.name;
        EXPECT_EQ(captionOf(control), QString::fromUtf8(entry.caption)) << entry.name;
    }
    // And no captioned control of the panels bypasses the data.
    for (const QGroupBox* panel :
         {static_cast<const QGroupBox*>(&turnout), static_cast<const QGroupBox*>(&track)}) {
        // This is the opposite direction to the loop above: from widgets to data. findChildren
        // returns descendants only, so the titles of the two panels themselves are not looked at
        // here.
        for (const QWidget* control : panel->findChildren<QWidget*>()) {
            if (!captionOf(control).isEmpty()) {
                const QByteArray name = control->objectName().toLatin1();
                EXPECT_NE(PanelCaption(name.constData()), nullptr) << name.constData();
            }
        }
    }
}

TEST_F(Panels, ControlsAndTheirInitialState)
{
    EXPECT_EQ(turnout.objectName(), QStringLiteral("GroupBox_Str"));
    EXPECT_EQ(track.objectName(), QStringLiteral("GroupBox_Put"));
    EXPECT_EQ(turnout.size(), QSize(855, 440));
    EXPECT_EQ(track.size(), QSize(855, 440));
    EXPECT_NE(find("Image2"), nullptr);
    EXPECT_NE(find("Image1"), nullptr);

    // The counts equal the lengths of the box lists in the entry tests, 74 and 33, so a box added
    // to a panel has to be added there too.
    EXPECT_EQ(turnout.findChildren<QCheckBox*>().size(), 74);
    EXPECT_EQ(track.findChildren<QCheckBox*>().size(), 33);
    for (const QCheckBox* box :
         turnout.findChildren<QCheckBox*>() + track.findChildren<QCheckBox*>()) {
        EXPECT_FALSE(box->isChecked()) << box->objectName().toStdString();
    }
    // These must be assertions that stop the test, because the lines below dereference the
    // results.
    ASSERT_NE(find<QRadioButton>("RadioBox71"), nullptr);
    ASSERT_NE(find<QRadioButton>("RadioBox72"), nullptr);
    EXPECT_TRUE(find<QRadioButton>("RadioBox71")->isChecked());
    EXPECT_FALSE(find<QRadioButton>("RadioBox72")->isChecked());

    for (const char* name : PanelTextControls()) {
        const QWidget* control = find(name);
        ASSERT_NE(control, nullptr) << name;
        EXPECT_TRUE(qobject_cast<const QLineEdit*>(control) ||
                    qobject_cast<const QComboBox*>(control))
            << name;
    }
    // The count of base plates starts at 1, the same value that a reset puts back.
    EXPECT_EQ(find<QLineEdit>("Edit311")->text(), QStringLiteral("1"));
    const struct
    {
        const char* name;
        QStringList items;
    } boxes[] = {
        {"ComboBox141", {"1", "2", "3"}},
        {"ComboBox71", {"1.3.1", "1.3.2", "2.5"}},
        {"ComboBox341", {"3", "4", "5", "6", "7", "8"}},
    };
    for (const auto& b : boxes) {
        const QComboBox* box = find<QComboBox>(b.name);
        ASSERT_NE(box, nullptr) << b.name;
        EXPECT_TRUE(box->isEditable()) << b.name;
        QStringList items;
        for (int i = 0; i < box->count(); ++i) {
            items << box->itemText(i);
        }
        EXPECT_EQ(items, b.items) << b.name;
        // A combo box selects its first item when items are added to an empty one, so the panel
        // has to clear the text. Otherwise an untouched panel would already give rows, such as
        // code 78 for a rod number of 1.
        EXPECT_TRUE(box->currentText().isEmpty()) << b.name;
    }

    for (const char* name :
         {"CheckBox133", "ComboBox71", "CheckBox78", "CheckBox79", "Label72", "Edit311"}) {
        EXPECT_FALSE(find(name)->isEnabled()) << name;
    }
    // Label73 goes with RadioBox71, which is checked at the start, and Label72 with RadioBox72.
    EXPECT_TRUE(find("Label73")->isEnabled());
    expectInterlocks("initial");
}

TEST_F(Panels, InterlocksFollowClicksAndNeverUntick)
{
    // A second click on a check box unticks it, so the order matters. 134 and 135 enable 133 and
    // are both cleared again, which leaves 133 ticked but disabled. 73 and 311 go on and off, and
    // the radio buttons change over three times.
    const char* const clicks[] = {
        "CheckBox134",
        "CheckBox133",
        "CheckBox135",
        "CheckBox134",
        "CheckBox135", // 133 disabled,
                       // ticked
        "CheckBox73",
        "CheckBox73",
        "RadioBox72",
        "RadioBox71",
        "RadioBox72",
        "CheckBox76",
        "CheckBox78",
        "CheckBox79",
        "CheckBox76", // 78, 79 disabled, ticked
        "CheckBox311",
        "CheckBox311",
        "CheckBox76",
        "CheckBox79",
    };
    // The test's own record of which boxes should be ticked, changed only by clicks. A box that an
    // interlock unticked would still be in it and would be noticed.
    std::set<std::string> ticked;
    for (const char* name : clicks) {
        QAbstractButton* button = find<QAbstractButton>(name);
        ASSERT_NE(button, nullptr) << name;
        // click() does nothing on a disabled button.
        button->setEnabled(true); // a user reaches it only while enabled; the rule is tested here
        button->click();
        expectInterlocks(name);
        const PanelState s = state();
        if (std::string_view(name).starts_with("CheckBox")) {
            // erase returns 0 when the box was not in the set, which means this click ticked it.
            // Radio buttons are left out, since the state keeps them apart from the ticks.
            if (!ticked.erase(name)) {
                ticked.insert(name);
            }
        }
        for (const std::string& box : ticked) {
            EXPECT_TRUE(s.isTicked(box)) << "after " << name << ": " << box;
        }
        // With every expected box found ticked above, equal sizes prove that no other box is
        // ticked.
        EXPECT_EQ(s.ticked.size(), ticked.size()) << name;
    }
    // Left over: 133 ticked without a side, 78 ticked, 79 ticked again and slabs ticked.
    EXPECT_TRUE(find("CheckBox133")->property("checked").toBool());
    EXPECT_FALSE(find("CheckBox133")->isEnabled());
    EXPECT_TRUE(find("CheckBox78")->isEnabled());
    EXPECT_TRUE(find("Label72")->isEnabled());
    EXPECT_FALSE(find("Label73")->isEnabled());
}

TEST_F(Panels, ReadWriteAndReset)
{
    find<QAbstractButton>("CheckBox131")->click();
    find<QAbstractButton>("CheckBox134")->click();
    find<QAbstractButton>("CheckBox133")->click();
    find<QAbstractButton>("CheckBox76")->click();
    find<QAbstractButton>("CheckBox79")->click();
    find<QAbstractButton>("RadioBox72")->click();
    find<QAbstractButton>("CheckBox73")->click();
    find<QAbstractButton>("CheckBox311")->click();
    find<QComboBox>("ComboBox141")->setEditText(QStringLiteral("2"));
    find<QComboBox>("ComboBox71")->setEditText(QStringLiteral("2.5"));
    find<QLineEdit>("Edit231")->setText(QStringLiteral("1530"));
    find<QLineEdit>("Edit311")->setText(QStringLiteral("3"));
    find<QLineEdit>("Edit13")->setText(QStringLiteral("5"));

    CompositionControls controls;
    controls.panels = state();
    // A reference, not a copy: it shows the first state only until the reset below changes
    // controls.
    const PanelState& read = controls.panels;
    EXPECT_EQ(read.ticked, (std::set<std::string, std::less<>>{
                               "CheckBox131", "CheckBox133", "CheckBox134", "CheckBox73",
                               "CheckBox76", "CheckBox79", "CheckBox311"}));
    EXPECT_TRUE(read.RadioBox72);
    EXPECT_EQ(read.text("ComboBox141"), "2");
    EXPECT_EQ(read.text("ComboBox71"), "2.5");
    EXPECT_EQ(read.text("Edit231"), "1530");
    EXPECT_EQ(read.text("Edit311"), "3");
    EXPECT_EQ(read.text("Edit13"), "5");
    EXPECT_EQ(read.text("Edit12"), "");

    // Writing a state back gives the same controls.
    PanelState other =
        panelWith({"CheckBox2215", "CheckBox36", "CheckBox78"}, {{"ComboBox341", "7"}});
    // Each panel is given the whole state and takes its own controls from it: 2215 belongs to the
    // turnout panel, 36 and 78 to the track panel. Controls that the state does not mention are
    // cleared, as the empty Edit231 shows. 78 stays ticked although 76 is not.
    turnout.writeState(other);
    track.writeState(other);
    EXPECT_EQ(state().ticked, other.ticked);
    EXPECT_FALSE(state().RadioBox72);
    EXPECT_EQ(find<QComboBox>("ComboBox341")->currentText(), QStringLiteral("7"));
    EXPECT_TRUE(find<QLineEdit>("Edit231")->text().isEmpty());
    expectInterlocks("written");

    // Brings the first state back to the widgets, so that the reset has something to clear. This
    // has to come before the reset, because read refers to the state that the reset changes.
    turnout.writeState(read);
    track.writeState(read);
    ResetCompositionPanel(controls, true);
    turnout.writeState(controls.panels);
    track.writeState(controls.panels);
    const PanelState after = state();
    EXPECT_TRUE(after.ticked.empty());
    EXPECT_FALSE(after.RadioBox72);
    EXPECT_EQ(after.text("ComboBox71"), "2.5"); // the road sign stays
    EXPECT_EQ(after.text("Edit311"), "1");
    EXPECT_EQ(after.text("Edit231"), "");
    EXPECT_EQ(after.text("ComboBox141"), "");
    for (const char* name :
         {"CheckBox133", "ComboBox71", "CheckBox78", "CheckBox79", "Label72", "Edit311"}) {
        EXPECT_FALSE(find(name)->isEnabled()) << name;
    }
    EXPECT_TRUE(find("Label73")->isEnabled());
}

// Follows ticks from the widgets to the rows. Only boxes are set, so rows that need a typed value
// do not appear: 82 to 91 for the turnout, and 92, 93 and the cluster for the track.
TEST_F(Panels, EveryBoxOfThePanelsReachesItsRow)
{
    for (QCheckBox* box : turnout.findChildren<QCheckBox*>() + track.findChildren<QCheckBox*>()) {
        // setChecked works on disabled boxes too, so the interlocked ones need no particular
        // order.
        box->setChecked(true);
    }
    const PanelState s = state();
    const DayNumber inspection = day("04.03.2010");
    DefectEntry current;
    EntryList list;
    ComposeTurnoutEntries(inspection, s, current, list);
    std::vector<int> expected;
    for (int code = 1; code <= 81; ++code) {
        // Single sides give way to both; 6 has no box; the rod needs its number.
        const std::set<int> absent{2, 3, 6, 15, 16, 19, 20, 78, 79, 80};
        if (!absent.count(code)) {
            expected.push_back(code);
        }
    }
    std::vector<int> codes = codesOf(list);
    // The composer returns table order, in which 54 comes before 7, while the expected codes were
    // collected in ascending order.
    std::sort(codes.begin(), codes.end());
    EXPECT_EQ(codes, expected);

    list.clear();
    ComposeTrackEntries(inspection, "5", s, current, list);
    codes = codesOf(list);
    // The 33 boxes give 30 rows in table order. The four zeros are composed texts: road sign,
    // slabs, guard rails and, after 101, the base plates.
    EXPECT_EQ(codes, (std::vector<int>{96,  0,   0,   0,   97,  98,  99,  100, 101, 0,
                                       102, 103, 104, 105, 106, 107, 108, 109, 110, 111,
                                       114, 115, 116, 112, 113, 117, 118, 119, 120, 121}));
}
