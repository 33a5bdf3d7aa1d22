// Draws the main window into a PNG: shell_screenshot <file.png> [skin index]
// Runs on any platform plugin, also offscreen; the window reads no settings file.
#include "common/platform/Clock.h"
#include "editor/shell/RecordingDialogs.h"
#include "editor/shell/TAForm1.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace dorvant;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(stderr, "usage: shell_screenshot <file.png> [skin index]\n");
        return 2;
    }
    QTemporaryDir folder;
    const FixedClock clock(QDateTime(QDate(2008, 8, 28), QTime(10, 15, 30)));
    RecordingDialogs dialogs;
    ShellContext context;
    context.dialogs = &dialogs;
    context.clock = &clock;
    context.registry = Registry(folder.path());
    context.settingsFolder = folder.path();
    TAForm1 window(context);
    if (args.size() > 2) {
        window.ApplySkin(args.at(2).toInt());
    }
    window.show();
    int status = 1;
    QTimer::singleShot(300, &app, [&] {
        status = window.grab().save(args.at(1)) ? 0 : 1;
        app.quit();
    });
    app.exec();
    return status;
}
