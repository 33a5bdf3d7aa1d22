#pragma once

#include <QStringList>

namespace dorvant {

// The act files ("*.cod") of one folder as full paths, in code-point order of their names
// (as `LC_ALL=C ls` lists them), whatever order the file system keeps. Sub-folders are
// not entered, hidden files are included.
QStringList ActFilesOf(const QString& folder);

} // namespace dorvant
