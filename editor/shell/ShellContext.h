#pragma once

#include "common/platform/Registry.h"

#include <QString>

namespace dorvant {

class Clock;
class UserDialogs;

// What the window takes from outside; GUI tests point all of it at their own objects and
// temporary folders.
struct ShellContext
{
    UserDialogs* dialogs = nullptr; // not owned; nullptr: the real Qt dialogs
    const Clock* clock = nullptr;   // not owned; installed for the window's lifetime
    Registry registry;              // the documents folder and the other registry values
    QString settingsFolder;         // the folder of Nastr.ini; empty: the executable's folder
};

} // namespace dorvant
