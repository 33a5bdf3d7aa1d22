/*
 * Finds a shell folder by turning the enum into a value name and asking the registry for it in the
 * current user's hive.
 */
#include "common/platform/SpecialFolders.h"

#include <QDir>

namespace dorvant {

QString SpecialFolder(ShellFolder folder, const Registry& registry)
{
    QString valueName;
    switch (folder) {
    case ShellFolder::Programs:
        valueName = QStringLiteral("Programs");
        break;
    case ShellFolder::DesktopDirectory:
        valueName = QStringLiteral("Desktop");
        break;
    case ShellFolder::Personal:
        valueName = QStringLiteral("Personal");
        break;
    }
    QString path = registry.readText(RegistryHive::CurrentUser, ShellFoldersKey, valueName)
                       .value_or(QString());
    // Stops at one character so that the root "/" is not cut to nothing; "/home/u//" becomes
    // "/home/u".
    while (path.size() > 1 &&
           (path.endsWith(QLatin1Char('/')) || path.endsWith(QDir::separator()))) {
        path.chop(1);
    }
    return path;
}

QString SpecialFolder(ShellFolder folder)
{
    // A new Registry for each call takes the configuration folder as it is at that time.
    return SpecialFolder(folder, Registry());
}

} // namespace dorvant
