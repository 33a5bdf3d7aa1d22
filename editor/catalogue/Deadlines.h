#pragma once

#include "common/text/Dates.h"

#include <QByteArray>

#include <span>

namespace dorvant {

// N days after the inspection date I, moved off weekends and the fixed holidays; with a
// calendar of days off installed, moved forward over every day off it knows.
DayNumber WorkdayDeadline(DayNumber inspection, int days);

// The holidays every year, as day and month.
struct Holiday
{
    int day;
    int month;
};
std::span<const Holiday> FixedHolidays();

// The items of the term box of the additional defect and their days.
struct Term
{
    const char* item; // UTF-8
    int days;
};
std::span<const Term> TermTable();
// The days of a term text (Windows-1251), compared exactly with the items; any other text
// gives a week.
int TermDays(const QByteArray& termText);
constexpr int DefaultTermDays = 7;

} // namespace dorvant
