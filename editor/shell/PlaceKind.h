#pragma once

#include <QByteArray>

namespace dorvant {

// Whether a place text (Windows-1251) names a turnout: "Стр" or "стр" at its start and none
// of "/", "\", "-" or a blank anywhere in it. The window shows the turnout panel for such a
// place and the track panel otherwise, and "Далее" takes its entries from the same panel.
bool NamesTurnout(const QByteArray& place);

} // namespace dorvant
