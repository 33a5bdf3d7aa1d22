#include "editor/storage/SettingsLocation.h"

#include "common/platform/AtomicSave.h"
#include "editor/storage/SettingsFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace dorvant {

QString ShippedSettingsFile(const QString& programFolder)
{
    return QDir::cleanPath(programFolder + QStringLiteral("/../../share/dorvant/") +
                           SettingsFileName);
}

QString SettingsFolderFor(const QString& programFolder, const QString& userFolder)
{
    const QString shipped = ShippedSettingsFile(programFolder);
    // A package's folder counts as read-only also for the superuser, who could write it.
    const bool packaged = QFileInfo::exists(shipped);
    if (!packaged && QFileInfo(programFolder).isWritable()) {
        return programFolder;
    }
    const QString userFile = QDir(userFolder).filePath(SettingsFileName);
    if (!QFileInfo::exists(userFile) && packaged) {
        QFile initial(shipped);
        QString error;
        // A copy that fails leaves no file: the editor then starts from its defaults, as
        // with any missing settings file.
        if (QDir().mkpath(userFolder) && initial.open(QIODevice::ReadOnly)) {
            SaveWholeFile(userFile, initial.readAll(), error);
        }
    }
    return userFolder;
}

QString EditorSettingsFolder()
{
    return SettingsFolderFor(
        QCoreApplication::applicationDirPath(),
        QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
            QStringLiteral("/Dorvant"));
}

} // namespace dorvant
