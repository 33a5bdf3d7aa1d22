// The uninstaller: one question, then stage one or two; no window besides the question.
#include "common/platform/NumberLocale.h"
#include "common/platform/RussianTexts.h"
#include "uninstall/gui/QtUninstallQuestion.h"
#include "uninstall/logic/Uninstallation.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <QTranslator>

#include <cstdio>
#include <memory>

using namespace dorvant;

int main(int argc, char** argv)
{
    bool yes = false;
    bool help = false;
    for (int i = 1; i < argc; ++i) {
        const QString argument = QString::fromLocal8Bit(argv[i]);
        if (argument == QStringLiteral("--yes")) {
            yes = true;
        } else if (argument == QStringLiteral("--help") || argument == QStringLiteral("-h")) {
            help = true;
        } else {
            QTextStream(stderr) << QStringLiteral("Неизвестный параметр: %1\n"
                                                  "Справка: \"Uninstall_Dorvant 1.2\" --help\n")
                                       .arg(argument);
            // Leaves at once, even when --yes or --help came earlier, and before anything has been
            // touched.
            return 2;
        }
    }
    // Answered before any application object exists, so the help needs no window system.
    if (help) {
        QTextStream(stdout) << UninstallUsage();
        return 0;
    }

    // Has to be known first, because the kind of application object created below depends on it.
    const UninstallStage stage = DecideStage(QDir::currentPath());
    // Only the question needs a window system; a scripted or second stage runs without one.
    const bool asks = stage == UninstallStage::One && !yes;
    std::unique_ptr<QCoreApplication> app;
    if (asks) {
        app = std::make_unique<QApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    KeepNumbersLocaleIndependent();
    QTranslator qtTexts;
    InstallRussianTexts(qtTexts);

    Registry registry;
    RunOnce runOnce;
    UninstallContext context;
    context.registry = &registry;
    context.runOnce = &runOnce;
    context.workingFolder = QDir::currentPath();
    // Valid only after the application object has been created.
    context.ownFile = QCoreApplication::applicationFilePath();
    context.startedName = QFileInfo(QString::fromLocal8Bit(argv[0])).fileName();
    // $XDG_STATE_HOME: kept across reboots, unlike the temporary folder.
    const QString stateHome = qEnvironmentVariable("XDG_STATE_HOME");
    // An unset, empty or relative value falls back to ~/.local/state.
    context.stateFolder = QDir::isAbsolutePath(stateHome)
                              ? stateHome
                              : QDir::homePath() + QStringLiteral("/.local/state");
    context.homeFolder = QDir::homePath();

    // Creating this object shows nothing and is harmless without a QApplication; the boxes are
    // made in ask and tell.
    QtUninstallQuestion shown;
    FixedAnswer scripted(true);
    // Stage two also receives the fixed answer but does not ask for it.
    UninstallQuestion& question = asks ? static_cast<UninstallQuestion&>(shown) : scripted;
    const UninstallReport report = RunUninstaller(stage, context, question);

    QTextStream out(stdout);
    for (const QString& line : report.done) {
        out << line << '\n';
    }
    // Flushed before the refusals, so that on a terminal the two streams appear in this order.
    out.flush();
    QTextStream err(stderr);
    for (const QString& line : report.refused) {
        err << line << '\n';
    }
    // A declined question also ends with 0, since nothing was refused; one refused line is enough
    // for 1.
    return report.ok() ? 0 : 1;
}
