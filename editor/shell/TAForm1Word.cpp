// Documents: the act to Word or to the printer, the lists and reports written to Word.
#include "editor/shell/TAForm1.h"

#include "ui_TAForm1.h"

namespace dorvant {

void TAForm1::V_WordClick() {}

void TAForm1::Na_PrintClick() {}

void TAForm1::V_ProsrClick() {}

void TAForm1::V_PrClick() {}

void TAForm1::V_AnalKMOClick() {}

void TAForm1::Pois_PovtrClick() {}

} // namespace dorvant
