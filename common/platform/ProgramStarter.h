#pragma once

#include <QString>

namespace dorvant {

// The shell's "open" of a program file: started on its own, in its own folder, with no
// arguments; it outlives the program that started it. False with a Russian reason.
bool StartProgram(const QString& programPath, const QString& workingFolder, QString& error);

} // namespace dorvant
