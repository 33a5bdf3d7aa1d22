#pragma once

#include <QString>

namespace dorvant {

// A file name built from typed or loaded texts must stay in its folder: characters that
// cannot stand in a file name are replaced by "_".
QString safeFileNameComponent(const QString& name);

// The longest file name the file system takes, in bytes of its encoding (UTF-8).
constexpr int MaxFileNameBytes = 255;
// `stem` followed by `tail` (an extension, perhaps with a copy number before it), the stem
// cut at a character boundary so that the whole name fits MaxFileNameBytes.
QString fitFileName(const QString& stem, const QString& tail);

// The platform's executable suffix (empty on Linux) appended to a program's base name.
QString executableFileName(const QString& baseName);

} // namespace dorvant
