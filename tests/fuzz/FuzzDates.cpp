// The short date parser: the throwing and the non-throwing form agree, in Windows-1251 and
// in Unicode, and an accepted date is a real one that its own text gives back.
#include "tests/fuzz/FuzzSupport.h"

#include "common/text/Cp1251.h"
#include "common/text/Dates.h"

namespace {

using namespace dorvant;

// The day parseShortDate gives, or nothing when it throws the one date error.
template <typename Text> std::optional<DayNumber> parsedOrNothing(const Text& text)
{
    try {
        return parseShortDate(text);
    } catch (const InvalidDateError& invalid) {
        DORVANT_FUZZ_REQUIRE(!invalid.message().isEmpty());
        return std::nullopt;
    }
}

std::optional<DayNumber> checkText(const QString& text)
{
    DayNumber day = 0;
    const bool accepted = tryParseShortDate(text, day);
    const std::optional<DayNumber> thrown = parsedOrNothing(text);
    DORVANT_FUZZ_REQUIRE(accepted == thrown.has_value());
    if (!accepted) {
        return std::nullopt;
    }
    DORVANT_FUZZ_REQUIRE(*thrown == day);
    const QDate date = dateOf(day);
    DORVANT_FUZZ_REQUIRE(date.isValid());
    DORVANT_FUZZ_REQUIRE(date.year() >= 100 && date.year() <= 9999);
    DORVANT_FUZZ_REQUIRE(dayNumber(date) == day);
    DayNumber again = 0;
    DORVANT_FUZZ_REQUIRE(tryParseShortDate(shortDateText(day), again));
    DORVANT_FUZZ_REQUIRE(again == day);
    return day;
}

} // namespace

DORVANT_FUZZ_TARGET(FuzzDates)
{
    const QByteArray bytes = fuzz::rawBytes(data, size);
    const std::optional<DayNumber> fromBytes = checkText(fromCp1251(bytes));
    // The byte form is the Windows-1251 text.
    DORVANT_FUZZ_REQUIRE(parsedOrNothing(bytes) == fromBytes);
    (void)checkText(QString::fromUtf8(bytes));
    return 0;
}
