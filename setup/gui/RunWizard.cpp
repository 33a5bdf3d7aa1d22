/*
 * Starts the Qt application, sets up locale, title, translations and icon, and runs the wizard
 * window until it closes.
 */
#include "setup/gui/RunWizard.h"

#include "common/platform/NumberLocale.h"
#include "common/platform/RussianTexts.h"
#include "setup/gui/SetupPictures.h"
#include "setup/gui/TForm1.h"
#include "setup/logic/BuiltInPayload.h"
#include "setup/logic/SetupTexts.h"

#include <QApplication>
#include <QTranslator>

namespace dorvant {

int RunWizard(int argc, char** argv)
{
    QApplication app(argc, argv);
    KeepNumbersLocaleIndependent();
    QCoreApplication::setApplicationName(SetupApplicationTitle());
    QTranslator qtTexts;
    InstallRussianTexts(qtTexts);
    QApplication::setWindowIcon(SetupIcon());

    // dialogs and startProgram stay unset, so TForm1 falls back to the real message boxes and the
    // real program start.
    SetupContext context;
    context.payload = {InstallerFile(), BuiltInPayloadLayout(), BuiltInIconFile()};
    TForm1 window(std::move(context));
    window.show();
    return app.exec();
}

} // namespace dorvant
