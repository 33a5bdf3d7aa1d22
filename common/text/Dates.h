#pragma once

#include <QByteArray>
#include <QDate>
#include <QString>

#include <cmath>
#include <stdexcept>

// Dates are OLE Automation day numbers (days since 30.12.1899): a double in files, whole
// days in memory. 0 means "no date".
namespace dorvant {

using DayNumber = int;

DayNumber dayNumber(const QDate& date);
QDate dateOf(DayNumber day);

// The short date format of the system: dd.MM.yyyy.
QString shortDateText(DayNumber day);
QByteArray shortDateBytes(DayNumber day);
// The same text appended to `out`, without a temporary for the years 1000 to 9999.
void appendShortDate(QByteArray& out, DayNumber day);

// The one "invalid date" failure: the window shows its text in a message box and the
// command ends.
class InvalidDateError : public std::runtime_error
{
public:
    explicit InvalidDateError(const QString& offendingText);
    const QString& offendingText() const { return m_text; }
    QString message() const;

private:
    QString m_text;
};

// Parses a short date ("05.03.2008", also "5.3.2008"); blanks around the parts are
// allowed; throws InvalidDateError for anything else.
DayNumber parseShortDate(const QString& text);
DayNumber parseShortDate(const QByteArray& cp1251Text);
// The same without throwing: false when the text is not a date.
bool tryParseShortDate(const QString& text, DayNumber& day);
// The same for Windows-1251 bytes; "dd.MM.yyyy" itself is read without a conversion.
bool tryParseShortDate(QByteArrayView cp1251Text, DayNumber& day);

// A stored double as whole days; false for values no date can have (NaN, out of range).
inline bool dayFromStored(double stored, DayNumber& day)
{
    if (!std::isfinite(stored) || std::fabs(stored) > 2958465.0) { // beyond 31.12.9999
        return false;
    }
    day = static_cast<DayNumber>(std::floor(stored));
    return true;
}

} // namespace dorvant
