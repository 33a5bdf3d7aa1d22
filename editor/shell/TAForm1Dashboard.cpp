// "Сводка": the dashboard of the acts folder, in both modes.
#include "common/platform/Clock.h"
#include "editor/shell/DashboardWindow.h"
#include "editor/shell/TAForm1.h"
#include "editor/storage/ActFile.h"

namespace dorvant {

void TAForm1::SvodkaClick()
{
    // A window of its own beside the editor; it reads the folder and never writes to it.
    auto* window = new DashboardWindow(ActsFolder(registry()), dayNumber(Clock::current().today()),
                                       dialogs(), this);
    window->show();
}

} // namespace dorvant
