// Build step: writes the initial settings file that the installer carries.
#include "common/platform/NumberLocale.h"
#include "editor/storage/InitialSettings.h"

#include <QCoreApplication>
#include <QTextStream>

int main(int argc, char* argv[])
{
    // Must exist before arguments() is called, since the list is taken from the application
    // object.
    QCoreApplication app(argc, argv);
    dorvant::KeepNumbersLocaleIndependent();
    const QStringList args = QCoreApplication::arguments();
    // The program name and the output path make two. A wrong call exits with 2 and a failed write
    // with 1, so the build step can tell them apart.
    if (args.size() != 2) {
        QTextStream(stderr) << "usage: dorvant_make_settings <output file>\n";
        return 2;
    }
    QString error;
    if (!dorvant::SaveSettingsBytes(args[1], dorvant::InitialSettingsBytes(), error)) {
        QTextStream(stderr) << error << '\n';
        return 1;
    }
    return 0;
}
