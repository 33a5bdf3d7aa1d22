#pragma once

#include <QString>

namespace dorvant {

// A file name built from typed or loaded texts must stay in its folder: characters that
// cannot stand in a file name are replaced by "_".
QString safeFileNameComponent(const QString& name);

// The platform's executable suffix (empty on Linux) appended to a program's base name.
QString executableFileName(const QString& baseName);

} // namespace dorvant
