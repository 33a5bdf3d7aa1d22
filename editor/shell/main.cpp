#include "common/platform/InstanceLock.h"
#include "common/platform/TemporaryDocuments.h"
#include "editor/shell/EditorApplication.h"
#include "editor/shell/Pictures.h"
#include "editor/shell/ShellTexts.h"
#include "editor/shell/TAForm1.h"
#include "editor/storage/SettingsLocation.h"

#include <QApplication>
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
        QMessageBox box(QMessageBox::NoIcon, EditorTitle(), SecondStartText(), QMessageBox::Ok);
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
    return app.exec();
}
