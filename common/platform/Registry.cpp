#include "common/platform/Registry.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QStandardPaths>

namespace dorvant {

namespace {

QString settingsKey(const QString& key, const QString& valueName)
{
    QString path = key;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return path + QLatin1Char('/') + (valueName.isEmpty() ? QStringLiteral("@Default") : valueName);
}

QString dataHome()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

// What Windows would answer for the shell folders that nobody wrote.
std::optional<QString> shellFolderDefault(const QString& valueName)
{
    if (valueName.compare(QLatin1String("Personal"), Qt::CaseInsensitive) == 0) {
        return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    }
    if (valueName.compare(QLatin1String("Programs"), Qt::CaseInsensitive) == 0) {
        return dataHome() + QStringLiteral("/applications");
    }
    if (valueName.compare(QLatin1String("ProgramFilesDir"), Qt::CaseInsensitive) == 0) {
        return dataHome();
    }
    if (valueName.compare(QLatin1String("Desktop"), Qt::CaseInsensitive) == 0) {
        return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    }
    return std::nullopt;
}

} // namespace

Registry::Registry()
    : m_folder(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/Dorvant"))
{
}

Registry::Registry(const QString& folder) : m_folder(folder) {}

QString Registry::filePath(RegistryHive hive) const
{
    return m_folder + (hive == RegistryHive::CurrentUser ? QStringLiteral("/registry-user.ini")
                                                         : QStringLiteral("/registry-machine.ini"));
}

std::optional<QString> Registry::readText(RegistryHive hive, const QString& key,
                                          const QString& valueName) const
{
    QSettings store(filePath(hive), QSettings::IniFormat);
    const QVariant value = store.value(settingsKey(key, valueName));
    if (value.isValid()) {
        return value.toString();
    }
    return shellFolderDefault(valueName);
}

bool Registry::writeText(RegistryHive hive, const QString& key, const QString& valueName,
                         const QString& text)
{
    QDir().mkpath(m_folder);
    QSettings store(filePath(hive), QSettings::IniFormat);
    store.setValue(settingsKey(key, valueName), text);
    store.sync();
    return store.status() == QSettings::NoError;
}

bool Registry::deleteValue(RegistryHive hive, const QString& key, const QString& valueName)
{
    QSettings store(filePath(hive), QSettings::IniFormat);
    store.remove(settingsKey(key, valueName));
    store.sync();
    return store.status() == QSettings::NoError;
}

bool Registry::deleteKey(RegistryHive hive, const QString& key)
{
    QSettings store(filePath(hive), QSettings::IniFormat);
    QString path = key;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    store.remove(path);
    store.sync();
    if (store.status() != QSettings::NoError) {
        return false;
    }
    // Windows shows nothing of a hive without keys; neither does the home folder then.
    if (store.allKeys().isEmpty()) {
        QFile::remove(filePath(hive));
        QDir().rmdir(m_folder);
    }
    return true;
}

} // namespace dorvant
