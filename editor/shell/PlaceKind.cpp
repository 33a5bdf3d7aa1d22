/*
 * Checks the three prefix bytes first, then scans the whole text for separators: "Стр5" passes,
 * "Стр 5" fails on the blank.
 */
#include "editor/shell/PlaceKind.h"

namespace dorvant {

namespace {
// Windows-1251 codes of С, с, т, р.
constexpr char kCapitalEs = char(0xD1);
constexpr char kSmallEs = char(0xF1);
constexpr char kSmallTe = char(0xF2);
constexpr char kSmallEr = char(0xF0);
} // namespace

bool NamesTurnout(const QByteArray& place)
{
    // Rejects the empty text too, and keeps the indexes 0 to 2 below in range.
    if (place.size() < 3) {
        return false;
    }
    if ((place[0] != kCapitalEs && place[0] != kSmallEs) || place[1] != kSmallTe ||
        place[2] != kSmallEr) {
        return false;
    }
    for (const char c : place) {
        if (c == '/' || c == '\\' || c == '-' || c == ' ') {
            return false;
        }
    }
    return true;
}

} // namespace dorvant
