#include "common/text/Dates.h"

#include <gtest/gtest.h>

using namespace dorvant;

TEST(Dates, DayNumbersAreOleAutomationDays)
{
    EXPECT_EQ(dayNumber(QDate(1899, 12, 30)), 0);
    EXPECT_EQ(dayNumber(QDate(2008, 4, 1)), 39539);
    EXPECT_EQ(dateOf(39539), QDate(2008, 4, 1));
    EXPECT_EQ(shortDateText(39539), QStringLiteral("01.04.2008"));
}

TEST(Dates, ParsesShortDatesAndRejectsTheRest)
{
    const struct
    {
        const char* text;
        bool ok;
        QDate date;
    } cases[] = {
        {"05.03.2008", true, QDate(2008, 3, 5)},
        {" 5. 3.2008", true, QDate(2008, 3, 5)},
        {"29.02.2008", true, QDate(2008, 2, 29)},
        {"29.02.2009", false, {}},
        {"  .  .    ", false, {}},
        {"", false, {}},
        {"32.01.2008", false, {}},
        {"05.03", false, {}},
        {"aa.bb.cccc", false, {}},
    };
    for (const auto& c : cases) {
        DayNumber day = 0;
        EXPECT_EQ(tryParseShortDate(QString::fromUtf8(c.text), day), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(dateOf(day), c.date) << c.text;
        } else {
            EXPECT_THROW(parseShortDate(QString::fromUtf8(c.text)), InvalidDateError);
        }
    }
}
