#pragma once

#include "common/text/Dates.h"

#include <QByteArray>
#include <QSet>
#include <QString>

namespace dorvant {

// The unit's own calendar of days off, kept in "Праздники.txt" beside Nastr.ini: one date a
// line, "dd.mm.yyyy" an extra day off, "+dd.mm.yyyy" a Saturday or Sunday worked, "#" a
// comment. Without it every deadline follows the weekends and the fixed holidays alone.
struct DayOffCalendar
{
    QSet<DayNumber> daysOff;
    QSet<DayNumber> workingWeekends;

    bool isEmpty() const { return daysOff.isEmpty() && workingWeekends.isEmpty(); }
    bool operator==(const DayOffCalendar&) const = default;

    // The calendar deadlines follow; empty until one is installed.
    static const DayOffCalendar& current();
    static void setCurrent(const DayOffCalendar& calendar);
};

inline const QString DayOffCalendarFileName = QStringLiteral("Праздники.txt");

struct CalendarReadResult
{
    bool ok = true;
    int line = 0;  // the first malformed line, from 1
    QString error; // what is wrong with it, in Russian
    DayOffCalendar calendar;
};

// The file's text (UTF-8) read line by line; the first malformed line stops it.
CalendarReadResult ReadDayOffCalendar(const QByteArray& text);
// The same read from a file: false with the system's reason (Russian) in `unreadable` when the
// file cannot be read; else `read` says whether it holds a calendar.
bool ReadDayOffCalendarFile(const QString& path, CalendarReadResult& read, QString& unreadable);
// The calendar as the file keeps it: working weekends, then days off, each in date order.
QByteArray WriteDayOffCalendar(const DayOffCalendar& calendar);

// Whether no work is done that day: a weekend not worked, a fixed holiday, a day off of the
// calendar.
bool IsDayOff(const DayOffCalendar& calendar, DayNumber day);
// Working days from `from` (excluded) up to `to` (included); 0 when `to` is not later.
int WorkingDaysBetween(const DayOffCalendar& calendar, DayNumber from, DayNumber to);
// The day `count` working days after `from`.
DayNumber AddWorkingDays(const DayOffCalendar& calendar, DayNumber from, int count);

} // namespace dorvant
