#pragma once

#include <QByteArray>
#include <QString>

#include <array>

namespace dorvant {

// The ten header texts of an act in their stored order (Windows-1251).
struct ActHeader
{
    QByteArray InspectionDate;
    QByteArray SectionNo;
    QByteArray Station;
    QByteArray ForemanName;
    QByteArray ChairmanName;
    QByteArray ChairmanPost;
    QByteArray Member1Name;
    QByteArray Member1Post;
    QByteArray Member2Name;
    QByteArray Member2Post;

    static constexpr int FieldCount = 10;
    // Field i in stored order, for readers, writers and JSON.
    QByteArray& field(int i);
    const QByteArray& field(int i) const;
    static const char* fieldName(int i);

    bool operator==(const ActHeader&) const = default;
};

// Why an inspection date cannot stand in an act (the Russian message every command shows),
// or an empty text when it is a whole, real date.
QString InspectionDateProblem(const QByteArray& inspectionDate);

} // namespace dorvant
