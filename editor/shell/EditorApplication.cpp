/*
 * Sets up the number locale and application name, then passes back whether Qt's Russian texts were
 * installed; that alone decides the result.
 */
#include "editor/shell/EditorApplication.h"

#include "common/platform/NumberLocale.h"
#include "common/platform/RussianTexts.h"

#include <QCoreApplication>

namespace dorvant {

bool SetUpEditorApplication(QTranslator& qtTexts)
{
    KeepNumbersLocaleIndependent();
    QCoreApplication::setApplicationName(QStringLiteral("Dorvant"));
    return InstallRussianTexts(qtTexts);
}

} // namespace dorvant
