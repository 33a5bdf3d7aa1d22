#pragma once

#include <QString>

namespace dorvant::cli {

// Why `folder` cannot be read as an acts folder ("not found", "a file, not a folder"), or
// an empty text.
QString ActsFolderProblem(const QString& command, const QString& folder);

} // namespace dorvant::cli
