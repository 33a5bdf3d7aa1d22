#include "editor/composition/TurnoutPanel.h"

namespace dorvant {

TurnoutPanel::TurnoutPanel(QWidget* parent) : QGroupBox(parent) {}

} // namespace dorvant
