// Draws the "Сводка" window of an acts folder into a PNG, as the user sees it:
//   dashboard_screenshot <acts folder> <file.png> [dd.MM.yyyy] [period 0|1|2] [WIDTHxHEIGHT]
// Without a size the window opens as on the screen (with the offscreen platform its 800×600
// unless QT_QPA_PLATFORM says otherwise).
#include "common/platform/Clock.h"
#include "editor/shell/DashboardWindow.h"
#include "editor/shell/RecordingDialogs.h"

#include <QApplication>
#include <QComboBox>
#include <QTimer>

#include <cstdio>

using namespace dorvant;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 3) {
        std::fprintf(stderr, "usage: dashboard_screenshot <acts folder> <file.png> [dd.MM.yyyy] "
                             "[period 0|1|2] [WIDTHxHEIGHT]\n");
        return 2;
    }
    const DayNumber today =
        args.size() > 3 ? parseShortDate(args.at(3)) : dayNumber(QDate::currentDate());
    RecordingDialogs dialogs;
    DashboardWindow window(args.at(1), today, dialogs);
    window.setAttribute(Qt::WA_DeleteOnClose, false);
    if (args.size() > 5) {
        const QStringList size = args.at(5).split(QLatin1Char('x'));
        window.resize(size.value(0).toInt(), size.value(1).toInt());
    }
    window.show();
    int status = 1;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (!window.loaded()) {
            return;
        }
        poll.stop();
        if (args.size() > 4) {
            window.findChild<QComboBox*>(QStringLiteral("Period"))
                ->setCurrentIndex(args.at(4).toInt());
        }
        QTimer::singleShot(200, &app, [&] {
            status = window.grab().save(args.at(2)) ? 0 : 1;
            app.quit();
        });
    });
    poll.start(50);
    app.exec();
    return status;
}
