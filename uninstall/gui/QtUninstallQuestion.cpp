/*
 * Shows the uninstaller's question and its notice as modal boxes that block until answered; only
 * the Yes button gives true, so closing the box counts as No.
 */
#include "uninstall/gui/QtUninstallQuestion.h"

#include <QMessageBox>

namespace dorvant {

bool QtUninstallQuestion::ask(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

void QtUninstallQuestion::tell(const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Critical, caption, text, QMessageBox::Ok);
    box.exec();
}

} // namespace dorvant
