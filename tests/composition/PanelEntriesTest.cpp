/*
 * Checks the rows that ComposeTurnoutEntries and ComposeTrackEntries make from a PanelState:
 * phrase codes, deadlines, composed texts, places and their order. Each test fills a state by hand
 * or through panelWith, passes it on with a staging record named current, and compares the
 * resulting list with expected rows. No widgets are built here; the state stands for what the
 * panels would report. The staging record counts on both sides of a call: its shared fields go
 * into the rows, and its place must come out unchanged.
 */
#include "CompositionTestUtil.h"

#include "editor/catalogue/Deadlines.h"
#include "editor/composition/PanelEntries.h"

#include <gtest/gtest.h>

using namespace dorvant;

namespace {

const DayNumber I = day("04.03.2010"); // a Thursday; 8 March is the Monday after
// The expected dates come from WorkdayDeadline rather than from literal dates, so the tests pin
// the number of days given to each row. The count may be negative: a cluster of 8 is expected at
// -5.
DayNumber due(int days)
{
    return WorkdayDeadline(I, days);
}

// Every check box of the turnout panel.
const char* const kTurnoutBoxes[] = {
    "CheckBox131",  "CheckBox134",  "CheckBox135",  "CheckBox133",  "CheckBox132",  "CheckBox136",
    "CheckBox137",  "CheckBox138",  "CheckBox128",  "CheckBox129",  "CheckBox1210", "CheckBox111",
    "CheckBox115",  "CheckBox116",  "CheckBox112",  "CheckBox113",  "CheckBox126",  "CheckBox127",
    "CheckBox122",  "CheckBox123",  "CheckBox1233", "CheckBox124",  "CheckBox125",  "CheckBox144",
    "CheckBox145",  "CheckBox146",  "CheckBox147",  "CheckBox1411", "CheckBox1412", "CheckBox148",
    "CheckBox149",  "CheckBox1414", "CheckBox1415", "CheckBox204",  "CheckBox205",  "CheckBox2011",
    "CheckBox2012", "CheckBox206",  "CheckBox207",  "CheckBox2014", "CheckBox2015", "CheckBox2017",
    "CheckBox2018", "CheckBox208",  "CheckBox209",  "CheckBox222",  "CheckBox223",  "CheckBox225",
    "CheckBox226",  "CheckBox228",  "CheckBox229",  "CheckBox2214", "CheckBox2215", "CheckBox241",
    "CheckBox242",  "CheckBox243",  "CheckBox244",  "CheckBox251",  "CheckBox252",  "CheckBox253",
    "CheckBox254",  "CheckBox261",  "CheckBox262",  "CheckBox263",  "CheckBox264",  "CheckBox271",
    "CheckBox272",  "CheckBox273",  "CheckBox274",  "CheckBox281",  "CheckBox282",  "CheckBox283",
    "CheckBox284",  "CheckBox270",
};

// The 33 check boxes of the track panel. Ticked together they give only 30 rows, because 71 with
// 72 share one row and 76 with 78 and 79 share another. The order of the names has no effect,
// since the state keeps its ticks in a sorted set.
const char* const kTrackBoxes[] = {
    "CheckBox71",  "CheckBox72",  "CheckBox73",  "CheckBox76",  "CheckBox78",  "CheckBox79",
    "CheckBox77",  "CheckBox172", "CheckBox171", "CheckBox173", "CheckBox310", "CheckBox311",
    "CheckBox312", "CheckBox313", "CheckBox300", "CheckBox301", "CheckBox302", "CheckBox303",
    "CheckBox330", "CheckBox331", "CheckBox333", "CheckBox334", "CheckBox335", "CheckBox332",
    "CheckBox320", "CheckBox321", "CheckBox322", "CheckBox340", "CheckBox341", "CheckBox342",
    "CheckBox35",  "CheckBox36",  "CheckBox399",
};

// Takes the staging record by value, so whatever the composer does to it stays inside this call
// and the caller can still compare rows with its own copy.
EntryList turnout(const PanelState& panel, DefectEntry current = {})
{
    EntryList list;
    ComposeTurnoutEntries(I, panel, current, list);
    return list;
}

} // namespace

