/*
 * Checks the row model and the free functions that delete, sort and re-date entries, all working
 * on one EntryList owned by the caller. The model keeps neither a copy of the entries nor their
 * count: it takes the row count from SetRowCount and builds a text from the list when a cell is
 * requested. The functions change the list or a DocumentState without touching the model, so after
 * a deletion the owner passes the new count on. Fixture joins a list, a phrase table, an
 * inspection date and a model for each test or case, so a change in one case does not reach the
 * next.
 */
#include "editor/storage/EntryListModel.h"
#include "common/text/Cp1251.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/storage/StationCollator.h"

#include <gtest/gtest.h>

using namespace dorvant;

namespace {

// Day numbers count whole days, so kInspection + 4 is 39523, which is 16.03.2008.
const DayNumber kInspection = 39519; // 12.03.2008

// Texts go through cp because the entries hold Cp1251 bytes; fromCp1251 turns them back for
// comparison. ResponsibleText and EliminationDate keep their defaults unless the caller sets them.
DefectEntry entry(const char* place, quint8 code, const char* freeText, DayNumber deadline,
                  quint8 responsible, const char* station)
{
    DefectEntry e;
    e.Place = cp(place);
    e.PhraseCode = code;
    e.FreeText = cp(freeText);
    e.Deadline = deadline;
    e.ResponsibleIndex = responsible;
    e.Station = cp(station);
    e.SectionNo = QByteArray("3");
    return e;
}

// The three entries cover free text alone, a phrase alone and a phrase followed by free text.
// Their deadlines are the inspection day itself, 20 days after it and 5 days after it. The
// stations are deliberately unsorted: ascending order would be third, first, second.
EntryList threeEntries()
{
    DefectEntry second = entry("", 5, "", 39539, 5, "Озёрная");
    second.ResponsibleText = cp("Иванов");
    second.EliminationDate = 39527; // 20.03.2008
    return {entry("Стр.12", 0, "Заменить знак.", kInspection, 1, "Луговая"), second,
            entry("3 путь", 82, " 1520 мм", 39524, 4, "Ёлкино")};
}

struct Fixture
{
    EntryList entries = threeEntries();
    PhraseTable phrases = PhraseTable::fromCaptionData();
    QByteArray inspectionText = "12.03.2008";
    // The model asks for the inspection date through this callback, so a test can change
    // inspectionText later and see the effect. The callback holds this, so a Fixture must stay
    // where it was built, and the model comes last because it uses the members above it.
    EntryListModel model{entries, phrases, [this] { return inspectionText; }};

    QString text(int row, int column) const
    {
        // An invalid QVariant also turns into an empty string here. Tests that need to know that a
        // cell has no text at all call data() and check isValid() instead.
        return model.data(model.index(row, column)).toString();
    }
    QStringList row(int r) const
    {
        QStringList texts;
        for (int c = 0; c < EntryListModel::ColumnCount; ++c) {
            texts << text(r, c);
        }
        return texts;
    }
    // Reads the list itself and not the model, so the order of the entries is checked
    // independently of what the model shows.
    std::vector<QString> stations() const
    {
        std::vector<QString> out;
        for (const DefectEntry& e : entries) {
            out.push_back(fromCp1251(e.Station));
        }
        return out;
    }
};

} // namespace

