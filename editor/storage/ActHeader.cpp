#include "editor/storage/ActHeader.h"

namespace dorvant {

namespace {
constexpr std::array<QByteArray ActHeader::*, ActHeader::FieldCount> kFields{
    &ActHeader::InspectionDate, &ActHeader::SectionNo,   &ActHeader::Station,
    &ActHeader::ForemanName,    &ActHeader::ChairmanName, &ActHeader::ChairmanPost,
    &ActHeader::Member1Name,    &ActHeader::Member1Post,  &ActHeader::Member2Name,
    &ActHeader::Member2Post};
constexpr std::array<const char*, ActHeader::FieldCount> kNames{
    "InspectionDate", "SectionNo",   "Station",     "ForemanName", "ChairmanName",
    "ChairmanPost",   "Member1Name", "Member1Post", "Member2Name", "Member2Post"};
} // namespace

QByteArray& ActHeader::field(int i) { return this->*kFields.at(static_cast<size_t>(i)); }
const QByteArray& ActHeader::field(int i) const { return this->*kFields.at(static_cast<size_t>(i)); }
const char* ActHeader::fieldName(int i) { return kNames.at(static_cast<size_t>(i)); }

} // namespace dorvant
