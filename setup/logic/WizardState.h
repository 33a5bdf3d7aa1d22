#pragma once

#include "setup/logic/SetupTexts.h"

#include <QString>

namespace dorvant {

// The installer's state: what the wizard pages choose and the installation reads. The
// silent mode fills the same record from its options.
struct WizardState
{
    unsigned char WizardPage = 0; // the page shown, 1 to 7
    QString InstallFolder;        // from page 5 on it ends with the product folder name
    QString StartMenuFolderName = ProductFolderName();
    bool StartMenuShortcuts = true;
    bool DesktopIcon = true;
    bool RegistryUsable = true; // cleared when the program-files entry cannot be read
};

} // namespace dorvant
