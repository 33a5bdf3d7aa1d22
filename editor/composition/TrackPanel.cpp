#include "editor/composition/TrackPanel.h"

namespace dorvant {

TrackPanel::TrackPanel(QWidget* parent) : QGroupBox(parent) {}

} // namespace dorvant
