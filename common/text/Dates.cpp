/*
 * Converts between day numbers, QDate and dd.MM.yyyy text, in both Unicode and Windows-1251.
 * Formatting and parsing both go through dayNumber and dateOf, so the epoch is kept in one place.
 * The byte versions handle the usual ten-character form directly and hand anything else to the
 * QString versions, which settle what is accepted. The tryParse functions set the day only on
 * success; parseShortDate turns their false into InvalidDateError.
 */
#include "common/text/Dates.h"

#include "common/text/Cp1251.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <iterator>

namespace dorvant {

namespace {
constexpr qint64 kJulianOfDayZero = 2415019; // 30.12.1899
}

// Days count from the epoch: 30.12.1899 gives 0, 01.01.1900 gives 2 and 05.03.2008 gives 39512.
DayNumber dayNumber(const QDate& date) { return static_cast<DayNumber>(date.toJulianDay() - kJulianOfDayZero); }

QDate dateOf(DayNumber day) { return QDate::fromJulianDay(day + kJulianOfDayZero); }

QString shortDateText(DayNumber day) { return dateOf(day).toString(QStringLiteral("dd.MM.yyyy")); }

QByteArray shortDateBytes(DayNumber day)
{
    QByteArray text;
    appendShortDate(text, day);
    return text;
}

void appendShortDate(QByteArray& out, DayNumber day)
{
    int year = 0;
    int month = 0;
    int dayOfMonth = 0;
    dateOf(day).getDate(&year, &month, &dayOfMonth);
    if (year < 1000 || year > 9999) {
        // Padding and signs of other years are QDate's business.
        out += shortDateText(day).toLatin1();
        return;
    }
    // Keeps the last decimal digit, so dividing first picks the place: for 2008, 2008 / 100 = 20
    // gives '0'.
    const auto digit = [](int value) { return static_cast<char>('0' + value % 10); };
    const char text[] = {digit(dayOfMonth / 10),
                         digit(dayOfMonth),
                         '.',
                         digit(month / 10),
                         digit(month),
                         '.',
                         digit(year / 1000),
                         digit(year / 100),
                         digit(year / 10),
                         digit(year)};
    // The array has no terminating zero, so its size of ten must be passed.
    out.append(text, sizeof text);
}

InvalidDateError::InvalidDateError(const QString& offendingText)
    : std::runtime_error("invalid date"), m_text(offendingText)
{
}

QString InvalidDateError::message() const
{
    return QStringLiteral("«%1» — неправильная дата.").arg(m_text);
}

bool tryParseShortDate(const QString& text, DayNumber& day)
{
    const QStringList parts = text.split(QLatin1Char('.'));
    if (parts.size() != 3) {
        return false;
    }
    int values[3];
    for (int i = 0; i < 3; ++i) {
        const QString part = parts[i].trimmed();
        // At most two characters for day and month, four for the year.
        if (part.isEmpty() || part.size() > (i == 2 ? 4 : 2)) {
            return false;
        }
        bool ok = false;
        values[i] = part.toInt(&ok);
        // toInt accepts a sign, a date does not.
        if (!ok || part.startsWith(QLatin1Char('-')) || part.startsWith(QLatin1Char('+'))) {
            return false;
        }
    }
    int year = values[2];
    // The length decides, not the value: "49" becomes 2049 and "50" 1950, while "0050" stays 50
    // and is refused below.
    if (parts[2].trimmed().size() <= 2) {
        // Two-digit years as the short date setting reads them.
        year += year < 50 ? 2000 : 1900;
    }
    const QDate date(year, values[1], values[0]);
    if (!date.isValid() || year < 100) {
        return false;
    }
    day = dayNumber(date);
    return true;
}

bool tryParseShortDate(QByteArrayView cp1251Text, DayNumber& day)
{
    const auto digit = [&](int i) {
        const char c = cp1251Text[i];
        return c >= '0' && c <= '9' ? c - '0' : -1;
    };
    const int digits[] = {0, 1, 3, 4, 6, 7, 8, 9};
    // The size is tested first, so the indexing after it stays in range.
    const bool plain =
        cp1251Text.size() == 10 && cp1251Text[2] == '.' && cp1251Text[5] == '.' &&
        std::all_of(std::begin(digits), std::end(digits), [&](int i) { return digit(i) >= 0; });
    if (!plain) {
        // The QString argument selects the other overload, so this does not call itself.
        return tryParseShortDate(fromCp1251(cp1251Text.toByteArray()), day);
    }
    // What the text's way gives for this form: four-digit year, no spaces, no signs.
    const int year = digit(6) * 1000 + digit(7) * 100 + digit(8) * 10 + digit(9);
    const QDate date(year, digit(3) * 10 + digit(4), digit(0) * 10 + digit(1));
    if (!date.isValid() || year < 100) {
        return false;
    }
    day = dayNumber(date);
    return true;
}

DayNumber parseShortDate(const QString& text)
{
    DayNumber day = 0;
    if (!tryParseShortDate(text, day)) {
        throw InvalidDateError(text);
    }
    return day;
}

// Decodes first because the exception carries the offending text as a QString.
DayNumber parseShortDate(const QByteArray& cp1251Text) { return parseShortDate(fromCp1251(cp1251Text)); }

} // namespace dorvant
