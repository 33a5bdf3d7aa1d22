/*
 * Reads and writes the calendar of days off and answers working-day questions from it. Parsing
 * fills two sets of day numbers, and IsDayOff combines them with the weekends and the fixed
 * holidays; both counting functions step day by day through IsDayOff. One process-wide calendar is
 * kept for deadline code, but the functions here use the calendar passed to them.
 */
#include "editor/catalogue/DayOffCalendar.h"

#include "editor/catalogue/Deadlines.h"

#include "common/platform/SystemError.h"

#include <QDate>
#include <QFile>
#include <QList>

#include <algorithm>

namespace dorvant {

namespace {

DayOffCalendar& installed()
{
    // A function-local static is built on first use, so it is ready even for callers that run
    // during static initialisation.
    static DayOffCalendar calendar;
    return calendar;
}

bool isWeekend(const QDate& date)
{
    return date.dayOfWeek() >= 6;
}

bool isFixedHoliday(const QDate& date)
{
    const auto holidays = FixedHolidays();
    return std::any_of(holidays.begin(), holidays.end(), [&](const Holiday& h) {
        return h.day == date.day() && h.month == date.month();
    });
}

QByteArray sortedLines(const QSet<DayNumber>& days, const char* prefix)
{
    // QSet has no stable order; sorting makes equal calendars give identical files.
    QList<DayNumber> sorted(days.begin(), days.end());
    std::sort(sorted.begin(), sorted.end());
    QByteArray out;
    for (const DayNumber day : sorted) {
        out += prefix + shortDateText(day).toLatin1() + '\n';
    }
    return out;
}

} // namespace

const DayOffCalendar& DayOffCalendar::current()
{
    return installed();
}

void DayOffCalendar::setCurrent(const DayOffCalendar& calendar)
{
    installed() = calendar;
}

bool ReadDayOffCalendarFile(const QString& path, CalendarReadResult& read, QString& unreadable)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        unreadable = SystemErrorText(file.errorString());
        return false;
    }
    read = ReadDayOffCalendar(file.readAll());
    return true;
}

CalendarReadResult ReadDayOffCalendar(const QByteArray& text)
{
    CalendarReadResult result;
    const QList<QByteArray> lines = text.split('\n');
    for (int i = 0; i < lines.size(); ++i) {
        QByteArray line = lines[i].trimmed();
        // Removed before the tests for "#" and "+", which look at the first byte of the line.
        if (i == 0 && line.startsWith("\xEF\xBB\xBF")) {
            line = line.mid(3).trimmed(); // a byte-order mark from a Windows editor
        }
        if (line.isEmpty() || line.startsWith('#')) {
            continue;
        }
        const bool worked = line.startsWith('+');
        const QString dateText = QString::fromUtf8(worked ? line.mid(1).trimmed() : line);
        const QDate date = QDate::fromString(dateText, QStringLiteral("dd.MM.yyyy"));
        const auto fail = [&](const QString& why) {
            result.ok = false;
            result.line = i + 1;
            result.error = why;
            // Entries already read are dropped, so a failed read never hands over half a calendar.
            result.calendar = {};
            return result;
        };
        if (!date.isValid()) {
            return fail(
                QStringLiteral("«%1» — не дата вида дд.мм.гггг").arg(QString::fromUtf8(line)));
        }
        if (worked) {
            if (!isWeekend(date)) {
                return fail(QStringLiteral("%1 — не суббота и не воскресенье, а рабочим "
                                           "объявлять можно только выходной")
                                .arg(dateText));
            }
            result.calendar.workingWeekends.insert(dayNumber(date));
        } else {
            result.calendar.daysOff.insert(dayNumber(date));
        }
    }
    return result;
}

QByteArray WriteDayOffCalendar(const DayOffCalendar& calendar)
{
    return QByteArray("# Выходные и праздничные дни для сроков устранения.\n"
                      "# дд.мм.гггг - дополнительный выходной, +дд.мм.гггг - рабочая суббота "
                      "или воскресенье.\n") +
           sortedLines(calendar.workingWeekends, "+") + sortedLines(calendar.daysOff, "");
}

bool IsDayOff(const DayOffCalendar& calendar, DayNumber day)
{
    // An extra day off is tested first and wins if the same date is also listed as a working
    // weekend.
    if (calendar.daysOff.contains(day)) {
        return true;
    }
    const QDate date = dateOf(day);
    if (isWeekend(date)) {
        // Answered before the fixed holidays: "+09.05.2026", a Saturday, makes that day a working
        // one although 9 May is in the holiday table.
        return !calendar.workingWeekends.contains(day);
    }
    return isFixedHoliday(date);
}

int WorkingDaysBetween(const DayOffCalendar& calendar, DayNumber from, DayNumber to)
{
    int count = 0;
    // From a Friday to the next Monday the count is 1 when neither is a day off: Saturday and
    // Sunday add nothing.
    for (DayNumber day = from + 1; day <= to; ++day) {
        count += IsDayOff(calendar, day) ? 0 : 1;
    }
    return count;
}

DayNumber AddWorkingDays(const DayOffCalendar& calendar, DayNumber from, int count)
{
    DayNumber day = from;
    // The day moves before it is counted, so the result is a working day whenever count is
    // positive; for zero or less, `from` comes back unchanged even if it is a day off.
    while (count > 0) {
        ++day;
        count -= IsDayOff(calendar, day) ? 0 : 1;
    }
    return day;
}

} // namespace dorvant
