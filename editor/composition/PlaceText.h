#pragma once

#include <QByteArray>

namespace dorvant {

// Whether the place edit names a turnout: "Стр"/"стр" at the start and none of "/", "\",
// "-" and blank in it. The main window shows the turnout panel by the same rule.
bool PlaceIsTurnout(const QByteArray& placeEdit);

// The place of the entries of one press (Windows-1251, at most 150 bytes): the place edit,
// a track number with " путь", then the kilometre and pickets, in brackets after a place.
QByteArray PlaceText(const QByteArray& placeEdit, int kilometre, const QByteArray& picket1,
                     const QByteArray& picket2);

// A text read as a whole number: blanks before it, an optional sign, decimal digits and
// nothing after them, within 32 bits. False for anything else.
bool ReadWholeNumber(const QByteArray& text, int& value);
// The number kept in one byte (its value modulo 256), or `otherwise` for a text that is no
// whole number.
int ByteValueOf(const QByteArray& text, int otherwise);

} // namespace dorvant
