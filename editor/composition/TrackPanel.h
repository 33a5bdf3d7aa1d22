#pragma once

#include "editor/composition/CompositionState.h"

#include <QGroupBox>

#include <memory>

namespace Ui {
class TrackPanel;
}

namespace dorvant {

// The track composition panel; the main window's form promotes its group box to this class.
class TrackPanel : public QGroupBox
{
    Q_OBJECT

public:
    explicit TrackPanel(QWidget* parent = nullptr);
    ~TrackPanel() override;

    // The ticks, radio choice and texts of this panel into `state` (the turnout panel's part
    // stays).
    void readState(PanelState& state) const;
    // Ticks, radio choice and texts from `state`; the interlock handlers run for every
    // changed box.
    void writeState(const PanelState& state);

public slots:
    // The interlocks: each enables the controls that only make sense with its box ticked.
    // None of them unticks anything.
    void CheckBox73Click();
    void RadioBox71Click();
    void RadioBox72Click();
    void CheckBox76Click();
    void CheckBox78Click();
    void CheckBox311Click();

private:
    void follow(QWidget* target);

    std::unique_ptr<Ui::TrackPanel> ui;
};

} // namespace dorvant
