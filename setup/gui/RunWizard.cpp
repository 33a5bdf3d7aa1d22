#include "setup/gui/RunWizard.h"

#include "setup/gui/SetupPictures.h"
#include "setup/gui/TForm1.h"
#include "setup/logic/BuiltInPayload.h"
#include "setup/logic/SetupTexts.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace dorvant {

int RunWizard(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setApplicationName(SetupApplicationTitle());
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    QLocale::setDefault(russian);
    QTranslator qtTexts;
    if (qtTexts.load(russian, QStringLiteral("qtbase"), QStringLiteral("_"),
                     QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&qtTexts);
    }
    QApplication::setWindowIcon(SetupIcon());

    SetupContext context;
    context.payload = {QCoreApplication::applicationFilePath(), BuiltInPayloadLayout()};
    TForm1 window(std::move(context));
    window.show();
    return app.exec();
}

} // namespace dorvant
