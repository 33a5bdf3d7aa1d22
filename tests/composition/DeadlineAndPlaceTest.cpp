/*
 * Checks the plain functions that composing builds on: moving a deadline to a working day, turning
 * a term into days, writing the place, telling turnouts from tracks and reading numbers. Most
 * tests are tables of input and result; one sweeps a range of dates to confirm the deadline rule
 * in general. No controls or window are involved.
 */
#include "CompositionTestUtil.h"

#include "editor/catalogue/Deadlines.h"
#include "editor/composition/PlaceText.h"

#include <gtest/gtest.h>

using namespace dorvant;

// The shift repeats until the day is free: 6 May 2011 plus 1 is a Saturday, Monday 9 May is a
// holiday, so the result is Tuesday 10 May.
TEST(WorkdayDeadline, MovesOffWeekendsAndHolidays)
{
    const struct
    {
        const char* inspection;
        // May be zero or negative. The offset then goes back, but the shift still goes forward:
        // one day before 10 May 2011 is the holiday, which leads to 10 May again.
        int days;
        const char* deadline;
    } cases[] = {
        {"04.03.2010", 4, "09.03.2010"},  // 8 March a Monday: the Tuesday
        {"04.03.2014", 4, "10.03.2014"},  // 8 March a Saturday: only the weekend moves it
        {"06.05.2011", 1, "10.05.2011"},  // Saturday to Monday 9 May, a holiday
        {"24.12.2009", 1, "28.12.2009"},  // 25 December a Friday, then the weekend
        {"29.12.2010", 3, "03.01.2011"},  // 1 January a Saturday
        {"30.12.2009", 2, "04.01.2010"},  // 1 January a Friday, across the New Year
        {"28.12.2012", 4, "02.01.2013"},  // 1 January a Tuesday
        {"05.01.2011", 2, "10.01.2011"},  // 7 January a Friday
        {"02.07.2014", 1, "04.07.2014"},  // 3 July
        {"31.10.2013", 7, "08.11.2013"},  // 7 November
        {"30.04.2010", 1, "03.05.2010"},  // 1 May a Saturday
        {"08.03.2010", 0, "09.03.2010"},  // no offset, the day itself a holiday
        {"10.05.2011", -1, "10.05.2011"}, // back onto 9 May
        {"04.03.2010", -5, "01.03.2010"}, // back onto a Saturday
        {"04.03.2010", -3, "01.03.2010"}, // back onto a Monday
        {"26.12.2011", 30, "25.01.2012"}, {"24.12.2009", 365, "24.12.2010"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shortDateText(WorkdayDeadline(day(c.inspection), c.days)),
                  QString::fromLatin1(c.deadline))
            << c.inspection << " + " << c.days;
    }
}

TEST(WorkdayDeadline, NeverFallsOnAWeekendOrHoliday)
{
    const QDate first(2009, 12, 1);
    // A step of 3 still reaches every day of the week, as 3 and 7 share no factor. The sweep runs
    // from December 2009 into February 2012.
    for (int offset = 0; offset < 800; offset += 3) {
        const DayNumber inspection = dayNumber(first.addDays(offset));
        for (int days : {-5, -3, -1, 0, 1, 2, 3, 5, 7, 10, 14, 21, 30, 60, 90, 180, 365}) {
            const QDate due = dateOf(WorkdayDeadline(inspection, days));
            // Qt numbers the days from Monday as 1, so 6 and 7 are the weekend.
            EXPECT_LT(due.dayOfWeek(), 6) << due.toString().toStdString();
            for (const Holiday& holiday : FixedHolidays()) {
                EXPECT_FALSE(due.day() == holiday.day && due.month() == holiday.month)
                    << due.toString().toStdString();
            }
            EXPECT_GE(due, first.addDays(offset + days));
            // Four days are enough for a Friday holiday, the weekend and a Monday holiday in a
            // row.
            EXPECT_LE(due, first.addDays(offset + days + 4));
        }
    }
    EXPECT_EQ(FixedHolidays().size(), 8u);
}

// Only an exact match with a table item counts. A trailing space, a capital letter or a term
// outside the table, such as "5 дней", gives 7 days.
TEST(TermDays, ItemsAndAnyOtherText)
{
    const struct
    {
        const char* text;
        int days;
    } cases[] = {
        {"1 день", 1},   {"3 дня", 3},     {"1 неделя", 7},  {"2 недели", 14},   {"3 недели", 21},
        {"1 месяц", 30}, {"2 месяца", 60}, {"3 месяца", 90}, {"6 месяцев", 180}, {"1 год", 365},
        {"5 дней", 7},   {"", 7},          {"1 год ", 7},    {"2 Месяца", 7},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TermDays(cp(c.text)), c.days) << c.text;
    }
    EXPECT_EQ(TermTable().size(), 10u);
}

