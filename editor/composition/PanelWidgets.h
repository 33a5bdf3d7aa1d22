#pragma once

#include "editor/composition/CompositionState.h"

class QWidget;

namespace dorvant {

// Captions, titles and drop-down items of a panel's controls, from the caption data that the
// phrase table is built from, so that a phrase always reads like its boxes.
void ApplyCaptionData(QWidget* panel);

// The ticks, radio choice and texts of one panel's controls into `state`; controls of the
// other panel are left as they are in it.
void ReadPanelState(const QWidget* panel, PanelState& state);
// The reverse: ticks, radio choice and texts of `state` onto the panel's controls.
void WritePanelState(QWidget* panel, const PanelState& state);

} // namespace dorvant
