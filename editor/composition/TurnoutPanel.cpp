/*
 * Enables CheckBox133 by the ticks of two other boxes, asking InterlockEnabled on every toggle,
 * and copies the panel's values to and from a PanelState.
 */
#include "editor/composition/TurnoutPanel.h"

#include "editor/composition/PanelWidgets.h"

#include "ui_TurnoutPanel.h"

namespace dorvant {

TurnoutPanel::TurnoutPanel(QWidget* parent) : QGroupBox(parent), ui(new Ui::TurnoutPanel)
{
    ui->setupUi(this);
    ApplyCaptionData(this);
    // toggled, not clicked: the reset's unticking runs the handler too.
    connect(ui->CheckBox134, &QCheckBox::toggled, this, &TurnoutPanel::CheckBox134Click);
    connect(ui->CheckBox135, &QCheckBox::toggled, this, &TurnoutPanel::CheckBox134Click);
    // Connecting emits no signal; this call sets the state for the form's initial ticks.
    CheckBox134Click();
}

TurnoutPanel::~TurnoutPanel() = default;

void TurnoutPanel::readState(PanelState& state) const
{
    ReadPanelState(this, state);
}

void TurnoutPanel::writeState(const PanelState& state)
{
    WritePanelState(this, state);
}

// Serves both boxes: it reads the whole panel afresh, so it need not know which one changed.
void TurnoutPanel::CheckBox134Click()
{
    PanelState state;
    readState(state);
    ui->CheckBox133->setEnabled(InterlockEnabled(state, "CheckBox133"));
}

} // namespace dorvant