// The 74 ticks give 71 rows: 134, 135 and 133 make two rows instead of three, and 126 with 127 and
// 124 with 125 make one each. The combo box adds one row and the ten edits add ten, so 82 rows are
// expected.
TEST(TurnoutEntries, EveryBoxInTableOrderWithItsDeadline)
{
    PanelState panel;
    for (const char* box : kTurnoutBoxes) {
        panel.setTicked(box, true);
    }
    // The values alternate: odd edit numbers hold a gauge and even ones a level. For i = 0 the
    // name is Edit231 with 1530, for i = 9 it is Edit2310 with 10.
    const char* const values[] = {"1530", "6", "1524", "4", "1520", "2", "1522", "8", "1526", "10"};
    for (int i = 0; i < 10; ++i) {
        panel.setText("Edit23" + std::to_string(i + 1), values[i]);
    }
    // The rod number selects the phrase: 1 gives code 78, 2 gives 79 and 3 gives 80. No check box
    // takes part.
    panel.setText("ComboBox141", "2");

    std::vector<Expected> expected;
    // Appends one row per code, all with the same deadline. The calls below must follow the order
    // of the composed list, because the order is part of what is checked.
    const auto add = [&](int days, std::initializer_list<int> codes) {
        for (int code : codes) {
            expected.push_back({code, due(days)});
        }
    };
    add(21, {1});
    // Codes 2 and 3 are missing because both switch rails are ticked together with the adjoining
    // rails box, which turns the pair into 4 and 5.
    add(30, {4, 5});
    // The order of the rows is not the order of the codes: 54 to 57 come before 7. Sorting this
    // list by code would break the test.
    add(14, {54, 55, 56, 57, 7});
    add(3, {8, 9});
    // Code 38 stands for both roots and replaces the single sides 15 and 16.
    add(5, {10, 11, 12, 13, 14, 38});
    add(3, {17});
    add(14, {18});
    // Code 39 stands for both sags and replaces 19 and 20, in the same way as 38 does for the
    // roots.
    add(7, {39, 21});
    add(3, {22, 23, 24, 25, 26});
    add(5, {27, 28, 29, 30, 31});
    add(1, {79});
    add(14, {32, 33});
    add(7, {34, 35, 36, 37});
    add(14, {40, 41});
    add(2, {42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53});
    add(5, {58, 59, 60, 61, 62, 63, 64, 65});
    add(30, {66, 67, 68, 69});
    add(3, {70, 71, 72, 73, 74, 75, 76, 77});
    add(5, {81});
    // The typed value goes into the free text of the row. A gauge gets a full stop and a level
    // gets the unit as well. All five gauges come before the five levels, although the edits
    // alternate: Edit231 gives row 82 and Edit232 gives row 87.
    expected.push_back({82, due(5), QStringLiteral("1530.")});
    expected.push_back({83, due(5), QStringLiteral("1524.")});
    expected.push_back({84, due(5), QStringLiteral("1520.")});
    expected.push_back({85, due(5), QStringLiteral("1522.")});
    expected.push_back({86, due(5), QStringLiteral("1526.")});
    expected.push_back({87, due(10), QStringLiteral("6 мм.")});
    expected.push_back({88, due(10), QStringLiteral("4 мм.")});
    expected.push_back({89, due(10), QStringLiteral("2 мм.")});
    expected.push_back({90, due(10), QStringLiteral("8 мм.")});
    expected.push_back({91, due(10), QStringLiteral("10 мм.")});
    expectEntries(turnout(panel), expected, "every box");
}