TEST(EntryListModel, ColumnsHeadersAndAlignment)
{
    struct Expected
    {
        QString header;
        Qt::Alignment horizontal;
        int width, minWidth, maxWidth;
    };
    // The position in this table is the column number, so its order must follow the model's
    // columns.
    const Expected expected[] = {
        {QStringLiteral("№"), Qt::AlignLeft, 25, 20, 40},
        {QStringLiteral("Станция / Перегон"), Qt::AlignHCenter, 150, 0, 0},
        {QStringLiteral("Выявленные недостатки"), Qt::AlignLeft, 365, 200, 600},
        {QStringLiteral("Срок устранения"), Qt::AlignHCenter, 95, 50, 140},
        {QStringLiteral("Ответственный"), Qt::AlignHCenter, 80, 50, 150},
        {QStringLiteral("Дата устранения"), Qt::AlignHCenter, 110, 100, 150},
    };
    Fixture f;
    // The model starts with no rows, so row 0 has cells to ask about only after this call.
    f.model.SetRowCount(3);
    ASSERT_EQ(f.model.columnCount(), 6);
    for (int c = 0; c < 6; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(f.model.headerData(c, Qt::Horizontal).toString(), expected[c].header);
        const auto cellAlignment =
            f.model.data(f.model.index(0, c), Qt::TextAlignmentRole).value<Qt::Alignment>();
        // The mask drops any vertical flag, so only the horizontal part is compared.
        EXPECT_EQ(cellAlignment & Qt::AlignHorizontal_Mask, expected[c].horizontal);
        EXPECT_EQ(EntryListModel::column(c).width, expected[c].width);
        EXPECT_EQ(EntryListModel::column(c).minWidth, expected[c].minWidth);
        EXPECT_EQ(EntryListModel::column(c).maxWidth, expected[c].maxWidth);
        EXPECT_FALSE(f.model.flags(f.model.index(0, c)) & Qt::ItemIsEditable);
        EXPECT_TRUE(f.model.flags(f.model.index(0, c)) & Qt::ItemIsSelectable);
    }
}

TEST(EntryListModel, RowsShowTheEntriesCurrentTexts)
{
    Fixture f;
    EXPECT_EQ(f.model.rowCount(), 0); // the view knows only what it is told
    f.model.SetRowCount(3);
    ASSERT_EQ(f.model.rowCount(), 3);

    // The deadline equals the inspection date, so the word for "immediately" stands in place of
    // 12.03.2008. Responsible index 1 shows as "ПД-3" for section 3, and an elimination date that
    // was not set gives an empty text.
    EXPECT_EQ(f.row(0),
              QStringList({QStringLiteral("1"), QStringLiteral("Луговая"),
                           QStringLiteral("Стр.12 - Заменить знак."), QStringLiteral("немедленно"),
                           QStringLiteral("ПД-3"), QString()}));
    // The separator stays even when the place is empty. Day 39539 is 20 days after 12.03.2008,
    // hence 01.04.2008. Here the responsible person's own text is shown.
    EXPECT_EQ(f.row(1), QStringList({QStringLiteral("2"), QStringLiteral("Озёрная"),
                                     QStringLiteral(" - ") + fromCp1251(f.phrases.phrase(5)),
                                     QStringLiteral("01.04.2008"), QStringLiteral("Иванов"),
                                     QStringLiteral("20.03.2008")}));
    // The free text follows the phrase with nothing put between them; the space before "1520"
    // belongs to the entry.
    EXPECT_EQ(f.row(2),
              QStringList({QStringLiteral("3"), QStringLiteral("Ёлкино"),
                           QStringLiteral("3 путь - ") + fromCp1251(f.phrases.phrase(82)) +
                               QStringLiteral(" 1520 мм"),
                           QStringLiteral("17.03.2008"), QStringLiteral("ПЧ"), QString()}));

    // No copy is kept: a changed field shows at the next request.
    f.entries[2].Station = cp("Речная");
    // This is day 39524, the deadline of the third entry. The same entry that showed 17.03.2008
    // above must now be due immediately, which proves that the date is read anew for the request.
    f.inspectionText = "17.03.2008";
    EXPECT_EQ(f.text(2, EntryListModel::StationColumn), QStringLiteral("Речная"));
    EXPECT_EQ(f.text(2, EntryListModel::DeadlineColumn), QStringLiteral("немедленно"));
}

TEST(EntryListModel, RowsOutsideTheListOrTheCacheHintGetNoTexts)
{
    Fixture f;
    f.model.SetRowCount(3);
    // The model still counts three rows while the list holds two. Row 2 must then be checked
    // against the list itself, or the model would read past its end.
    f.entries.pop_back(); // the owner has not yet told the new count
    EXPECT_FALSE(f.model.data(f.model.index(2, 0)).isValid());
    EXPECT_EQ(f.text(1, 0), QStringLiteral("2"));

    // Both ends of the hint are included, so (1, 1) leaves row 1 alone. Row 0 is still in the list
    // but gets no text.
    f.model.CacheHint(1, 1);
    EXPECT_FALSE(f.model.data(f.model.index(0, 1)).isValid());
    EXPECT_EQ(f.text(1, 1), QStringLiteral("Озёрная"));
    // The counter shows that a request outside the hint is turned down before a text is built, not
    // built and then thrown away.
    const qint64 built = f.model.textsBuilt();
    f.model.data(f.model.index(0, 2));
    EXPECT_EQ(f.model.textsBuilt(), built);
}

