/*
 * Checks how typed entry numbers become a list of marked numbers with an outcome, and how such a
 * list then dates the entries of an act. Stopping early does not discard what was already
 * accepted: "5,12" in an act of 10 still marks 5.
 */
#include "editor/analysis/EliminationNumbers.h"

#include <gtest/gtest.h>

using namespace dorvant;

// Every form of the numbers a dispatcher types, for an act of 10 entries.
TEST(EliminationNumbers, ParsesAsTheDispatcherTypes)
{
    using O = NumbersOutcome;
    const struct
    {
        const char* text;
        // Ascending, without duplicates: "3,3,2-3" gives 2 and 3. In "2-4-6" the second dash opens
        // no new range, so 5 stays out.
        std::vector<int> marked;
        NumbersOutcome outcome;
    } cases[] = {
        {"3", {3}, O::Normal},
        {"1,3,5", {1, 3, 5}, O::Normal},
        {"2-4", {2, 3, 4}, O::Normal},
        {"2-4,7", {2, 3, 4, 7}, O::Normal},
        {"2-4-6", {2, 3, 4, 6}, O::Normal},
        {"1 3.5", {1, 3, 5}, O::Normal},
        {"3,", {3}, O::Aborted},
        {"3x", {3}, O::Aborted},
        {"3-", {3}, O::Aborted},
        {"1, 2", {1}, O::Aborted},
        {"3;5", {5}, O::Normal},
        {"4-2", {}, O::Normal},
        {"0", {}, O::Aborted},
        {"x", {}, O::Aborted},
        {",3", {}, O::Aborted},
        {"5,12", {5}, O::TooLarge},
        {"2-12", {}, O::TooLarge},
        {"10", {10}, O::Normal},
        {"3,3,2-3", {2, 3}, O::Normal},
        {"2-0", {}, O::Aborted},
        // Past the signed 32-bit range: a number no act has, not a huge one wrapped round.
        {"2147483647", {}, O::TooLarge},
        {"2147483648", {}, O::Aborted},
        {"4294967299", {}, O::Aborted},
        {"99999999999999999999999", {}, O::Aborted},
        {"1-2147483648", {}, O::Aborted},
        {"", {}, O::Ignored},
    };
    for (const auto& c : cases) {
        const NumbersParse parse = ParseEliminationNumbers(QString::fromLatin1(c.text), 10);
        EXPECT_EQ(parse.marked, c.marked) << c.text;
        EXPECT_EQ(parse.outcome, c.outcome) << c.text;
    }
    // With no entries, even a well-formed number is Ignored, not TooLarge.
    EXPECT_EQ(ParseEliminationNumbers(u"1", 0).outcome, O::Ignored);
}

TEST(EliminationNumbers, MarkingKeepsAnEarlierDate)
{
    EntryList entries(3);
    entries[1].EliminationDate = 39000;
    // Numbers count from 1, so {1, 2} means entries[0] and entries[1]. The result counts only the
    // entry that took the new date.
    EXPECT_EQ(MarkEliminated(entries, {1, 2}, 40000), 1);
    EXPECT_EQ(entries[0].EliminationDate, 40000);
    EXPECT_EQ(entries[1].EliminationDate, 39000);
    EXPECT_EQ(entries[2].EliminationDate, 0);
}
