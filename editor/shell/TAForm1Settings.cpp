// The settings file Nastr.ini, the learned lists and the handlers of the header boxes.
#include "editor/shell/TAForm1.h"

#include "ui_TAForm1.h"

#include <QLineEdit>

namespace dorvant {

void TAForm1::ConnectSettingsHandlers()
{
    // Choosing from the drop-down list is the close-up; typing is the change.
    connect(ui->ComboBox7, &QComboBox::activated, this, handler(&TAForm1::ComboBox7CloseUp));
    connect(ui->ComboBox8, &QComboBox::activated, this, handler(&TAForm1::ComboBox8CloseUp));
    connect(ui->ComboBox2, &QComboBox::activated, this, handler(&TAForm1::ComboBox2CloseUp));
    connect(ui->ComboBoxNO, &QComboBox::activated, this, handler(&TAForm1::ComboBoxNOCloseUp));
    connect(ui->ComboBoxNO->lineEdit(), &QLineEdit::textEdited, this,
            handler(&TAForm1::ComboBoxNOChange));
    connect(ui->ComboBox_Dop, &QComboBox::activated, this, handler(&TAForm1::ComboBox_DopCloseUp));
    connect(Udalit_Dop, &QAction::triggered, this, handler(&TAForm1::Udalit_DopClick));
}

void TAForm1::ReadSettings() {}

bool TAForm1::WriteSettings(QString&)
{
    return true;
}

void TAForm1::LearnCommission() {}

void TAForm1::LearnExtraDefect(const QByteArray&, DayNumber, DayNumber) {}

void TAForm1::ComboBox7CloseUp() {}

void TAForm1::ComboBox8CloseUp() {}

void TAForm1::ComboBox2CloseUp() {}

void TAForm1::ComboBoxNOChange() {}

void TAForm1::ComboBoxNOCloseUp() {}

void TAForm1::ComboBox_DopCloseUp() {}

void TAForm1::Udalit_DopClick() {}

} // namespace dorvant
