#pragma once

class QTranslator;

namespace dorvant {

// What the editor's application object needs before any window exists: its name, the
// Russian locale for every date, number and standard dialog, and Qt's own Russian texts.
// The program's title goes on each window itself: an application display name would make
// the X11 layer append it to every caption ("Внимание — Тивранда 1.2").
// False when Qt's Russian translations are not installed (the program still runs).
bool SetUpEditorApplication(QTranslator& qtTexts);

} // namespace dorvant
