// Dispatcher mode, the mode switch and the analysis of all acts.
#include "editor/shell/TAForm1.h"

#include "common/platform/Clock.h"
#include "editor/storage/EntryListOps.h"

#include "ui_TAForm1.h"

#include <QAction>

namespace dorvant {

void TAForm1::ConnectDispatcherHandlers() {}

void TAForm1::DisprClick()
{
    // The switch drops the entries of the act; unsaved work is offered for saving first.
    if (OfferToSave(QStringLiteral("Сохранить данные до смены режима?"), true)) {
        SwitchMode();
    }
}

void TAForm1::SwitchMode()
{
    ClearEntries(m_entries, m_state);
    SetRowCount();
    ResetCompositionPanel(false);

    const bool toDispatcher = !m_state.DispatcherMode;
    m_state.DispatcherMode = toDispatcher;

    // The header, the place and the additional defect belong to composing an act.
    EnableHeaderRows(!toDispatcher);
    EnablePlaceGroup(!toDispatcher);
    EnableExtraDefectGroup(!toDispatcher);
    const QList<QAction*> dispatcherCommands{ui->Anal_KMO, ui->V_Prosr, ui->V_Pr, ui->Pois_Povtr,
                                             ui->Ak_MO};
    for (QAction* action : dispatcherCommands) {
        action->setEnabled(toDispatcher);
    }
    ui->Otk_Fail->setEnabled(!toDispatcher);
    ui->Disp_Men->setEnabled(!toDispatcher);

    ui->Panel1->hide();
    if (toDispatcher) {
        ui->GroupBox_Str->hide();
        ui->GroupBox_Put->hide();
        ui->GroupBox_Disp->show();
        ui->Dispr->setText(QStringLiteral("Акт"));
        ShowActCounts();
        ui->Dalee->setText(QStringLiteral("Далее"));
        return;
    }
    ui->GroupBox_Put->hide();
    ui->GroupBox_Disp->hide();
    ui->GroupBox_Str->show();
    ui->Dispr->setText(QStringLiteral("Диспетчер"));
    ui->Dalee->setText(QStringLiteral("Следующее место"));
    // A fresh header; the chairman stays.
    ui->DateEdit1->setText(shortDateText(dayNumber(Clock::current().today())));
    for (QComboBox* box : {ui->ComboBoxNO, ui->ComboBox2, ui->ComboBox7, ui->ComboBox8}) {
        box->setEditText(QString());
    }
    ui->ComboBox2->clear();
    ui->Edit6->clear();
    ui->Edit7->clear();
    ui->Edit8->clear();
    m_state.OrderLocked = true;
    m_state.CurrentFilePath.clear();
}

void TAForm1::ShowActCounts() {}

void TAForm1::PointFileListAtActsFolder() {}

void TAForm1::ApplyEliminatedNumbers() {}

void TAForm1::Anal_KMOClick() {}

void TAForm1::FileListBox1ListBoxDblClick() {}

} // namespace dorvant
