/*
 * Chooses between console and window: a bad command line, --help and --silent are answered here,
 * everything else goes to RunWizard.
 */
#include "common/platform/NumberLocale.h"
#include "common/platform/Registry.h"
#include "setup/gui/RunWizard.h"
#include "setup/logic/BuiltInPayload.h"
#include "setup/logic/SilentSetup.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

using namespace dorvant;

int main(int argc, char** argv)
{
    QStringList arguments;
    for (int i = 1; i < argc; ++i) {
        arguments << QString::fromLocal8Bit(argv[i]);
    }
    SetupOptions options;
    QString error;
    const bool parsed = ParseSetupArguments(arguments, options, error);
    // Parsing precedes any application object because its result decides which kind is needed;
    // QCoreApplication works without a display.
    if (!parsed || options.help || options.silent) {
        QCoreApplication app(argc, argv);
        KeepNumbersLocaleIndependent();
        QTextStream out(stdout);
        QTextStream err(stderr);
        if (!parsed) {
            err << error << '\n' << QStringLiteral("Справка: setup --help\n");
            return 2;
        }
        // Tested before the installation, so `--silent --help` prints the help and installs
        // nothing.
        if (options.help) {
            out << SetupUsage();
            return 0;
        }
        Registry registry;
        const PayloadSource payload{InstallerFile(), BuiltInPayloadLayout(), BuiltInIconFile()};
        return RunSilentSetup(options, registry, payload, out, err);
    }
    return RunWizard(argc, argv);
}
