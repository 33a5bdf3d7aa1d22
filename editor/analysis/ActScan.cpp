#include "editor/analysis/ActScan.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>

namespace dorvant {

QStringList ActFilesOf(const QString& folder)
{
    const QDir dir(folder);
    QStringList names = dir.entryList({QStringLiteral("*.cod")},
                                      QDir::Files | QDir::Hidden | QDir::System, QDir::NoSort);
    std::sort(names.begin(), names.end());
    QStringList paths;
    paths.reserve(names.size());
    for (const QString& name : names) {
        paths << dir.filePath(name);
    }
    return paths;
}

} // namespace dorvant