// Covers the boxes that change each other's rows. Two ticked sides stay two rows for the switch
// rails but merge into one for roots and sags, and the adjoining rails box gives nothing without a
// side. The rod number must match exactly: " 1" with a leading blank gives no row, and neither
// does 4. Level text is not parsed, so words pass through with the unit added.
TEST(TurnoutEntries, PairsAndChoices)
{
    const struct
    {
        const char* what;
        PanelState panel;
        std::vector<Expected> expected;
    } cases[] = {
        {"nothing", PanelState(), {}},
        {"right switch rail", panelWith({"CheckBox134"}), {{2, due(30)}}},
        {"left switch rail", panelWith({"CheckBox135"}), {{3, due(30)}}},
        {"both switch rails",
         panelWith({"CheckBox134", "CheckBox135"}),
         {{2, due(30)}, {3, due(30)}}},
        {"both with adjoining rails",
         panelWith({"CheckBox135", "CheckBox134", "CheckBox133"}),
         {{4, due(30)}, {5, due(30)}}},
        {"adjoining rails alone", panelWith({"CheckBox133"}), {}},
        {"left root", panelWith({"CheckBox126"}), {{15, due(5)}}},
        {"right root", panelWith({"CheckBox127"}), {{16, due(5)}}},
        {"both roots", panelWith({"CheckBox127", "CheckBox126"}), {{38, due(5)}}},
        {"left sag", panelWith({"CheckBox124"}), {{19, due(7)}}},
        {"right sag", panelWith({"CheckBox125"}), {{20, due(7)}}},
        {"both sags and stops",
         panelWith({"CheckBox125", "CheckBox124", "CheckBox1233"}),
         {{39, due(7)}, {21, due(7)}}},
        {"rod 1", panelWith({}, {{"ComboBox141", "1"}}), {{78, due(1)}}},
        {"rod 3", panelWith({}, {{"ComboBox141", "3"}}), {{80, due(1)}}},
        {"rod 4", panelWith({}, {{"ComboBox141", "4"}}), {}},
        {"rod blank 1", panelWith({}, {{"ComboBox141", " 1"}}), {}},
        {"gauge and level",
         panelWith({}, {{"Edit231", "1530"}, {"Edit232", "6"}}),
         {{82, due(5), QStringLiteral("1530.")}, {87, due(10), QStringLiteral("6 мм.")}}},
        {"a level typed as text",
         panelWith({}, {{"Edit2310", "не более 4"}}),
         {{91, due(10), QStringLiteral("не более 4 мм.")}}},
        {"order of the table, not of ticking",
         panelWith({"CheckBox270", "CheckBox209", "CheckBox131"}),
         {{1, due(21)}, {53, due(2)}, {81, due(5)}}},
    };
    for (const auto& c : cases) {
        expectEntries(turnout(c.panel), c.expected, c.what);
    }
}

// The rows are built from the staging record, so place, responsible person, station and section
// must appear in each of them.
TEST(TurnoutEntries, KeepTheSharedFieldsOfTheStagingRecord)
{
    DefectEntry current;
    current.Place = cp("Стр.12");
    current.ResponsibleIndex = 5;
    current.ResponsibleText = cp("Иванов");
    current.Station = cp("Луговая");
    current.SectionNo = "3";
    // Set to a real date on purpose: the rows must come out with 0 here, so a plain copy of the
    // staging record would fail.
    current.EliminationDate = day("01.01.2010");
    const EntryList list = turnout(panelWith({"CheckBox131", "CheckBox122"}), current);
    ASSERT_EQ(list.size(), 2u);
    for (const DefectEntry& entry : list) {
        EXPECT_EQ(entry.Place, current.Place);
        EXPECT_EQ(entry.ResponsibleIndex, 5);
        EXPECT_EQ(entry.ResponsibleText, current.ResponsibleText);
        EXPECT_EQ(entry.Station, current.Station);
        EXPECT_EQ(entry.SectionNo, current.SectionNo);
        EXPECT_EQ(entry.EliminationDate, 0);
    }
}

