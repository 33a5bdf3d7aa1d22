#include "setup/gui/RunWizard.h"

#include <QApplication>
#include <QMessageBox>

namespace dorvant {

int RunWizard(int argc, char** argv)
{
    QApplication app(argc, argv);
    QMessageBox::information(nullptr, QStringLiteral("Установка Тивранда 1.2"),
                             QStringLiteral("Мастер установки ещё не готов: setup --silent."));
    return 1;
}

} // namespace dorvant
