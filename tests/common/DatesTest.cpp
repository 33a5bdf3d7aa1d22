/*
 * Checks the conversion between day numbers, QDate and the text dd.MM.yyyy, in its QString and
 * byte forms. The QString form serves as the reference: the byte form must give the same text, and
 * parsing bytes must agree with parsing a QString. Where the bool parser refuses a text, the
 * throwing one must throw InvalidDateError.
 */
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

// The quick path of the byte form agrees with QDate's own text on every kind of year a
// file may hold, and appends to what is there.
TEST(Dates, ShortDateBytesAreQDatesText)
{
    // The rows stand on both sides of a change in the year's width: 2958465 is the last day with a
    // four-digit year, 2958466 the first with five. -657434 is 1 January of the year 100.
    const struct
    {
        const char* name;
        DayNumber day;
    } rows[] = {
        {"day zero", 0},
        {"a day of 2008", 39539},
        {"31.12.9999", 2958465},
        {"01.01.10000", 2958466},
        {"01.01.1000", dayNumber(QDate(1000, 1, 1))},
        {"31.12.0999", dayNumber(QDate(999, 12, 31))},
        {"year 100", -657434},
        {"before the common era", -2958465},
        {"the day before day zero", -1},
    };
    for (const auto& row : rows) {
        const QByteArray expected = shortDateText(row.day).toLatin1();
        EXPECT_EQ(shortDateBytes(row.day), expected) << row.name;
        QByteArray appended("x");
        appendShortDate(appended, row.day);
        EXPECT_EQ(appended, "x" + expected) << row.name;
    }
    // From July 1998 to June 2031 in steps of a week, which pass through all months and days of
    // the month.
    for (DayNumber day = 36000; day < 48000; day += 7) {
        ASSERT_EQ(shortDateBytes(day), shortDateText(day).toLatin1()) << day;
    }
}

TEST(Dates, ParsesShortDatesAndRejectsTheRest)
{
    // Blanks may stand for leading zeros, and a two-digit year 08 means 2008. The year written in
    // four digits is accepted from 0100 on, so 0099 is refused.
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
        {"05.03.08", true, QDate(2008, 3, 5)},
        {"5.3.1999", true, QDate(1999, 3, 5)},
        {"00.03.2008", false, {}},
        {"05.13.2008", false, {}},
        {"05.03.0099", false, {}},
        {"05.03.0100", true, QDate(100, 3, 5)},
        {"05,03.2008", false, {}},
    };
    for (const auto& c : cases) {
        DayNumber day = 0;
        EXPECT_EQ(tryParseShortDate(QString::fromUtf8(c.text), day), c.ok) << c.text;
        // From the Windows-1251 bytes: the same verdict and day.
        DayNumber fromBytes = 0;
        // The texts are plain ASCII, so the same bytes serve as UTF-8 and as Windows-1251.
        EXPECT_EQ(tryParseShortDate(QByteArrayView(c.text), fromBytes), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(dateOf(day), c.date) << c.text;
            EXPECT_EQ(fromBytes, day) << c.text;
        } else {
            EXPECT_THROW(parseShortDate(QString::fromUtf8(c.text)), InvalidDateError);
        }
    }
}