// The 30 rows of the check boxes are joined by three that need only a text: 92 from Edit12, 93
// from Edit13 and the cluster row from ComboBox341. RadioBox72 is left off, which selects the
// wording for laying slabs and guard rails rather than for replacing them.
TEST(TrackEntries, EveryBoxInTableOrderWithItsDeadline)
{
    PanelState panel;
    for (const char* box : kTrackBoxes) {
        panel.setTicked(box, true);
    }
    panel.setText("ComboBox71", "1.3.2");
    panel.setText("Edit12", "24");
    panel.setText("Edit13", "5");
    panel.setText("Edit311", "3");
    panel.setText("ComboBox341", "4");
    DefectEntry current;
    current.Place = cp("12 км 3 пк");
    EntryList list;
    // The empty second argument is the place edit. Being empty, it makes the composer put a prefix
    // before the place in the crossing rows.
    ComposeTrackEntries(I, QByteArray(), panel, current, list);

    // Only the first four rows, for the crossing, carry the prefix. From code 92 on the place is
    // the plain one again.
    const QString crossing = QStringLiteral("Переезд 12 км 3 пк");
    const QString track = QStringLiteral("12 км 3 пк");
    expectEntries(
        list,
        {
            {96, due(7), QString(), crossing},
            {0, due(30), QStringLiteral("Установить дорожные знак(и) 1.3.2"), crossing},
            {0, due(14),
             QStringLiteral("Уложить плиту(ы) наружного и внутреннего настила по типовому."),
             crossing},
            {0, due(14), QStringLiteral("Уложить контррельс(ы) по типовому."), crossing},
            {92, due(5), QStringLiteral("24."), track},
            {93, due(5), QStringLiteral("5 мм."), track},
            {97, due(21)},
            {98, due(21)},
            {99, due(21)},
            {100, due(21)},
            {101, due(30)},
            {0, due(5), QStringLiteral("Заменить 3 подкладки.")},
            {102, due(30)},
            {103, due(14)},
            {104, due(14)},
            {105, due(3)},
            {106, due(60)},
            {107, due(60)},
            {108, due(5)},
            {109, due(5)},
            {110, due(30)},
            {0, due(3), QStringLiteral("Устранить куст из 4 шпал.")},
            {111, due(5)},
            {114, due(5)},
            {115, due(5)},
            {116, due(5)},
            {112, due(14)},
            {113, due(14)},
            {117, due(1)},
            {118, due(7)},
            {119, due(7)},
            {120, due(7)},
            {121, due(30), QString(), track},
        },
        "every box");
    // The prefix must not stay in the staging record, or the next rows composed from it would
    // carry it too.
    EXPECT_EQ(fromCp1251(current.Place), track);
}

// The prefix depends on whether the place edit is empty, not on the text of the place. CheckBox71
// gives a crossing row and CheckBox340 a plain one, so each case shows both forms side by side.
TEST(TrackEntries, CrossingPrefixOnlyWithoutAPlaceEdit)
{
    const struct
    {
        const char* what;
        const char* edit;
        const char* place;
        const char* crossingPlace;
    } cases[] = {
        {"kilometre and picket only", "", "12 км 3 пк", "Переезд 12 км 3 пк"},
        {"a named crossing", "Переезд", "Переезд (12 км 3 пк)", "Переезд (12 км 3 пк)"},
        {"a station track", "5", "5 путь", "5 путь"},
    };
    for (const auto& c : cases) {
        DefectEntry current;
        current.Place = cp(c.place);
        EntryList list;
        ComposeTrackEntries(I, cp(c.edit), panelWith({"CheckBox71", "CheckBox340"}), current, list);
        expectEntries(list,
                      {{94, due(7), QString(), QString::fromUtf8(c.crossingPlace)},
                       {108, due(5), QString(), QString::fromUtf8(c.place)}},
                      c.what);
        EXPECT_EQ(fromCp1251(current.Place), QString::fromUtf8(c.place)) << c.what;
    }
    DefectEntry current;
    // This place already has 150 bytes. The prefix takes 8 in the one-byte code page, so 158 bytes
    // are cut to 150 and the last 8 letters are lost, not the prefix.
    current.Place = QByteArray(150, 'a');
    EntryList list;
    ComposeTrackEntries(I, QByteArray(), panelWith({"CheckBox72"}), current, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].PhraseCode, 95);
    EXPECT_EQ(list[0].Place.text(), (cp("Переезд ") + QByteArray(150, 'a')).left(150));
}

