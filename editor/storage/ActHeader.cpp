/*
 * Reaches the header texts by number through two parallel tables, so that code elsewhere can loop
 * over them, and puts into words why an inspection date is refused.
 */
#include "editor/storage/ActHeader.h"

#include "common/text/Cp1251.h"
#include "common/text/Dates.h"

namespace dorvant {

namespace {
// Slot i here and slot i of kNames must mean the same member: reordering one table alone would
// file texts under wrong names.
constexpr std::array<QByteArray ActHeader::*, ActHeader::FieldCount> kFields{
    &ActHeader::InspectionDate, &ActHeader::SectionNo,    &ActHeader::Station,
    &ActHeader::ForemanName,    &ActHeader::ChairmanName, &ActHeader::ChairmanPost,
    &ActHeader::Member1Name,    &ActHeader::Member1Post,  &ActHeader::Member2Name,
    &ActHeader::Member2Post};
constexpr std::array<const char*, ActHeader::FieldCount> kNames{
    "InspectionDate", "SectionNo",   "Station",     "ForemanName", "ChairmanName",
    "ChairmanPost",   "Member1Name", "Member1Post", "Member2Name", "Member2Post"};

// The date edit shows its mask's blanks where digits are missing.
bool looksIncomplete(const QByteArray& date)
{
    const QByteArray t = date.trimmed();
    // Asked only after parsing has failed, to pick the message: "1.2" is too short and "12.__.24"
    // has blanks, so both count as incomplete, while "45.13.24" is called invalid.
    if (t.size() < 8) {
        return true;
    }
    for (char c : t) {
        if (c == ' ' || c == '_') {
            return true;
        }
    }
    return false;
}
} // namespace

QString InspectionDateProblem(const QByteArray& inspectionDate)
{
    DayNumber day = 0;
    const QString text = fromCp1251(inspectionDate);
    if (tryParseShortDate(text, day)) {
        return QString();
    }
    return looksIncomplete(inspectionDate) ? QStringLiteral("Дата проверки указана не полностью.")
                                           : InvalidDateError(text).message();
}

QByteArray& ActHeader::field(int i)
{
    // at() throws for an index outside 0 to 9; a negative one turns into a huge size_t and throws
    // too.
    return this->*kFields.at(static_cast<size_t>(i));
}
const QByteArray& ActHeader::field(int i) const
{
    return this->*kFields.at(static_cast<size_t>(i));
}
const char* ActHeader::fieldName(int i)
{
    return kNames.at(static_cast<size_t>(i));
}

} // namespace dorvant
