/*
 * Runs ComposeDefects, ResetCompositionPanel and the interlock rules on plain control values,
 * without a window. The compose tests start from filled(), which would be accepted, and change
 * what the case is about, so a refusal can be put down to that change. compose() passes hooks that
 * log their calls into the returned Press, which lets a test assert on side effects as well as on
 * entries. Together the cases fix the order of the checks, what a refusal leaves alone, and what a
 * successful press clears or keeps.
 */
#include "CompositionTestUtil.h"

#include "editor/catalogue/Deadlines.h"
#include "editor/composition/ComposeDefects.h"

#include <gtest/gtest.h>

using namespace dorvant;

namespace {

// Must stay the same day as DateEdit1 in filled(), because the expected deadlines are counted from
// it. It is a Thursday: 5 days on is Tuesday 9 March, with no shift.
const DayNumber I = day("04.03.2010");

// A header that passes every check, the place Стр.12 and one ticked box.
CompositionControls filled()
{
    CompositionControls controls;
    controls.DateEdit1 = "04.03.2010";
    controls.ComboBoxNO = "3";
    controls.ComboBox2 = cp("Луговая");
    controls.Edit6 = cp("Петров");
    controls.Edit1 = cp("Стр.12");
    // The place "Стр.12" counts as a turnout, so this tick yields an entry with code 1. For a
    // track place the same tick yields nothing.
    controls.panels.setTicked("CheckBox131", true);
    return controls;
}

// Everything one call can change apart from the controls, which the caller holds itself.
struct Press
{
    ComposeOutcome outcome;
    EntryList list;
    // Passed in as the starting entry. A ResponsibleText set here beforehand shows up in the
    // appended entries unless the press supplies a name of its own.
    DefectEntry current;
    DocumentState state;
    std::vector<std::string> calls;
};

// The controls are changed in place, normalised and reset, so a test inspects its own object
// afterwards. The hooks refer to the local run and must not be called once this function has
// returned.
Press compose(CompositionControls& controls)
{
    Press run;
    ComposeHooks hooks;
    hooks.learnExtraDefect = [&run](const QByteArray& text, DayNumber deadline,
                                    DayNumber inspection) {
        run.calls.push_back("learn " + fromCp1251(text).toStdString() + " " +
                            shortDateText(deadline).toStdString() + " " +
                            shortDateText(inspection).toStdString());
    };
    // Logs the list size at the moment of the call, so "rows 3" proves that the entries were
    // already appended when the hook ran.
    hooks.setRowCount = [&run] { run.calls.push_back("rows " + std::to_string(run.list.size())); };
    run.outcome = ComposeDefects(controls, run.current, run.list, run.state, hooks);
    return run;
}

} // namespace

