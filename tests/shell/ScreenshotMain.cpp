// Draws the main window, or one of its dialogs, into a PNG:
//   shell_screenshot <file.png> [skin index] [about | message | skins]
// Runs on any platform plugin, also offscreen; the window reads no settings file.
#include "common/platform/Clock.h"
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
        std::fprintf(stderr,
                     "usage: shell_screenshot <file.png> [skin index] [about | message | skins]\n");
        return 2;
    }
    const QString file = args.at(1);
    const QString dialog = args.value(3);
    QTemporaryDir folder;
    const FixedClock clock(QDateTime(QDate(2008, 8, 28), QTime(10, 15, 30)));
    ShellContext context;
    context.clock = &clock;
    context.registry = Registry(folder.path());
    context.settingsFolder = folder.path();
    TAForm1 window(context);
    if (args.size() > 2) {
        window.ApplySkin(args.at(2).toInt());
    }
    window.show();

    int status = 1;
    // A dialog runs its own loop: it is drawn from inside that loop, then closed.
    QTimer::singleShot(300, &app, [&] {
        if (dialog.isEmpty()) {
            status = window.grab().save(file) ? 0 : 1;
            app.quit();
            return;
        }
        QTimer::singleShot(300, &app, [&] {
            QWidget* box = QApplication::activeModalWidget();
            status = box && box->grab().save(file) ? 0 : 1;
            if (box) {
                box->close();
            }
            app.quit();
        });
        if (dialog == QStringLiteral("about")) {
            window.O_mneClick();
        } else if (dialog == QStringLiteral("message")) {
            window.MessageBoxHelper(QStringLiteral("Не указаны станция/перегон проверки или ПД."),
                                    true);
        } else if (dialog == QStringLiteral("skins")) {
            window.Vib_SkinClick();
        }
    });
    app.exec();
    return status;
}