TEST(EntryListModel, InvalidInspectionDateIsReportedOnce)
{
    Fixture f;
    f.model.SetRowCount(3);
    // Has the right form but names a day that does not exist.
    f.inspectionText = "31.02.2008";
    QStringList reports;
    QObject::connect(&f.model, &EntryListModel::inspectionDateInvalid,
                     [&](const QString& text) { reports << text; });
    // Two rows ask for a deadline, yet the list of reports below must hold one item: a view asks
    // for many cells, and one message per cell would flood the user.
    EXPECT_FALSE(f.model.data(f.model.index(0, EntryListModel::DeadlineColumn)).isValid());
    EXPECT_FALSE(f.model.data(f.model.index(1, EntryListModel::DeadlineColumn)).isValid());
    // Columns that do not need the inspection date keep their texts.
    EXPECT_EQ(f.text(0, EntryListModel::StationColumn), QStringLiteral("Луговая"));
    EXPECT_EQ(reports, QStringList({QStringLiteral("31.02.2008")}));
}

TEST(EntryListModel, DeleteRemovesRenumbersAndChoosesTheNextRow)
{
    struct Case
    {
        const char* name;
        int count;
        int selected;
        std::optional<int> result; // nothing: the command did nothing
        std::vector<QString> stationsLeft;
    };
    // The result is the row to select next: the same index, which now holds the following entry,
    // or the new last row if the last one was deleted. Deleting row 2 of three gives 1, and
    // deleting the only row gives -1. That -1 is a result of a deletion, unlike nullopt, where the
    // list stays as it was.
    const Case cases[] = {
        {"last of three", 3, 2, 1, {QStringLiteral("Луговая"), QStringLiteral("Озёрная")}},
        {"first of three", 3, 0, 0, {QStringLiteral("Озёрная"), QStringLiteral("Ёлкино")}},
        {"middle of three", 3, 1, 1, {QStringLiteral("Луговая"), QStringLiteral("Ёлкино")}},
        {"the only one", 1, 0, -1, {}},
        {"no selection",
         3,
         -1,
         std::nullopt,
         {QStringLiteral("Луговая"), QStringLiteral("Озёрная"), QStringLiteral("Ёлкино")}},
        {"empty list", 0, 0, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Keeps the first count entries of the three, so the case with one entry is left with
        // "Луговая".
        f.entries.resize(static_cast<std::size_t>(c.count));
        f.model.SetRowCount(c.count);
        EXPECT_EQ(RemoveEntryAt(f.entries, c.selected), c.result);
        EXPECT_EQ(f.stations(), c.stationsLeft);
        f.model.SetRowCount(static_cast<int>(f.entries.size()));
        ASSERT_EQ(f.model.rowCount(), static_cast<int>(c.stationsLeft.size()));
        // The number in column 0 comes from the row's position, so the rows after a deleted one
        // move up without any field being rewritten.
        for (int r = 0; r < f.model.rowCount(); ++r) {
            EXPECT_EQ(f.text(r, 0), QString::number(r + 1));
            EXPECT_EQ(f.text(r, 1), c.stationsLeft[static_cast<std::size_t>(r)]);
        }
    }
}

TEST(EntryListModel, HeaderClicksSortOnlyByStation)
{
    const std::vector<QString> ascending = {QStringLiteral("Ёлкино"), QStringLiteral("Луговая"),
                                            QStringLiteral("Озёрная")};
    const std::vector<QString> descending = {QStringLiteral("Озёрная"), QStringLiteral("Луговая"),
                                             QStringLiteral("Ёлкино")};
    struct Step
    {
        int column;
        HeaderClickResult result;
        int sortColumn;
        bool sortDescending;
        std::vector<QString> order;
    };
    // From the start-up state (column 1, ascending).
    const Step steps[] = {
        {1, HeaderClickResult::Sorted, 1, true, descending},
        {1, HeaderClickResult::Sorted, 1, false, ascending},
        {1, HeaderClickResult::Sorted, 1, true, descending},
        {0, HeaderClickResult::StateChanged, 0, false, descending},
        {1, HeaderClickResult::Sorted, 1, false, ascending},
        {3, HeaderClickResult::StateChanged, 3, false, ascending},
        {3, HeaderClickResult::StateChanged, 3, true, ascending},
        {1, HeaderClickResult::Sorted, 1, false, ascending},
    };
    Fixture f;
    // One list and one state run through all steps, so each step depends on those before it.
    DocumentState state;
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(n++);
        EXPECT_EQ(ColumnHeaderClick(f.entries, state, s.column), s.result);
        EXPECT_EQ(state.SortColumn, s.sortColumn);
        EXPECT_EQ(state.SortDescending, s.sortDescending);
        EXPECT_EQ(f.stations(), s.order);
    }

    // A loaded act keeps its numbers; an empty list has nothing to sort.
    state.OrderLocked = true;
    // A locked order must stop the click before the direction turns: the state stays ascending as
    // the last step left it, and so do the entries.
    EXPECT_EQ(ColumnHeaderClick(f.entries, state, 1), HeaderClickResult::Ignored);
    EXPECT_EQ(state.SortDescending, false);
    EXPECT_EQ(f.stations(), ascending);
    EntryList empty;
    DocumentState fresh;
    // Column 0 would otherwise become the sort column, so the unchanged 1 shows that the state was
    // not touched.
    EXPECT_EQ(ColumnHeaderClick(empty, fresh, 0), HeaderClickResult::Ignored);
    EXPECT_EQ(fresh.SortColumn, 1);
}

