#include "common/platform/Registry.h"

#include "common/platform/AtomicSave.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <functional>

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

QMap<QString, QVariant> contents(const QSettings& store)
{
    QMap<QString, QVariant> values;
    for (const QString& key : store.allKeys()) {
        values.insert(key, store.value(key));
    }
    return values;
}

// QSettings writes its file through Qt 6.4's QSaveFile, which takes a full disk for success
// and leaves the file cut short or empty. So the change is made on a private copy, read back
// to check that the copy holds it whole, and put in place by the save helper. `empty` tells
// whether no value is left.
bool changeStore(const QString& path, const std::function<void(QSettings&)>& change,
                 bool* empty = nullptr)
{
    QTemporaryDir scratch;
    if (!scratch.isValid()) {
        return false;
    }
    const QString work = scratch.filePath(QStringLiteral("store.ini"));
    if (QFile::exists(path) && !QFile::copy(path, work)) {
        return false;
    }
    QMap<QString, QVariant> expected;
    {
        QSettings store(work, QSettings::IniFormat);
        change(store);
        store.sync();
        if (store.status() != QSettings::NoError) {
            return false;
        }
        expected = contents(store);
    }
    if (empty) {
        *empty = expected.isEmpty();
    }
    if (expected.isEmpty() && !QFile::exists(path)) {
        return true; // nothing was there and nothing is to be
    }
    QFile written(work);
    const QByteArray bytes = written.open(QIODevice::ReadOnly) ? written.readAll() : QByteArray();
    // Read back under another name: QSettings keeps what it wrote in memory per file name.
    const QString check = scratch.filePath(QStringLiteral("check.ini"));
    {
        QFile copy(check);
        if (!copy.open(QIODevice::WriteOnly) || copy.write(bytes) != bytes.size() ||
            !copy.flush()) {
            return false;
        }
    }
    const QSettings readBack(check, QSettings::IniFormat);
    if (readBack.status() != QSettings::NoError || contents(readBack) != expected) {
        return false;
    }
    QString error;
    return SaveWholeFile(path, bytes, error);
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
    return changeStore(filePath(hive), [&](QSettings& store) {
        store.setValue(settingsKey(key, valueName), text);
    });
}

bool Registry::deleteValue(RegistryHive hive, const QString& key, const QString& valueName)
{
    return changeStore(filePath(hive),
                       [&](QSettings& store) { store.remove(settingsKey(key, valueName)); });
}

bool Registry::deleteKey(RegistryHive hive, const QString& key)
{
    QString path = key;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    bool empty = false;
    if (!changeStore(
            filePath(hive), [&](QSettings& store) { store.remove(path); }, &empty)) {
        return false;
    }
    // Windows shows nothing of a hive without keys; neither does the home folder then.
    if (empty) {
        QFile::remove(filePath(hive));
        QDir().rmdir(m_folder);
    }
    return true;
}

} // namespace dorvant
