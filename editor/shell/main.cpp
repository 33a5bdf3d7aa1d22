#include "common/platform/InstanceLock.h"
#include "common/platform/TemporaryDocuments.h"
#include "editor/shell/EditorApplication.h"
#include "editor/shell/Pictures.h"
#include "editor/shell/ShellTexts.h"
#include "editor/shell/TAForm1.h"
#include "editor/storage/SettingsLocation.h"
#include "editor/storage/StartArguments.h"

#include <QApplication>
#include <QDir>
#include <QMessageBox>
#include <QTranslator>

using namespace dorvant;

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Qt's own dialogs (the file dialog, the buttons of a plain box) speak Russian like the rest
    // of the window; without the translations installed they speak English.
    QTranslator qtTexts;
    SetUpEditorApplication(qtTexts);
    // Held until the process ends; the system drops it however the process ends.
    InstanceLock lock;
    if (lock.tryAcquire() == InstanceLock::Result::Busy) {
        // An act to open (a double click in the file manager) is not lost without a word.
        QString text = SecondStartText();
        const EditorStart start = ReadEditorArguments(app.arguments(), QDir::currentPath());
        if (!start.actPath.isEmpty()) {
            text += QLatin1Char('\n') + SecondStartActText(start.actPath);
        }
        QMessageBox box(QMessageBox::NoIcon, EditorTitle(), text, QMessageBox::Ok);
        box.setTextFormat(Qt::PlainText);
        box.exec();
        return 0;
    }
    // A lock that cannot be made at all (no writable folder) does not keep the user out.
    // Documents shown more than a day ago go (one still open in a word processor stays open).
    RemoveOldTemporaryDocuments(QDateTime::currentDateTime());

    QApplication::setWindowIcon(EditorIcon());

    ShellContext context;
    context.settingsFolder = EditorSettingsFolder();
    TAForm1 window(std::move(context));
    window.show();
    window.OpenStartArguments(QCoreApplication::arguments(), QDir::currentPath());
    return app.exec();
}