// Each case gives a single row with code 0, whose meaning lies in the free text alone. An
// unreadable or absent number counts as 1, while a typed 0 leaves just the verb. The base plate
// count wraps at 256, so 257 becomes 1 and takes the singular wording. The cluster deadline is 11
// - 2n days: 3 gives 5, 4 gives 3, 6 gives -1, 8 gives -5, and the fallback of 1 gives 9.
TEST(TrackEntries, ComposedTexts)
{
    const struct
    {
        const char* what;
        PanelState panel;
        const char* text;
        int days;
    } cases[] = {
        {"road sign", panelWith({"CheckBox73"}, {{"ComboBox71", "2.5"}}),
         "Установить дорожные знак(и) 2.5", 30},
        {"road sign without number", panelWith({"CheckBox73"}), "Установить дорожные знак(и) ", 30},
        {"slabs laid, outer", panelWith({"CheckBox76", "CheckBox78"}),
         "Уложить плиту(ы) наружного настила по типовому.", 14},
        {"slabs laid, inner", panelWith({"CheckBox76", "CheckBox79"}),
         "Уложить плиту(ы) внутреннего настила по типовому.", 14},
        {"slabs replaced, no side", panelWith({"CheckBox76", "RadioBox72"}),
         "Заменить плиту(ы) настила.", 14},
        {"slabs replaced, both sides",
         panelWith({"RadioBox72", "CheckBox79", "CheckBox76", "CheckBox78"}),
         "Заменить плиту(ы) наружного и внутреннего настила.", 14},
        {"guard rails laid", panelWith({"CheckBox77"}), "Уложить контррельс(ы) по типовому.", 14},
        {"guard rails replaced", panelWith({"CheckBox77", "RadioBox72"}), "Заменить контррельс(ы).",
         14},
        {"three base plates", panelWith({"CheckBox311"}, {{"Edit311", "3"}}),
         "Заменить 3 подкладки.", 5},
        {"one base plate", panelWith({"CheckBox311"}), "Заменить 1 сломанную подкладку.", 5},
        {"base plates not a number", panelWith({"CheckBox311"}, {{"Edit311", "x"}}),
         "Заменить 1 сломанную подкладку.", 5},
        {"no base plate", panelWith({"CheckBox311"}, {{"Edit311", "0"}}), "Заменить ", 5},
        {"257 base plates kept in a byte", panelWith({"CheckBox311"}, {{"Edit311", "257"}}),
         "Заменить 1 сломанную подкладку.", 5},
        {"cluster of 3", panelWith({}, {{"ComboBox341", "3"}}), "Устранить куст из 3 шпал.", 5},
        {"cluster of 4", panelWith({}, {{"ComboBox341", "4"}}), "Устранить куст из 4 шпал.", 3},
        {"cluster of 6", panelWith({}, {{"ComboBox341", "6"}}), "Устранить куст из 6 шпал.", -1},
        {"cluster of 8", panelWith({}, {{"ComboBox341", "8"}}), "Устранить куст из 8 шпал.", -5},
        {"cluster not a number", panelWith({}, {{"ComboBox341", "x"}}), "Устранить куст из 1 шпал.",
         9},
    };
    for (const auto& c : cases) {
        DefectEntry current;
        // Old text in the staging record must be replaced by the composed one, not kept or added
        // to.
        current.FreeText = cp("прежний текст");
        EntryList list;
        // A filled place edit keeps the crossing prefix out of these cases.
        ComposeTrackEntries(I, "5", c.panel, current, list);
        expectEntries(list, {{0, due(c.days), QString::fromUtf8(c.text)}}, c.what);
    }
}

TEST(TrackEntries, SideBoxesCountWhileDisabledAndTextsAreCut)
{
    // Slabs ticked, a side ticked, slabs unticked and ticked again: the side still counts.
    PanelState panel = panelWith({"CheckBox76", "CheckBox78"});
    // Unticking the slabs disables the side box but leaves its tick, so the side is back in the
    // text once the slabs are ticked again.
    panel.setTicked("CheckBox76", false);
    EXPECT_FALSE(InterlockEnabled(panel, "CheckBox78"));
    EXPECT_TRUE(panel.isTicked("CheckBox78"));
    panel.setTicked("CheckBox76", true);
    EntryList list;
    DefectEntry current;
    ComposeTrackEntries(I, "5", panel, current, list);
    expectEntries(list,
                  {{0, due(14), QStringLiteral("Уложить плиту(ы) наружного настила по типовому.")}},
                  "side box");

    list.clear();
    // The lead-in has 28 characters, so with 300 nines the full text would be 328 long and must be
    // cut to 250. The temporary string lives until the end of this whole statement, so its pointer
    // is still valid while panelWith reads it.
    ComposeTrackEntries(I, "5",
                        panelWith({"CheckBox73"}, {{"ComboBox71", std::string(300, '9').c_str()}}),
                        current, list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].FreeText.text().size(), 250);

    list.clear();
    // The cluster row has no check box of its own, so its position needs a check: it belongs after
    // 110 and before 111. For 8 the deadline is 11 - 16 = -5 days.
    ComposeTrackEntries(I, "5", panelWith({"CheckBox342", "CheckBox330"}, {{"ComboBox341", "8"}}),
                        current, list);
    expectEntries(list, {{110, due(30)}, {0, due(-5)}, {111, due(5)}}, "cluster between rows");
}
