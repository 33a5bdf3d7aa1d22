// Draws the main window, or one of its dialogs, into a PNG:
//   shell_screenshot <file.png> [skin index] [about | message | skins | photos]
// Runs on any platform plugin, also offscreen; the window reads no settings file.
#include "common/platform/Clock.h"
#include "editor/shell/TAForm1.h"
#include "editor/storage/ActFile.h"
#include "editor/storage/ActPhotos.h"

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

using namespace dorvant;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2) {
        std::fprintf(
            stderr,
            "usage: shell_screenshot <file.png> [skin index] [about | message | skins | photos]\n");
        return 2;
    }
    const QString file = args.at(1);
    // Empty when fewer than three arguments follow the program name; the plain window is drawn
    // then.
    const QString dialog = args.value(3);
    QTemporaryDir folder;
    // The context keeps a pointer to this clock, so it must be declared before the window and
    // outlive it. The fixed time keeps the picture from depending on the day of the run.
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
    if (dialog == QStringLiteral("photos")) {
        // An act of three defects, the second with two photos, shown in the list.
        const QString act = folder.filePath(QStringLiteral("ПД-3 28.08.2008.cod"));
        ActHeader header;
        header.InspectionDate = "28.08.2008";
        header.SectionNo = "3";
        EntryList entries(3);
        for (int i = 0; i < 3; ++i) {
            entries[i].Place = QByteArray("Str.") + QByteArray::number(12 + i);
            entries[i].PhraseCode = static_cast<quint8>(5 + i);
            // Rows become Str.12, Str.13 and Str.14 with phrase codes 5, 6 and 7.
            entries[i].Deadline = 39700;
            entries[i].ResponsibleIndex = 1;
            entries[i].SectionNo = "3";
        }
        QString error;
        SaveActFile(act, header, entries, error);
        QStringList pictures;
        for (const QColor colour : {QColor(180, 60, 40), QColor(40, 120, 190)}) {
            QImage image(640, 480, QImage::Format_RGB32);
            image.fill(colour);
            // The file is named after its colour without the "#": QColor(180, 60, 40) gives
            // b43c28.jpg, so the two pictures can't overwrite each other.
            const QString path = folder.filePath(colour.name().mid(1) + QStringLiteral(".jpg"));
            image.save(path, "jpeg");
            pictures << path;
        }
        // Index 1 is the second entry, the same row that SelectRow(1) picks below. The act is
        // already saved under this path, and LoadAct opens it only once the photos are attached.
        AttachPhotos(act, entries, 1, pictures, false, error);
        window.LoadAct(act, true);
        window.Pred_SmotrClick();
        window.SelectRow(1);
    }

    // Stays 1 unless a picture was really written, so a failed save ends the program with an error
    // code.
    int status = 1;
    // A dialog runs its own loop: it is drawn from inside that loop, then closed.
    QTimer::singleShot(300, &app, [&] {
        if (dialog.isEmpty() || dialog == QStringLiteral("photos")) {
            status = window.grab().save(file) ? 0 : 1;
            app.quit();
            return;
        }
        // Must be armed before the dialog opens: the calls below return only when the dialog
        // closes, so a timer set after them would fire too late to draw it.
        QTimer::singleShot(300, &app, [&] {
            QWidget* box = QApplication::activeModalWidget();
            // With an unknown dialog name no box is open; the null check then gives status 1, and
            // quitting still ends the run.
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
