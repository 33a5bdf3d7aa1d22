/*
 * Words the reason why a path is not a folder, telling a missing path from an existing file, and
 * gives an empty text for a real folder.
 */
#include "cli/FolderArgument.h"

#include <QDir>
#include <QFileInfo>

namespace dorvant::cli {

QString ActsFolderProblem(const QString& command, const QString& folder)
{
    const QFileInfo info(folder);
    const QString shown = QDir::toNativeSeparators(folder);
    if (info.isDir()) {
        return {};
    }
    if (info.exists()) {
        return QStringLiteral("%1: «%2» — файл, а не папка актов; укажите папку")
            .arg(command, shown);
    }
    return QStringLiteral("%1: папка «%2» не найдена").arg(command, shown);
}

} // namespace dorvant::cli
