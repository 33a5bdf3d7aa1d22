/*
 * Runs NamesTurnout over a table of place names converted by cp and compares each answer with the
 * expected one.
 */
#include "editor/shell/PlaceKind.h"
#include "common/text/Cp1251.h"

#include <gtest/gtest.h>

using namespace dorvant;

TEST(PlaceKind, TurnoutOnlyForStrWithoutSeparators)
{
    // Only the first letter may vary in case: "стр.5" passes, "СТР.5" fails. Even a trailing space
    // counts as a separator.
    const struct
    {
        const char* place;
        bool turnout;
    } cases[] = {
        {"Стр.5", true},   {"стр.5", true},   {"Стр", true},      {"Стр.", true},
        {"Стр 5", false},  {"Стр-5", false},  {"Стр/5", false},   {"Стр\\5", false},
        {"Стр.5 ", false}, {"5", false},      {"Переезд", false}, {"", false},
        {"СТР.5", false},  {"Ст", false},     {"Str.5", false},   {"Cтр.5", false}, // Latin C
        {"сТр.5", false},  {"Стрелка", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NamesTurnout(cp(c.place)), c.turnout) << c.place;
    }
}
