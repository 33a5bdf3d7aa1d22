#pragma once

#include <QString>

namespace dorvant {

// The Russian form of a noun after the number `count`: `one` after 1, 21, 101 ...,
// `few` after 2-4, 22-24 ..., `many` otherwise (5-20, 11-14, 0).
QString PluralForm(qint64 count, const QString& one, const QString& few, const QString& many);

// "1 неисправность", "2 неисправности", "5 неисправностей".
QString CountedNoun(qint64 count, const QString& one, const QString& few, const QString& many);
QString DefectCount(qint64 count);
// "1 байт", "2 байта", "5 байт".
QString ByteCount(qint64 count);

} // namespace dorvant
