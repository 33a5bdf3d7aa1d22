/*
 * Shows the installer's questions and messages as modal Qt message boxes, each of which blocks its
 * caller until the user answers.
 */
#include "setup/gui/QtSetupDialogs.h"

#include <QApplication>
#include <QMessageBox>

namespace dorvant {

namespace {

// The texts keep the system's carriage returns; Qt breaks lines at "\n".
QString shown(QString text)
{
    return text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}

} // namespace

void QtSetupDialogs::beepWarning()
{
    QApplication::beep();
}

bool QtSetupDialogs::ask(QWidget* owner, const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Question, caption, shown(text), QMessageBox::Yes | QMessageBox::No,
                    owner);
    // Plain text, so that a text with angle brackets is not taken for markup.
    box.setTextFormat(Qt::PlainText);
    // Escape counts as No, the box's only other answer.
    return box.exec() == QMessageBox::Yes;
}

void QtSetupDialogs::tell(QWidget* owner, const QString& caption, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, caption, shown(text), QMessageBox::Ok, owner);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

} // namespace dorvant
