// "Далее" in act editing mode and the interlocks of the turnout and track panels.
#include "editor/shell/TAForm1.h"

#include "ui_TAForm1.h"

namespace dorvant {

void TAForm1::ConnectCompositionHandlers() {}

void TAForm1::ComposeDefects() {}

void TAForm1::ResetCompositionPanel(bool) {}

void TAForm1::CheckBox134Click() {}

void TAForm1::CheckBox73Click() {}

void TAForm1::RadioBox71Click() {}

void TAForm1::RadioBox72Click() {}

void TAForm1::CheckBox76Click() {}

void TAForm1::CheckBox78Click() {}

void TAForm1::CheckBox311Click() {}

} // namespace dorvant
