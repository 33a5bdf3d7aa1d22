/*
 * Keeps one autostart entry per value name and lets the started program take its own entry away.
 * Writing goes through CreateShellLink, reading through readDesktopEntry and desktopExecProgram,
 * and both ends must arrive at the same file name. Removal first reads the entry back, so an entry
 * that starts another program stays.
 */
#include "common/platform/RunOnce.h"

#include "common/platform/FileNames.h"
#include "common/platform/ShellLink.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace dorvant {

namespace {

bool sameFile(const QString& a, const QString& b)
{
    // canonicalFilePath resolves links but is empty for a file that does not exist; the cleaned
    // absolute paths are then compared instead, so a missing program can still match by its path.
    const QString ca = QFileInfo(a).canonicalFilePath();
    const QString cb = QFileInfo(b).canonicalFilePath();
    if (!ca.isEmpty() && !cb.isEmpty()) {
        return ca == cb;
    }
    return QDir::cleanPath(QFileInfo(a).absoluteFilePath()) ==
           QDir::cleanPath(QFileInfo(b).absoluteFilePath());
}

} // namespace

RunOnce::RunOnce()
    : m_folder(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
               QStringLiteral("/autostart"))
{
}

RunOnce::RunOnce(const QString& folder) : m_folder(folder) {}

QString RunOnce::entryPath(const QString& valueName) const
{
    return m_folder + QLatin1Char('/') + safeFileNameComponent(valueName) +
           QStringLiteral(".desktop");
}

bool RunOnce::write(const QString& valueName, const QString& program, QString& error)
{
    if (!QDir().mkpath(m_folder)) {
        error = QStringLiteral("Не удалось создать папку автозапуска «%1».")
                    .arg(QDir::toNativeSeparators(m_folder));
        return false;
    }
    ShellLink link;
    link.name = valueName;
    link.description = QStringLiteral("Запуск один раз при следующем входе в систему");
    link.target = program;
    // The layer names links the Windows way: "N.lnk" becomes "N.desktop".
    const QString lnk =
        m_folder + QLatin1Char('/') + safeFileNameComponent(valueName) + QStringLiteral(".lnk");
    // CreateShellLink swaps the ".lnk" for ".desktop", which gives exactly the path of entryPath,
    // where program() and removeIfStarting() look.
    return CreateShellLink(lnk, link, error);
}

std::optional<QString> RunOnce::program(const QString& valueName) const
{
    const QString path = entryPath(valueName);
    if (!QFileInfo::exists(path)) {
        return std::nullopt;
    }
    return desktopExecProgram(readDesktopEntry(path).value(QStringLiteral("Exec")));
}

bool RunOnce::removeIfStarting(const QString& valueName, const QString& program)
{
    const std::optional<QString> starts = this->program(valueName);
    // An entry without a readable Exec gives an empty program, not nullopt, and is left in place.
    if (!starts || starts->isEmpty() || !sameFile(*starts, program)) {
        return false;
    }
    return QFile::remove(entryPath(valueName));
}

} // namespace dorvant
