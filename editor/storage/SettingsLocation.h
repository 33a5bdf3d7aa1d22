#pragma once

#include <QString>

namespace dorvant {

// The folder of Nastr.ini. Beside the program when its folder can be written (an installation
// by setup, a build folder), as always. A system package's folder cannot be written, and ships
// its initial file in <prefix>/share/dorvant: then the file lives in the user's configuration
// folder and starts as a copy of the shipped one.
QString SettingsFolderFor(const QString& programFolder, const QString& userFolder);
// The same for the running editor, with $XDG_CONFIG_HOME/Dorvant as the user's folder.
QString EditorSettingsFolder();

// Where a package puts the initial file, relative to the program's folder.
QString ShippedSettingsFile(const QString& programFolder);

} // namespace dorvant