// Several rows break two rules at once, and the message that comes out shows which check runs
// first: equal pickets, then the place, and the missing term ahead of the station.
TEST(ComposeDefects, ChecksInOrderWithMessageAndFocus)
{
    using Change = void (*)(CompositionControls&);
    const struct
    {
        const char* what;
        Change change;
        const char* message;
        // A missing station, foreman or section share one message and one focus, ComboBox2,
        // whichever of the three is empty.
        const char* focus;
    } cases[] = {
        {"place Стр. without picket", [](CompositionControls& c) { c.Edit1 = cp("Стр."); },
         "Отсутствует место недостатков.", "Edit1"},
        {"empty place without picket", [](CompositionControls& c) { c.Edit1.clear(); },
         "Отсутствует место недостатков.", "Edit1"},
        {"no place and no station",
         [](CompositionControls& c) {
             // Place and station are both missing; the place message wins, so that check comes
             // before the header check.
             c.Edit1.clear();
             c.ComboBox2.clear();
         },
         "Отсутствует место недостатков.", "Edit1"},
        {"equal pickets",
         [](CompositionControls& c) {
             c.ComboBox4 = "4";
             c.ComboBox41 = "4";
         },
         "Равные пикеты.", "ComboBox41"},
        {"equal pickets and no place",
         [](CompositionControls& c) {
             // The place is missing too, yet the pickets are reported, so they are compared first.
             c.Edit1.clear();
             c.ComboBox4 = "4";
             c.ComboBox41 = "4";
         },
         "Равные пикеты.", "ComboBox41"},
        {"additional defect without term",
         [](CompositionControls& c) {
             // The station is missing as well, but the absent term is reported before it.
             c.ComboBox_Dop = cp("заменить знак");
             c.ComboBox2.clear();
         },
         "Не указан срок исполнения для дополнительного пункта.", "ComboBox_DD"},
        {"no station", [](CompositionControls& c) { c.ComboBox2.clear(); },
         "Не указаны станция/перегон проверки или ПД.", "ComboBox2"},
        {"no foreman", [](CompositionControls& c) { c.Edit6.clear(); },
         "Не указаны станция/перегон проверки или ПД.", "ComboBox2"},
        {"no section", [](CompositionControls& c) { c.ComboBoxNO.clear(); },
         "Не указаны станция/перегон проверки или ПД.", "ComboBox2"},
    };
    for (const auto& c : cases) {
        CompositionControls controls = filled();
        // Lower case on purpose: a successful press would capitalise the name, so finding it
        // unchanged shows that a refusal comes before names are normalised.
        controls.ComboBox7 = cp("сидоров");
        c.change(controls);
        const CompositionControls before = controls;
        Press run = compose(controls);
        EXPECT_FALSE(run.outcome.composed) << c.what;
        EXPECT_EQ(fromCp1251(run.outcome.message), QString::fromUtf8(c.message)) << c.what;
        EXPECT_STREQ(run.outcome.focus, c.focus) << c.what;
        EXPECT_TRUE(run.list.empty()) << c.what;
        EXPECT_TRUE(run.calls.empty()) << c.what;
        EXPECT_FALSE(run.state.Modified) << c.what;
        // The panels keep their ticks and the header its texts, to be corrected.
        EXPECT_TRUE(controls.panels.isTicked("CheckBox131")) << c.what;
        EXPECT_EQ(controls.Edit1, before.Edit1) << c.what;
        EXPECT_EQ(controls.ComboBox2, before.ComboBox2) << c.what;
        EXPECT_EQ(controls.ComboBox7, before.ComboBox7) << c.what;
    }
}

TEST(ComposeDefects, InvalidInspectionDateAppendsNothing)
{
    // An impossible day, a blank input mask, an empty text and words all have to end in the same
    // exception, not in an outcome with a message.
    for (const char* date : {"31.02.2010", "  .  .    ", "", "4 марта"}) {
        CompositionControls controls = filled();
        controls.DateEdit1 = cp(date);
        // This and the foreman are typed in lower case so that the spelling left behind shows how
        // far the call got before it threw.
        controls.ComboBox2 = cp("луговая - озёрная");
        controls.Edit6 = cp("петров");
        controls.ComboBox_Dop = cp("заменить знак");
        // With a term given, the check for a missing term cannot be what stops the call.
        controls.ComboBox_DD = cp("1 день");
        EntryList list;
        DefectEntry current;
        DocumentState state;
        EXPECT_THROW(ComposeDefects(controls, current, list, state), InvalidDateError) << date;
        EXPECT_TRUE(list.empty());
        EXPECT_FALSE(state.Modified);
        // The stretch was already normalised; the rest waits for a valid date.
        EXPECT_EQ(fromCp1251(controls.ComboBox2), QStringLiteral("Луговая - Озёрная"));
        EXPECT_EQ(fromCp1251(controls.Edit6), QStringLiteral("петров"));
        EXPECT_TRUE(controls.panels.isTicked("CheckBox131"));
        EXPECT_FALSE(controls.ComboBox_Dop.isEmpty());
    }
}

