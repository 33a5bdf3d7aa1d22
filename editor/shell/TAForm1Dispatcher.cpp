// Dispatcher mode, the mode switch and the analysis of all acts.
#include "editor/shell/TAForm1.h"

#include "ui_TAForm1.h"

namespace dorvant {

void TAForm1::ConnectDispatcherHandlers() {}

void TAForm1::DisprClick() {}

void TAForm1::SwitchMode() {}

void TAForm1::ShowActCounts() {}

void TAForm1::PointFileListAtActsFolder() {}

void TAForm1::ApplyEliminatedNumbers() {}

void TAForm1::Anal_KMOClick() {}

void TAForm1::FileListBox1ListBoxDblClick() {}

} // namespace dorvant
