#pragma once

#include "editor/composition/CompositionState.h"

#include <QGroupBox>

#include <memory>

namespace Ui {
class TurnoutPanel;
}

namespace dorvant {

// The turnout composition panel; the main window's form promotes its group box to this class.
class TurnoutPanel : public QGroupBox
{
    Q_OBJECT

public:
    explicit TurnoutPanel(QWidget* parent = nullptr);
    ~TurnoutPanel() override;

    // The ticks and texts of this panel into `state` (the track panel's part stays).
    void readState(PanelState& state) const;
    // Ticks and texts from `state`; the interlock handlers run for every changed box.
    void writeState(const PanelState& state);

public slots:
    // CheckBox133 is enabled while CheckBox134 or CheckBox135 is ticked.
    void CheckBox134Click();

private:
    std::unique_ptr<Ui::TurnoutPanel> ui;
};

} // namespace dorvant