// A press with several entries must give each of them the same place, responsible person, station
// and section, then tidy the controls for the next place.
TEST(ComposeDefects, SharedFieldsHeaderAndReset)
{
    CompositionControls controls = filled();
    controls.ComboBox2 = cp("луговая - озёрная");
    // One digit too many: the entries are expected to hold only "12".
    controls.ComboBoxNO = "123";
    controls.Edit6 = cp("петров");
    controls.Edit4 = cp("иванов");
    // The leading space has to go as well as the small letter; the result is "Сидоров".
    controls.ComboBox7 = cp(" сидоров");
    controls.ComboBox8 = cp("ли"); // under three letters: unchanged
    controls.SpinEdit1 = 245;
    controls.ComboBox4 = "3";
    controls.ComboBox41 = "4";
    controls.ComboBox17 = cp("ПЧ");
    controls.ComboBox_Dop = cp("заменить знак");
    controls.ComboBox_DD = cp("2 месяца");
    controls.panels.setText("ComboBox71", "2.5");
    controls.panels.setText("Edit231", "1530");

    Press run = compose(controls);
    ASSERT_TRUE(run.outcome.composed);
    EXPECT_STREQ(run.outcome.focus, "Edit1");
    // CheckBox131 gives code 1, the text in Edit231 gives 82, and the additional defect comes last
    // with code 0. The free texts gain a capital letter where needed and a closing full stop.
    // ComboBox71 is filled but adds no entry. The last deadline, 60 days on, is Monday 3 May.
    expectEntries(run.list,
                  {{1, WorkdayDeadline(I, 21)},
                   {82, WorkdayDeadline(I, 5), QStringLiteral("1530.")},
                   {0, WorkdayDeadline(I, 60), QStringLiteral("Заменить знак.")}},
                  "press");
    for (const DefectEntry& entry : run.list) {
        EXPECT_EQ(fromCp1251(entry.Place), QStringLiteral("Стр.12 (245 км 3-4 пк)"));
        EXPECT_EQ(entry.ResponsibleIndex, 4);
        EXPECT_EQ(fromCp1251(entry.Station), QStringLiteral("Луговая - Озёрная"));
        EXPECT_EQ(entry.SectionNo.text(), "12");
    }
    // The learning hook gets the defect as typed, without the capital and full stop the entry has,
    // and runs before the row count is set.
    EXPECT_EQ(run.calls,
              (std::vector<std::string>{"learn заменить знак 03.05.2010 04.03.2010", "rows 3"}));
    EXPECT_TRUE(run.state.Modified);

    EXPECT_EQ(fromCp1251(controls.ComboBox2), QStringLiteral("Луговая - Озёрная"));
    EXPECT_EQ(fromCp1251(controls.Edit6), QStringLiteral("Петров"));
    EXPECT_EQ(fromCp1251(controls.Edit4), QStringLiteral("Иванов"));
    EXPECT_EQ(fromCp1251(controls.ComboBox7), QStringLiteral("Сидоров"));
    EXPECT_EQ(fromCp1251(controls.ComboBox8), QStringLiteral("ли"));

    // Reset for the next place: the kilometre, the road sign and the header stay.
    EXPECT_TRUE(controls.panels.ticked.empty());
    EXPECT_EQ(controls.panels.text("Edit231"), "");
    EXPECT_EQ(controls.panels.text("ComboBox71"), "2.5");
    EXPECT_EQ(fromCp1251(controls.Edit1), QStringLiteral("Стр."));
    EXPECT_EQ(controls.SpinEdit1, 245);
    EXPECT_TRUE(controls.ComboBox4.isEmpty());
    EXPECT_TRUE(controls.ComboBox41.isEmpty());
    EXPECT_TRUE(controls.ComboBox_Dop.isEmpty());
    EXPECT_TRUE(controls.ComboBox_DD.isEmpty());
    EXPECT_EQ(fromCp1251(controls.ComboBox17), QStringLiteral("ПД"));
    EXPECT_EQ(controls.DateEdit1, "04.03.2010");
}

