#pragma once

#include "common/platform/Registry.h"

#include <QString>

namespace dorvant {

// The shell's special folders of the current user that the installer and the uninstaller
// use.
enum class ShellFolder
{
    Programs,         // the Start menu's programs: $XDG_DATA_HOME/applications
    DesktopDirectory, // the desktop
    Personal          // the documents folder, as the editor's acts folder takes it
};

// Answered through the registry's "Shell Folders" values, so that a folder stored there
// wins and the defaults are the XDG folders, exactly as the editor reads them. Without a
// trailing separator; empty when nothing is known.
QString SpecialFolder(ShellFolder folder, const Registry& registry);
QString SpecialFolder(ShellFolder folder);

} // namespace dorvant
