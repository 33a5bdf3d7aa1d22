/*
 * Turns the state of the turnout panel and of the track panel into act entries by walking two
 * static tables. A table is a list of rows, a row is a number of days with its rules, and a rule
 * that holds appends one entry. appendRow interprets the rules for both panels and works on the
 * caller's `current`, which goes from rule to rule as a shared working entry, so the order of rows
 * and rules matters. The text builders further down are reached through function pointers in the
 * track table and put sentences together from panel captions and texts.
 */
#include "editor/composition/PanelEntries.h"

#include "common/text/Cp1251.h"
#include "editor/catalogue/Deadlines.h"
#include "editor/catalogue/PanelCaptions.h"
#include "editor/composition/PlaceText.h"
#include "editor/storage/EntryListOps.h"

#include <vector>

namespace dorvant {

namespace {

using Composer = QByteArray (*)(const PanelState&);
using DaysOf = int (*)(const PanelState&);

// One condition of a row and the entry it gives.
struct Rule
{
    enum class Kind
    {
        Ticked,         // `control` ticked, and `other` ticked or not as `otherTicked` says
        TextEquals,     // the text of `control` equals `literal`
        Measured,       // the text of `control` is not empty: FreeText := text + `literal`
        Composed,       // `control` ticked: a free-text entry from `compose`
        ComposedIfText, // the text of `control` is not empty: the same, due `ownDays` after I
    };
    Kind kind;
    // Names point at string literals in the tables, so a Rule owns nothing and can be copied
    // freely.
    const char* control;
    // Narrowed to quint8 when the entry is appended, so it has to stay within 0 to 255. Composed
    // rules leave it at 0.
    int code = 0;
    const char* other = nullptr;
    // Looked at only when `other` is set.
    bool otherTicked = false;
    // Compared as it stands for TextEquals, but converted to Windows-1251 before it is joined to a
    // measured value.
    const char* literal = nullptr;
    Composer compose = nullptr;
    // Null keeps the deadline of the row.
    DaysOf ownDays = nullptr;
};

// `other` stays null, which makes appendRow skip the second condition.
Rule Tick(const char* box, int code)
{
    return {Rule::Kind::Ticked, box, code};
}
// Together with TickWithout this splits a pair of boxes into exclusive cases. CheckBox126 and
// CheckBox127 both ticked give code 38, the first alone 15 and the second alone 16, so the pair
// never gives two entries.
Rule TickWith(const char* box, const char* other, int code)
{
    return {Rule::Kind::Ticked, box, code, other, true};
}
Rule TickWithout(const char* box, const char* other, int code)
{
    return {Rule::Kind::Ticked, box, code, other, false};
}
Rule TextIs(const char* box, const char* text, int code)
{
    return {Rule::Kind::TextEquals, box, code, nullptr, false, text};
}
// The suffix is UTF-8 source text and brings its own blank where one is wanted, as in " мм.".
Rule Measure(const char* edit, const char* suffix, int code)
{
    return {Rule::Kind::Measured, edit, code, nullptr, false, suffix};
}
Rule Compose(const char* box, Composer compose)
{
    return {Rule::Kind::Composed, box, 0, nullptr, false, nullptr, compose};
}
// The rule changes the deadline in `current` for whatever follows it in the same row, so it
// belongs at the end of its row.
Rule ComposeIfText(const char* box, Composer compose, DaysOf days)
{
    return {Rule::Kind::ComposedIfText, box, 0, nullptr, false, nullptr, compose, days};
}

struct Row
{
    // The offset given to WorkdayDeadline for the whole row.
    int days;
    std::vector<Rule> rules;
};

// Several rows have the same number of days, 14 for example. They are separate because rows are
// processed in table order, and merging them would change the order in which entries are appended.
const std::vector<Row>& turnoutRows()
{
    // Built on the first call and shared by later ones. CheckBox133 only modifies its neighbours:
    // CheckBox134 gives code 2 without it and 4 with it, while CheckBox133 ticked alone gives no
    // entry.
    static const std::vector<Row> rows = {
        {21, {Tick("CheckBox131", 1)}},
        {30,
         {TickWithout("CheckBox134", "CheckBox133", 2),
          TickWithout("CheckBox135", "CheckBox133", 3), TickWith("CheckBox134", "CheckBox133", 4),
          TickWith("CheckBox135", "CheckBox133", 5)}},
        {14,
         {Tick("CheckBox132", 54), Tick("CheckBox136", 55), Tick("CheckBox137", 56),
          Tick("CheckBox138", 57), Tick("CheckBox128", 7)}},
        {3, {Tick("CheckBox129", 8), Tick("CheckBox1210", 9)}},
        {5,
         {Tick("CheckBox111", 10), Tick("CheckBox115", 11), Tick("CheckBox116", 12),
          Tick("CheckBox112", 13), Tick("CheckBox113", 14),
          TickWith("CheckBox126", "CheckBox127", 38), TickWithout("CheckBox126", "CheckBox127", 15),
          TickWithout("CheckBox127", "CheckBox126", 16)}},
        {3, {Tick("CheckBox122", 17)}},
        {14, {Tick("CheckBox123", 18)}},
        {7,
         {Tick("CheckBox1233", 39), TickWithout("CheckBox124", "CheckBox125", 19),
          TickWithout("CheckBox125", "CheckBox124", 20),
          TickWith("CheckBox124", "CheckBox125", 21)}},
        {3,
         {Tick("CheckBox144", 22), Tick("CheckBox146", 23), Tick("CheckBox1411", 24),
          Tick("CheckBox148", 25), Tick("CheckBox1414", 26)}},
        {5,
         {Tick("CheckBox145", 27), Tick("CheckBox147", 28), Tick("CheckBox1412", 29),
          Tick("CheckBox149", 30), Tick("CheckBox1415", 31)}},
        {1,
         {TextIs("ComboBox141", "1", 78), TextIs("ComboBox141", "2", 79),
          TextIs("ComboBox141", "3", 80)}},
        {14, {Tick("CheckBox222", 32), Tick("CheckBox223", 33)}},
        {7,
         {Tick("CheckBox225", 34), Tick("CheckBox226", 35), Tick("CheckBox228", 36),
          Tick("CheckBox229", 37)}},
        {14, {Tick("CheckBox2214", 40), Tick("CheckBox2215", 41)}},
        {2,
         {Tick("CheckBox204", 42), Tick("CheckBox205", 43), Tick("CheckBox2011", 44),
          Tick("CheckBox2012", 45), Tick("CheckBox206", 46), Tick("CheckBox207", 47),
          Tick("CheckBox2014", 48), Tick("CheckBox2015", 49), Tick("CheckBox2017", 50),
          Tick("CheckBox2018", 51), Tick("CheckBox208", 52), Tick("CheckBox209", 53)}},
        {5,
         {Tick("CheckBox241", 58), Tick("CheckBox242", 59), Tick("CheckBox243", 60),
          Tick("CheckBox244", 61), Tick("CheckBox251", 62), Tick("CheckBox252", 63),
          Tick("CheckBox253", 64), Tick("CheckBox254", 65)}},
        {30,
         {Tick("CheckBox261", 66), Tick("CheckBox262", 67), Tick("CheckBox263", 68),
          Tick("CheckBox264", 69)}},
        {3,
         {Tick("CheckBox271", 70), Tick("CheckBox272", 71), Tick("CheckBox273", 72),
          Tick("CheckBox274", 73), Tick("CheckBox281", 74), Tick("CheckBox282", 75),
          Tick("CheckBox283", 76), Tick("CheckBox284", 77)}},
        {5,
         {Tick("CheckBox270", 81), Measure("Edit231", ".", 82), Measure("Edit233", ".", 83),
          Measure("Edit235", ".", 84), Measure("Edit237", ".", 85), Measure("Edit239", ".", 86)}},
        {10,
         {Measure("Edit232", " мм.", 87), Measure("Edit234", " мм.", 88),
          Measure("Edit236", " мм.", 89), Measure("Edit238", " мм.", 90),
          Measure("Edit2310", " мм.", 91)}},
    };
    return rows;
}

// Rows 1 to 3 of the track panel are about a level crossing.
constexpr size_t kCrossingRows = 3;

// The first kCrossingRows rows may get the crossing prefix in their place, so a row inserted among
// them or moved across that border needs the constant adjusted as well.
const std::vector<Row>& trackRows()
{
    static const std::vector<Row> rows = {
        {7,
         {TickWithout("CheckBox71", "CheckBox72", 94), TickWithout("CheckBox72", "CheckBox71", 95),
          TickWith("CheckBox71", "CheckBox72", 96)}},
        {30, {Compose("CheckBox73", RoadSignText)}},
        {14, {Compose("CheckBox76", SlabText), Compose("CheckBox77", GuardRailText)}},
        {5, {Measure("Edit12", ".", 92), Measure("Edit13", " мм.", 93)}},
        {21,
         {Tick("CheckBox300", 97), Tick("CheckBox301", 98), Tick("CheckBox302", 99),
          Tick("CheckBox303", 100)}},
        {30, {Tick("CheckBox310", 101)}},
        {5, {Compose("CheckBox311", BasePlateText)}},
        {30, {Tick("CheckBox312", 102)}},
        {14, {Tick("CheckBox320", 103), Tick("CheckBox321", 104)}},
        {3, {Tick("CheckBox313", 105)}},
        {60, {Tick("CheckBox171", 106), Tick("CheckBox172", 107)}},
        {5, {Tick("CheckBox340", 108), Tick("CheckBox341", 109)}},
        {30, {Tick("CheckBox342", 110), ComposeIfText("ComboBox341", ClusterText, ClusterDays)}},
        {5,
         {Tick("CheckBox330", 111), Tick("CheckBox333", 114), Tick("CheckBox334", 115),
          Tick("CheckBox335", 116)}},
        {14, {Tick("CheckBox331", 112), Tick("CheckBox332", 113)}},
        {1, {Tick("CheckBox322", 117)}},
        {7, {Tick("CheckBox173", 118), Tick("CheckBox35", 119), Tick("CheckBox36", 120)}},
        {30, {Tick("CheckBox399", 121)}},
    };
    return rows;
}

// Captions are kept as UTF-8 and entries as Windows-1251, so each caption is converted before it
// is joined to panel texts.
QByteArray caption(const char* control)
{
    return cp(PanelCaption(control));
}

// Tests the rules one after another and independently, so a row can give no entry, one or several.
// The caller must have filled the shared fields of `current` beforehand, because they go into the
// entries unchanged from here.
void appendRow(const Row& row, DayNumber inspection, const PanelState& panel, DefectEntry& current,
               EntryList& list)
{
    // Set before the rules are tested, so that an entry does not carry the deadline of the row
    // before.
    current.Deadline = WorkdayDeadline(inspection, row.days);
    for (const Rule& rule : row.rules) {
        switch (rule.kind) {
        case Rule::Kind::Ticked:
            if (panel.isTicked(rule.control) &&
                (rule.other == nullptr || panel.isTicked(rule.other) == rule.otherTicked)) {
                // The highest code in the two tables is 121, so the cast loses nothing.
                AppendWithCode(list, current, static_cast<quint8>(rule.code));
            }
            break;
        case Rule::Kind::TextEquals:
            // The ComboBox141 rules compare one text with "1", "2" and "3", so at most one of them
            // holds.
            if (panel.text(rule.control) == rule.literal) {
                AppendWithCode(list, current, static_cast<quint8>(rule.code));
            }
            break;
        case Rule::Kind::Measured:
            if (const QByteArray value = panel.text(rule.control); !value.isEmpty()) {
                // Has to precede the append, which is handed `current`. A text "12" in Edit232
                // becomes "12 мм." and goes out with code 87.
                current.FreeText = value + cp(rule.literal);
                AppendWithCode(list, current, static_cast<quint8>(rule.code));
            }
            break;
        case Rule::Kind::Composed:
        case Rule::Kind::ComposedIfText: {
            // The two composed kinds differ only in this condition; deadline, text and append are
            // common to both.
            const bool holds = rule.kind == Rule::Kind::Composed
                                   ? panel.isTicked(rule.control)
                                   : !panel.text(rule.control).isEmpty();
            if (!holds) {
                break;
            }
            if (rule.ownDays != nullptr) {
                // Replaces the row's deadline and is not undone until the next row begins.
                current.Deadline = WorkdayDeadline(inspection, rule.ownDays(panel));
            }
            // AppendCurrentEntry is given no code, so code, text and elimination date are all set
            // in `current` before the call.
            current.PhraseCode = 0;
            current.FreeText = rule.compose(panel);
            current.EliminationDate = 0;
            AppendCurrentEntry(list, current);
            break;
        }
        }
    }
}

// The verb of the crossing's slabs and guard rails.
QByteArray crossingVerb(const PanelState& panel)
{
    // RadioBox72 serves as the fallback, so there is a verb even when neither choice is recorded
    // as ticked.
    return caption(panel.isTicked("RadioBox71") ? "RadioBox71" : "RadioBox72");
}

// "по типовому" is written only while its label is enabled, that is while laying anew.
QByteArray standardDesign(const PanelState& panel)
{
    // The blank is part of the result, so callers can join it directly and get no stray blank when
    // the words are left out.
    return InterlockEnabled(panel, "Label73") ? ' ' + caption("Label73") : QByteArray();
}

} // namespace

// Entries are added to `list` and none of its earlier ones are touched here. The Deadline of
// `current` is overwritten row by row.
void ComposeTurnoutEntries(DayNumber inspection, const PanelState& panel, DefectEntry& current,
                           EntryList& list)
{
    for (const Row& row : turnoutRows()) {
        appendRow(row, inspection, panel, current, list);
    }
}

void ComposeTrackEntries(DayNumber inspection, const QByteArray& placeEdit, const PanelState& panel,
                         DefectEntry& current, EntryList& list)
{
    // A copy, since `current.Place` is about to be changed. With an empty place edit, "5 км 3 пк"
    // becomes "Переезд 5 км 3 пк" for the crossing rows.
    const QByteArray place = current.Place;
    if (placeEdit.isEmpty()) {
        current.Place = cp("Переезд ") + place;
    }
    const std::vector<Row>& rows = trackRows();
    for (size_t i = 0; i < rows.size(); ++i) {
        // Index 3 is the first row that is not about the crossing, so the plain place returns
        // before any of its entries is appended. Without a prefix the assignment changes nothing.
        if (i == kCrossingRows) {
            current.Place = place;
        }
        appendRow(rows[i], inspection, panel, current, list);
    }
}

// The panel text is already Windows-1251 and is joined without conversion.
QByteArray RoadSignText(const PanelState& panel)
{
    return caption("CheckBox73") + ' ' + panel.text("ComboBox71");
}

// Joins verb, box caption, sides, label and the optional standard design. Each optional part
// starts with its own blank, so leaving one out never doubles a blank.
QByteArray SlabText(const PanelState& panel)
{
    QByteArray text = crossingVerb(panel) + ' ' + caption("CheckBox76");
    const bool outer = panel.isTicked("CheckBox78");
    const bool inner = panel.isTicked("CheckBox79");
    // Both sides are joined by " и ", a single one stands alone, and with neither the sentence
    // simply goes on with Label72.
    if (outer && inner) {
        text += ' ' + caption("CheckBox78") + cp(" и ") + caption("CheckBox79");
    } else if (outer) {
        text += ' ' + caption("CheckBox78");
    } else if (inner) {
        text += ' ' + caption("CheckBox79");
    }
    return text + ' ' + caption("Label72") + standardDesign(panel) + '.';
}

QByteArray GuardRailText(const PanelState& panel)
{
    return crossingVerb(panel) + ' ' + caption("CheckBox77") + standardDesign(panel) + '.';
}

QByteArray BasePlateText(const PanelState& panel)
{
    QByteArray text = caption("GroupBox31") + ' ';
    // A text that is not a whole number counts as 1. The result lies within 0 to 255, and 0 adds
    // nothing after the group title.
    const int count = ByteValueOf(panel.text("Edit311"), 1);
    if (count == 1) {
        text += "1 " + caption("CheckBox311") + '.';
    } else if (count > 1) {
        text += QByteArray::number(count) + cp(" подкладки.");
    }
    return text;
}

// Used only when ComboBox341 has a text; one that is not a whole number is written as 1, the same
// reading that ClusterDays uses.
QByteArray ClusterText(const PanelState& panel)
{
    const int count = ByteValueOf(panel.text("ComboBox341"), 1);
    return caption("GroupBox34") + ' ' + caption("Label341") + ' ' + QByteArray::number(count) +
           ' ' + caption("Label342") + '.';
}

int ClusterDays(const PanelState& panel)
{
    // A count of 1 gives 9, 3 gives 5 and 5 gives 1.
    return 11 - 2 * ByteValueOf(panel.text("ComboBox341"), 1);
}

} // namespace dorvant
