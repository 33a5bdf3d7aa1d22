#pragma once

class QTranslator;

namespace dorvant {

// The Russian locale for every date, number and standard dialog, and Qt's own Russian texts
// ("Да"/"Нет"), installed into the running application. Every program of the product starts
// with it. False when Qt's Russian translations are not installed (the program still runs).
bool InstallRussianTexts(QTranslator& qtTexts);

} // namespace dorvant