// Each case has both CheckBox131 and CheckBox71 ticked, and the place decides which one counts.
// "Стр." gives code 1 from the turnout panel; the others, including "Стр 5" with its space, give
// code 94 from the track panel.
TEST(ComposeDefects, PanelByPlaceResponsibleAndAdditionalDefect)
{
    const struct
    {
        const char* what;
        const char* edit;
        const char* picket;
        const char* responsible;
        const char* extra;
        const char* term;
        // In these rows ПДБ gives 0, ПД 1 and ПЧЗ 3, while a name or an empty text gives 5. Only
        // with 5 is the text taken from the control; otherwise the previous text stays in the
        // entry.
        int responsibleIndex;
        const char* responsibleText;
        std::vector<Expected> expected;
    } cases[] = {
        {"turnout Стр. with a picket",
         "Стр.",
         "3",
         "ПД",
         "",
         "",
         1,
         "прежний",
         {{1, WorkdayDeadline(I, 21), QString(), QStringLiteral("Стр. (0 км 3 пк)")}}},
        {"station track",
         "3",
         "",
         "Иванов",
         "",
         "",
         5,
         "Иванов",
         {{94, WorkdayDeadline(I, 7), QString(), QStringLiteral("3 путь")}}},
        {"kilometre only is a crossing",
         "",
         "3",
         "",
         "",
         "",
         5,
         "",
         {{94, WorkdayDeadline(I, 7), QString(), QStringLiteral("Переезд 0 км 3 пк")}}},
        {"typed term",
         "Стр 5",
         "",
         "ПЧЗ",
         "заменить знак",
         "5 дней",
         3,
         "прежний",
         {{94, WorkdayDeadline(I, 7)},
          {0, WorkdayDeadline(I, 7), QStringLiteral("Заменить знак."), QStringLiteral("Стр 5")}}},
        {"full stop kept",
         "5",
         "",
         "ПДБ",
         "очистить кювет.",
         "1 день",
         0,
         "прежний",
         {{94, WorkdayDeadline(I, 7)},
          {0, WorkdayDeadline(I, 1), QStringLiteral("Очистить кювет."), QStringLiteral("5 путь")}}},
    };
    for (const auto& c : cases) {
        CompositionControls controls = filled();
        controls.Edit1 = cp(c.edit);
        controls.ComboBox4 = cp(c.picket);
        controls.ComboBox17 = cp(c.responsible);
        controls.ComboBox_Dop = cp(c.extra);
        controls.ComboBox_DD = cp(c.term);
        controls.panels.setTicked("CheckBox71", true);
        Press run;
        // A recognisable old value, to tell a text that was left alone from one that was
        // overwritten. compose() starts with a blank entry, so the call is made directly here.
        run.current.ResponsibleText = cp("прежний");
        run.outcome = ComposeDefects(controls, run.current, run.list, run.state);
        ASSERT_TRUE(run.outcome.composed) << c.what;
        expectEntries(run.list, c.expected, c.what);
        for (const DefectEntry& entry : run.list) {
            EXPECT_EQ(entry.ResponsibleIndex, c.responsibleIndex) << c.what;
            EXPECT_EQ(fromCp1251(entry.ResponsibleText), QString::fromUtf8(c.responsibleText))
                << c.what;
        }
    }
}

TEST(ComposeDefects, NothingTickedStillMarksModifiedAndResets)
{
    CompositionControls controls = filled();
    // Replaces the whole panel state, which drops the tick set by filled() and leaves nothing to
    // append.
    controls.panels = PanelState();
    controls.Edit6 = cp("петров");
    Press run = compose(controls);
    EXPECT_TRUE(run.outcome.composed);
    EXPECT_TRUE(run.list.empty());
    // The document counts as modified although no entry was added.
    EXPECT_TRUE(run.state.Modified);
    EXPECT_EQ(run.calls, (std::vector<std::string>{"rows 0"}));
    EXPECT_EQ(fromCp1251(controls.Edit6), QStringLiteral("Петров"));
    EXPECT_EQ(fromCp1251(controls.Edit1), QStringLiteral("Стр."));
}

TEST(ComposeDefects, AdditionalDefectIsCutTo250Bytes)
{
    CompositionControls controls = filled();
    // The first letter is raised and the text cut to 'A' plus 249 letters, 250 bytes in all, which
    // leaves no room for the full stop.
    controls.ComboBox_Dop = QByteArray(260, 'a');
    controls.ComboBox_DD = cp("1 год");
    Press run = compose(controls);
    // Entry 0 comes from the box ticked in filled(), so the additional defect is entry 1.
    ASSERT_EQ(run.list.size(), 2u);
    EXPECT_EQ(run.list[1].FreeText.text(), 'A' + QByteArray(249, 'a'));
    EXPECT_EQ(run.list[1].Deadline, WorkdayDeadline(I, 365));

    controls = filled();
    // The limit counts the full stop: 249 letters and the stop make exactly 250 bytes, so nothing
    // is lost.
    controls.ComboBox_Dop = QByteArray(249, 'b');
    controls.ComboBox_DD = cp("1 год");
    run = compose(controls);
    ASSERT_EQ(run.list.size(), 2u);
    EXPECT_EQ(run.list[1].FreeText.text(), 'B' + QByteArray(248, 'b') + '.');
}

