/*
 * Turns a term into a deadline that avoids days off, and holds the tables of fixed holidays and
 * terms. WorkdayDeadline depends on the installed calendar, so the same arguments can give another
 * date after that calendar is replaced.
 */
#include "editor/catalogue/Deadlines.h"

#include "common/text/Cp1251.h"
#include "editor/catalogue/DayOffCalendar.h"

namespace dorvant {

namespace {

constexpr Holiday kHolidays[] = {
    {1, 1}, {7, 1}, {8, 3}, {1, 5}, {9, 5}, {3, 7}, {7, 11}, {25, 12},
};

constexpr Term kTerms[] = {
    {"1 день", 1},   {"3 дня", 3},     {"1 неделя", 7},  {"2 недели", 14},   {"3 недели", 21},
    {"1 месяц", 30}, {"2 месяца", 60}, {"3 месяца", 90}, {"6 месяцев", 180}, {"1 год", 365},
};

bool isHoliday(const QDate& date)
{
    for (const Holiday& holiday : kHolidays) {
        if (date.day() == holiday.day && date.month() == holiday.month) {
            return true;
        }
    }
    return false;
}

QDate offWeekend(const QDate& date)
{
    const int weekday = date.dayOfWeek(); // 6 = Saturday, 7 = Sunday
    // Saturday adds 8 - 6 = 2 days and Sunday 8 - 7 = 1, so both land on Monday.
    return weekday >= 6 ? date.addDays(8 - weekday) : date;
}

} // namespace

DayNumber WorkdayDeadline(DayNumber inspection, int days)
{
    const DayOffCalendar& calendar = DayOffCalendar::current();
    if (!calendar.isEmpty()) {
        DayNumber deadline = inspection + days;
        // Repeated because days off can follow one another, such as a weekend and then an extra
        // day off.
        while (IsDayOff(calendar, deadline)) {
            ++deadline;
        }
        return deadline;
    }
    QDate date = offWeekend(dateOf(inspection + days));
    // One step is enough: no two holidays lie within a weekend of each other.
    if (isHoliday(date)) {
        // The next day may be a weekend: from Friday 1 May 2026 it is Saturday, which moves on to
        // Monday 4 May.
        date = offWeekend(date.addDays(1));
    }
    return dayNumber(date);
}

std::span<const Holiday> FixedHolidays()
{
    return kHolidays;
}

std::span<const Term> TermTable()
{
    return kTerms;
}

int TermDays(const QByteArray& termText)
{
    for (const Term& term : kTerms) {
        if (termText == cp(term.item)) {
            return term.days;
        }
    }
    return DefaultTermDays;
}

} // namespace dorvant