// Kilometre and picket are written only when the first picket is given, in brackets if a place
// precedes them. A whole number gets "путь", except "0" and "256", whose low byte is zero; "257"
// gets it again.
TEST(PlaceText, TurnoutsTracksKilometresAndPickets)
{
    const struct
    {
        const char* edit;
        int km;
        const char* pk1;
        const char* pk2;
        const char* place;
    } cases[] = {
        {"Стр.12", 245, "3", "4", "Стр.12 (245 км 3-4 пк)"},
        {"5", 0, "", "", "5 путь"},
        {"", 245, "7", "", "245 км 7 пк"},
        {"Стр.", 0, "3", "", "Стр. (0 км 3 пк)"},
        {"стр.7", 0, "", "", "Стр.7"},
        {"0", 0, "", "", "0"},
        {"256", 0, "", "", "256"},
        {"257", 0, "", "", "257 путь"},
        {"3/4", 0, "", "", "3/4"},
        {"переезд", 12, "3", "", "Переезд (12 км 3 пк)"},
        {"5", 12, "", "4", "5 путь"}, // a second picket alone is ignored
        {"", 7, "", "", ""},
        {"12", 999, "10", "1", "12 путь (999 км 10-1 пк)"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fromCp1251(PlaceText(cp(c.edit), c.km, cp(c.pk1), cp(c.pk2))),
                  QString::fromUtf8(c.place))
            << c.edit;
    }
}

TEST(PlaceText, IsCutTo150Bytes)
{
    const QByteArray edit(148, 'a');
    const QByteArray place = PlaceText(edit, 245, "3", "4");
    // The 148 letters and " (" fill the 150 bytes, so nothing of the kilometre remains.
    EXPECT_EQ(place, 'A' + QByteArray(147, 'a') + " (");
    EXPECT_EQ(PlaceText(QByteArray(200, '7'), 0, "", "").size(), 150);
}

// The window shows its panel by this rule, and "Далее" takes its entries from that panel.
TEST(PlaceIsTurnout, OnlyStrWithoutSeparators)
{
    // Only the first letter may be of either case: "стр.5" passes, "СТР.5" does not. A space,
    // hyphen or slash rules a place out, even a space at the end, while a longer word such as
    // "Стрелка12" passes.
    const struct
    {
        const char* edit;
        bool turnout;
    } cases[] = {
        {"Стр.5", true},   {"стр.5", true},     {"Стр", true},      {"Стр.", true},
        {"Стр 5", false},  {"Стр-5", false},    {"Стр/5", false},   {"Стр\\5", false},
        {"Стр.5 ", false}, {"5", false},        {"Переезд", false}, {"", false},
        {"СТР.5", false},  {"Ст", false},       {"Str.5", false},   {"Cтр.5", false}, // Latin C
        {"сТр.5", false},  {"Стрелка12", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(PlaceIsTurnout(cp(c.edit)), c.turnout) << c.edit;
    }
}

TEST(ReadWholeNumber, DecimalWithSignOnly)
{
    const struct
    {
        const char* text;
        bool ok;
        int value;
        // The low eight bits of the number: 300 - 256 = 44, and -1 becomes 255. Text that cannot
        // be read yields the fallback, here 1.
        int byteValue;
    } cases[] = {
        {"3", true, 3, 3},
        {" 12", true, 12, 12},
        {"-1", true, -1, 255},
        {"+7", true, 7, 7},
        {"256", true, 256, 0},
        {"300", true, 300, 44},
        {"x", false, 0, 1},
        {"", false, 0, 1},
        {"3 ", false, 0, 1},
        {"2.5", false, 0, 1},
        {"-", false, 0, 1},
        {"99999999999", false, 0, 1},
        {"2147483647", true, 2147483647, 255},
    };
    // Leading space is accepted but trailing space is not, and a number too large for int is
    // refused, not clipped.
    for (const auto& c : cases) {
        int value = 0;
        EXPECT_EQ(ReadWholeNumber(c.text, value), c.ok) << c.text;
        // The number is compared only after a successful read, so a failed read's effect on it is
        // left open.
        if (c.ok) {
            EXPECT_EQ(value, c.value) << c.text;
        }
        EXPECT_EQ(ByteValueOf(c.text, 1), c.byteValue) << c.text;
    }
}
