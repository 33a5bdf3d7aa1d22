#pragma once

#include "editor/storage/SettingsFile.h"

#include <QByteArray>

namespace dorvant {

// The settings file the installer puts beside the editor when there is none yet: act
// editing mode, no chairman, no members or stations, fifteen common additional defects,
// and a skin index no skin has (so the window keeps its own skin).
constexpr int InitialSettingsFileSize = 640;
constexpr qint32 InitialSettingsSkinIndex = -1;

SettingsData InitialSettingsData();
// The written settings followed by zero bytes up to InitialSettingsFileSize.
QByteArray InitialSettingsBytes();

} // namespace dorvant
