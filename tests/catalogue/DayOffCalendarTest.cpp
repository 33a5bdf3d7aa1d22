// The calendar of days off: reading "Праздники.txt" and the deadlines that follow it.
#include "editor/catalogue/DayOffCalendar.h"
#include "editor/catalogue/Deadlines.h"

#include <QDate>

#include <gtest/gtest.h>

using namespace dorvant;

namespace {

// Takes day, month, year, the order in which the dates are written in the calendar file, while
// QDate wants the year first.
DayNumber d(int day, int month, int year)
{
    return dayNumber(QDate(year, month, day));
}

// Installs a calendar for one test and puts the empty one back.
struct InstalledCalendar
{
    // The current calendar is shared by the whole program, so a test must hold this object for as
    // long as it computes deadlines. A constructor cannot use ASSERT, so a failed reading is
    // recorded and the test goes on.
    explicit InstalledCalendar(const QByteArray& text)
    {
        const CalendarReadResult read = ReadDayOffCalendar(text);
        EXPECT_TRUE(read.ok) << read.error.toStdString();
        DayOffCalendar::setCurrent(read.calendar);
    }
    ~InstalledCalendar() { DayOffCalendar::setCurrent({}); }
};

// One deadline to check: the inspection date, the calendar days added to it and the day on which
// the deadline must fall.
struct DeadlineCase
{
    const char* name;
    DayNumber inspection;
    int days;
    DayNumber deadline;
};

// Compares dates as text, so a failure shows two readable dates instead of two day numbers.
void expectDeadlines(std::initializer_list<DeadlineCase> cases)
{
    for (const DeadlineCase& c : cases) {
        EXPECT_EQ(shortDateText(WorkdayDeadline(c.inspection, c.days)), shortDateText(c.deadline))
            << c.name;
    }
}

} // namespace

// No file, or one of comments only: the deadlines are those of the weekends and the fixed
// holidays alone.
TEST(DayOffCalendar, WithoutDaysOffTheDeadlinesStayAsTheyWere)
{
    // Thursday 4 March 2010 plus 4 is Monday the 8th, a holiday, so the 9th. In 2014 the 8th is a
    // Saturday and the deadline is Monday the 10th: the holiday is not carried over to the next
    // working day.
    const std::initializer_list<DeadlineCase> examples = {
        {"8 March on a Monday", d(4, 3, 2010), 4, d(9, 3, 2010)},
        {"8 March on a Saturday", d(4, 3, 2014), 4, d(10, 3, 2014)},
        {"weekend, then 9 May", d(6, 5, 2011), 1, d(10, 5, 2011)},
        {"25 December on a Friday", d(24, 12, 2009), 1, d(28, 12, 2009)},
    };
    expectDeadlines(examples);
    InstalledCalendar comments("# только комментарии\n\n   \n");
    EXPECT_TRUE(DayOffCalendar::current().isEmpty());
    expectDeadlines(examples);
}

TEST(DayOffCalendar, DeadlinesMoveOverEveryDayOffOfTheFile)
{
    // 2026: 9 March a movable day off, Saturday 28 February worked, 2 to 6 January off.
    InstalledCalendar calendar("\xEF\xBB\xBF# 2026\n09.03.2026\n+28.02.2026\n"
                               "02.01.2026\n05.01.2026\n06.01.2026\n  08.01.2026  \n");
    // 31 December plus 1 is 1 January, a fixed holiday; the 2nd is listed, the 3rd and 4th are a
    // weekend, the 5th and 6th are listed, the 7th is fixed and the 8th listed, which leaves the
    // 9th.
    expectDeadlines({
        {"a movable holiday after 8 March", d(5, 3, 2026), 3, d(10, 3, 2026)},
        {"a worked Saturday is a deadline", d(27, 2, 2026), 1, d(28, 2, 2026)},
        {"an ordinary Saturday still is not", d(6, 3, 2026), 1, d(10, 3, 2026)},
        {"a run of days off and holidays", d(31, 12, 2025), 1, d(9, 1, 2026)},
        {"an ordinary working day stays", d(10, 3, 2026), 1, d(11, 3, 2026)},
    });
    const DayOffCalendar& c = DayOffCalendar::current();
    // The first day is not counted and the last one is. AddWorkingDays also starts after its first
    // day, so 3 from the 6th gives the 10th, 11th and 12th.
    EXPECT_EQ(WorkingDaysBetween(c, d(27, 2, 2026), d(3, 3, 2026)), 3); // Sat 28, Mon 2, Tue 3
    EXPECT_EQ(AddWorkingDays(c, d(6, 3, 2026), 3), d(12, 3, 2026));     // over 7-9 March
}

TEST(DayOffCalendar, AMalformedLineIsToldWithItsNumber)
{
    // Lines are counted from 1, with blank and comment lines included. Day and month need two
    // digits, and nothing may follow the date.
    const struct
    {
        const char* text;
        int line;
    } cases[] = {
        {"09.03.2026\n# ok\n9.3.2026\n", 3},
        {"31.02.2026\n", 1},
        {"\n\n+10.03.2026\n", 3}, // a Tuesday cannot be a worked weekend
        {"09.03.2026 праздник\n", 1},
    };
    for (const auto& c : cases) {
        const CalendarReadResult read = ReadDayOffCalendar(c.text);
        EXPECT_FALSE(read.ok) << c.text;
        EXPECT_EQ(read.line, c.line) << c.text;
        EXPECT_FALSE(read.error.isEmpty()) << c.text;
        // A good line before the bad one, as in the first case, is not kept either.
        EXPECT_TRUE(read.calendar.isEmpty()) << c.text;
    }
}

TEST(DayOffCalendar, WrittenAndReadBack)
{
    DayOffCalendar calendar;
    // Given out of order on purpose: the text must list the worked weekends first and then the
    // days off by date.
    calendar.daysOff = {d(9, 3, 2026), d(2, 1, 2026)};
    calendar.workingWeekends = {d(28, 2, 2026)};
    const QByteArray text = WriteDayOffCalendar(calendar);
    EXPECT_TRUE(text.endsWith("+28.02.2026\n02.01.2026\n09.03.2026\n")) << text.toStdString();
    const CalendarReadResult read = ReadDayOffCalendar(text);
    ASSERT_TRUE(read.ok);
    EXPECT_EQ(read.calendar, calendar);
}
