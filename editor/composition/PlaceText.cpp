/*
 * Builds the place text of entries from the place edit, kilometre and pickets, and holds the
 * number parsing that this and the panel texts rely on. PlaceText asks first whether the edit
 * names a turnout, then whether it is a track number, and otherwise takes it as plain text.
 */
#include "editor/composition/PlaceText.h"

#include "common/text/CountedString.h"
#include "common/text/Cp1251.h"
#include "editor/catalogue/CapitaliseFirst.h"

#include <limits>

namespace dorvant {

namespace {
constexpr int kPlaceCapacity = 150;
}

bool PlaceIsTurnout(const QByteArray& placeEdit)
{
    if (placeEdit.size() < 3) {
        return false;
    }
    const QByteArray start = cp("Стр");
    // Only the first letter may be of either case; the second and third must be lower case.
    if (placeEdit.mid(1, 2) != start.mid(1, 2) || upperCp1251(placeEdit[0]) != start[0]) {
        return false;
    }
    for (const char c : placeEdit) {
        if (c == '/' || c == '\\' || c == '-' || c == ' ') {
            return false;
        }
    }
    return true;
}

// `value` is written only on success.
bool ReadWholeNumber(const QByteArray& text, int& value)
{
    qsizetype i = 0;
    while (i < text.size() && text[i] == ' ') {
        ++i;
    }
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    if (i == text.size()) {
        return false;
    }
    qint64 magnitude = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9') {
            return false;
        }
        magnitude = magnitude * 10 + (text[i] - '0');
        // Tested at every digit, so `magnitude` cannot overflow on long input. The extra 1 admits
        // -2147483648; the positive counterpart is refused after the loop.
        if (magnitude > qint64(std::numeric_limits<int>::max()) + 1) {
            return false;
        }
    }
    const qint64 signedValue = negative ? -magnitude : magnitude;
    if (signedValue > std::numeric_limits<int>::max()) {
        return false;
    }
    value = static_cast<int>(signedValue);
    return true;
}

int ByteValueOf(const QByteArray& text, int otherwise)
{
    int value = 0;
    // "300" gives 44 and "-1" gives 255.
    return ReadWholeNumber(text, value) ? (value & 0xFF) : otherwise;
}

// Edit "3", kilometre 5 and pickets "2" and "4" give "3 путь (5 км 2-4 пк)". Without a first
// picket, both the kilometre and the second picket are left out.
QByteArray PlaceText(const QByteArray& placeEdit, int kilometre, const QByteArray& picket1,
                     const QByteArray& picket2)
{
    QByteArray place;
    if (!PlaceIsTurnout(placeEdit) && ByteValueOf(placeEdit, 0) != 0) {
        place = placeEdit + cp(" путь");
    } else {
        place = CapitaliseFirst(placeEdit);
    }
    if (!picket1.isEmpty()) {
        const bool bracket = !place.isEmpty();
        if (bracket) {
            place += " (";
        }
        place += QByteArray::number(kilometre) + cp(" км ") + picket1;
        if (!picket2.isEmpty()) {
            place += '-' + picket2;
        }
        place += cp(" пк");
        if (bracket) {
            place += ')';
        }
    }
    // Every step only appends, so one cut at the end equals a cut after each step.
    return cutTo(place, kPlaceCapacity);
}

} // namespace dorvant
