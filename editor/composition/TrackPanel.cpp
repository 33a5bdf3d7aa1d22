/*
 * Keeps the track panel's dependent controls enabled or disabled to match its ticks, and carries
 * its values to and from a PanelState. A toggled signal runs a handler, the handler passes its
 * dependent controls to follow(), and follow() asks InterlockEnabled for the answer, so no rule is
 * written here.
 */
#include "editor/composition/TrackPanel.h"

#include "editor/composition/PanelWidgets.h"

#include "ui_TrackPanel.h"

namespace dorvant {

TrackPanel::TrackPanel(QWidget* parent) : QGroupBox(parent), ui(new Ui::TrackPanel)
{
    ui->setupUi(this);
    ApplyCaptionData(this);
    // toggled, not clicked: the reset's unticking runs the handlers too.
    connect(ui->CheckBox73, &QCheckBox::toggled, this, &TrackPanel::CheckBox73Click);
    connect(ui->RadioBox71, &QRadioButton::toggled, this, &TrackPanel::RadioBox71Click);
    connect(ui->RadioBox72, &QRadioButton::toggled, this, &TrackPanel::RadioBox72Click);
    connect(ui->CheckBox76, &QCheckBox::toggled, this, &TrackPanel::CheckBox76Click);
    connect(ui->CheckBox78, &QCheckBox::toggled, this, &TrackPanel::CheckBox78Click);
    connect(ui->CheckBox79, &QCheckBox::toggled, this, &TrackPanel::CheckBox78Click);
    connect(ui->CheckBox311, &QCheckBox::toggled, this, &TrackPanel::CheckBox311Click);
    // Connecting emits no signal, so the handlers run once by hand to match the form's initial
    // ticks. RadioBox72Click would only repeat RadioBox71Click.
    CheckBox73Click();
    RadioBox71Click();
    CheckBox76Click();
    CheckBox78Click();
    CheckBox311Click();
}

TrackPanel::~TrackPanel() = default;

void TrackPanel::readState(PanelState& state) const
{
    ReadPanelState(this, state);
}

void TrackPanel::writeState(const PanelState& state)
{
    WritePanelState(this, state);
}

// The rule is looked up by object name: a control renamed in the form needs the same name in the
// rules.
void TrackPanel::follow(QWidget* target)
{
    PanelState state;
    readState(state);
    target->setEnabled(InterlockEnabled(state, target->objectName().toStdString()));
}

void TrackPanel::CheckBox73Click()
{
    follow(ui->ComboBox71);
}

void TrackPanel::RadioBox71Click()
{
    follow(ui->Label73);
}

void TrackPanel::RadioBox72Click()
{
    follow(ui->Label73);
}

// Enabling a box does not toggle it, so CheckBox78Click does not run from here.
void TrackPanel::CheckBox76Click()
{
    follow(ui->CheckBox78);
    follow(ui->CheckBox79);
}

void TrackPanel::CheckBox78Click()
{
    follow(ui->Label72);
}

void TrackPanel::CheckBox311Click()
{
    follow(ui->Edit311);
}

} // namespace dorvant
