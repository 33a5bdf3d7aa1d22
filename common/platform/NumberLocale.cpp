/*
 * Sets LC_NUMERIC alone; a later setlocale() for all categories would undo it.
 */
#include "common/platform/NumberLocale.h"

#include <clocale>

namespace dorvant {

void KeepNumbersLocaleIndependent()
{
    std::setlocale(LC_NUMERIC, "C");
}

} // namespace dorvant