TEST(ResetCompositionPanel, ClearsKeepsAndFocuses)
{
    CompositionControls controls = filled();
    controls.DateEdit1 = "05.03.2010";
    controls.SpinEdit1 = 12;
    controls.ComboBox4 = "1";
    controls.ComboBox41 = "2";
    controls.ComboBox17 = cp("Иванов");
    controls.ComboBox_Dop = cp("x");
    controls.ComboBox_DD = cp("1 день");
    controls.Edit1 = "7";
    // Every text control gets the same value, so the loop below can tell the one that keeps its
    // text from those that are reset.
    for (const char* name : PanelTextControls()) {
        controls.panels.setText(name, "9");
    }
    for (const char* box : {"CheckBox133", "CheckBox78", "CheckBox311", "RadioBox72"}) {
        controls.panels.setTicked(box, true);
    }

    // Copied before the first reset so that both calls start from the same filled state. The flag
    // decides only whether a control to focus is named.
    CompositionControls kept = controls;
    EXPECT_EQ(ResetCompositionPanel(controls, false), nullptr);
    EXPECT_STREQ(ResetCompositionPanel(kept, true), "Edit1");

    EXPECT_TRUE(controls.panels.ticked.empty());
    // RadioBox71 reads as ticked even with the set of ticks empty: it is the default once
    // RadioBox72 is cleared.
    EXPECT_TRUE(controls.panels.isTicked("RadioBox71"));
    for (const char* name : PanelTextControls()) {
        const std::string_view control(name);
        // ComboBox71 keeps its text, Edit311 goes back to "1" and the other controls are emptied.
        const QByteArray expected =
            control == "ComboBox71" ? "9" : (control == "Edit311" ? "1" : "");
        EXPECT_EQ(controls.panels.text(name), expected) << name;
    }
    EXPECT_EQ(fromCp1251(controls.Edit1), QStringLiteral("Стр."));
    EXPECT_EQ(fromCp1251(controls.ComboBox17), QStringLiteral("ПД"));
    EXPECT_TRUE(controls.ComboBox4.isEmpty() && controls.ComboBox41.isEmpty());
    EXPECT_TRUE(controls.ComboBox_Dop.isEmpty() && controls.ComboBox_DD.isEmpty());
    EXPECT_EQ(controls.SpinEdit1, 12);
    EXPECT_EQ(controls.DateEdit1, "05.03.2010");
    EXPECT_EQ(fromCp1251(controls.ComboBox2), QStringLiteral("Луговая"));
}

TEST(Interlocks, EnabledStatesFollowTheTicks)
{
    const struct
    {
        const char* what;
        PanelState panel;
        std::vector<const char*> enabled; // of the governed controls
    } cases[] = {
        {"initial", PanelState(), {"Label73"}},
        {"right switch rail", panelWith({"CheckBox134"}), {"CheckBox133", "Label73"}},
        {"left switch rail", panelWith({"CheckBox135"}), {"CheckBox133", "Label73"}},
        {"adjoining rails alone", panelWith({"CheckBox133"}), {"Label73"}},
        {"road sign", panelWith({"CheckBox73"}), {"ComboBox71", "Label73"}},
        {"replace", panelWith({"RadioBox72"}), {}},
        {"slabs", panelWith({"CheckBox76"}), {"CheckBox78", "CheckBox79", "Label73"}},
        {"outer side without slabs", panelWith({"CheckBox78"}), {"Label72", "Label73"}},
        {"inner side",
         panelWith({"CheckBox76", "CheckBox79"}),
         {"CheckBox78", "CheckBox79", "Label72", "Label73"}},
        {"base plates", panelWith({"CheckBox311"}), {"Label73", "Edit311"}},
    };
    // Each rule's target is checked in every case, and one not listed must be disabled. A new
    // interlock therefore has to be added to each row in which it is enabled.
    for (const auto& c : cases) {
        for (const Interlock& rule : Interlocks()) {
            const bool expected =
                std::find_if(c.enabled.begin(), c.enabled.end(), [&](const char* name) {
                    // Comparing through string_view matches the characters; two plain char
                    // pointers would be compared by address.
                    return std::string_view(name) == rule.target;
                }) != c.enabled.end();
            EXPECT_EQ(InterlockEnabled(c.panel, rule.target), expected)
                << c.what << ": " << rule.target;
        }
    }
    // No rule governs this box, since the initial case would otherwise expect it disabled, and
    // such a control counts as enabled.
    EXPECT_TRUE(InterlockEnabled(PanelState(), "CheckBox131"));
}