TEST(EntryListModel, SortByStationUsesTheCollatorAndKeepsEqualStationsInOrder)
{
    EntryList entries;
    // The second text of each pair goes into Place as a tag, so the order can be read as a short
    // string even where station names are equal.
    const char* rows[][2] = {{"Елкино", "a"},  {"Луговая", "b"}, {"Ёлкино", "c"},  {"Zeta", "d"},
                             {"луговая", "e"}, {"12 км", "f"},   {"Луговая", "g"}, {"Луг", "h"}};
    for (const auto& r : rows) {
        entries.push_back(entry(r[1], 0, "", 0, 0, r[0]));
    }
    const auto places = [&] {
        QByteArray out;
        for (const DefectEntry& e : entries) {
            out += e.Place.text();
        }
        return out;
    };
    SortEntriesByStation(entries, false);
    // Digits come first, then Latin letters, then Cyrillic, with "Ёлкино" (c) before "Елкино" (a)
    // and "Луг" before "Луговая". Case does not count: b, e and g are equal and keep the order
    // they were added in.
    EXPECT_EQ(places(), QByteArray("fdcahbeg"));
    SortEntriesByStation(entries, true);
    // Descending is not the ascending result read backwards, which would give "gebhacdf". The
    // equal stations b, e, g keep their order in this direction too.
    EXPECT_EQ(places(), QByteArray("begh"
                                   "acdf"));
}

TEST(EntryListModel, DoubleClickMakesAnEntryDueTodayUpToFourDaysAfter)
{
    struct Case
    {
        const char* name;
        int row;
        DayNumber today;
        bool changed;
    };
    // The limit is inclusive: day 39523 is accepted and 39524 is not. Row 3 is the first index
    // past three entries.
    const Case cases[] = {
        {"on the day of the inspection", 1, kInspection, true},
        {"four days after", 1, kInspection + 4, true},
        {"five days after", 1, kInspection + 5, false},
        {"no row selected", -1, kInspection, false},
        {"no such row", 3, kInspection, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        f.model.SetRowCount(3);
        const EntryList before = f.entries;
        EXPECT_EQ(MakeEntryImmediate(f.entries, c.row, kInspection, c.today), c.changed);
        if (c.changed) {
            EXPECT_EQ(f.entries[1].Deadline, c.today);
            // The new deadline is today, not the inspection date. Only when both are the same day
            // does the text become "immediately"; four days later it is the date of day 39523.
            EXPECT_EQ(f.text(1, EntryListModel::DeadlineColumn),
                      c.today == kInspection ? QStringLiteral("немедленно")
                                             : QStringLiteral("16.03.2008"));
        } else {
            // A refused call must leave every entry untouched, so the whole list is compared.
            EXPECT_EQ(f.entries, before);
        }
    }
}
