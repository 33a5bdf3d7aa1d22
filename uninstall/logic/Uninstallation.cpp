#include "uninstall/logic/Uninstallation.h"

#include "common/platform/FileNames.h"
#include "common/platform/ShellLink.h"
#include "common/platform/SpecialFolders.h"
#include "setup/logic/Installation.h"
#include "setup/logic/SetupTexts.h"
#include "uninstall/logic/UninstallTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace dorvant {

namespace {

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

QString uninstallValue(const Registry& registry, const QString& name)
{
    return registry.readText(RegistryHive::CurrentUser, UninstallKey(), name).value_or(QString());
}

// The folder without links and "..", so that comparisons see what would really be deleted.
QString resolved(const QString& path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

// `outer` is `inner` or one of the folders above it.
bool holdsOrIs(const QString& outer, const QString& inner)
{
    return outer == inner || outer == QStringLiteral("/") ||
           inner.startsWith(outer + QLatin1Char('/'));
}

// Only a launcher that the installer made: its description and the program it starts.
bool isInstallerLauncher(const QString& entryPath, const QString& target)
{
    const QMap<QString, QString> entry = readDesktopEntry(entryPath);
    return entry.value(QStringLiteral("Type")) == QStringLiteral("Application") &&
           entry.value(QStringLiteral("Comment")) == ShortcutDescription() &&
           desktopExecProgram(entry.value(QStringLiteral("Exec"))) == target;
}

void removeLauncher(const QString& folder, const QString& lnkName, const QString& target,
                    UninstallReport& report)
{
    const QString path = QDir(folder).filePath(desktopFileNameFor(lnkName));
    if (!QFileInfo::exists(path)) {
        return;
    }
    if (!isInstallerLauncher(path, target)) {
        report.refused << QStringLiteral("Ярлык «%1» оставлен: его создала не программа "
                                         "установки Тивранда 1.2.")
                              .arg(native(path));
        return;
    }
    if (QFile::remove(path)) {
        report.done << QStringLiteral("Удалён ярлык: %1").arg(native(path));
    } else {
        report.refused << QStringLiteral("Не удалось удалить ярлык «%1».").arg(native(path));
    }
}

bool usableFolderName(const QString& name)
{
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..");
}

void stageOne(const UninstallContext& context, UninstallReport& report)
{
    const Registry& registry = *context.registry;
    QString folder =
        InstallationFolderOf(uninstallValue(registry, QStringLiteral("UninstallString")));
    if (folder.isEmpty()) {
        // An installation without its entry: the program is the one in the working folder.
        folder = context.workingFolder + QLatin1Char('/');
    }
    const QString menuName = uninstallValue(registry, QStringLiteral("Nazva_Papki"));

    QString copy = context.tempFolder;
    if (!copy.endsWith(QLatin1Char('/'))) {
        copy += QLatin1Char('/');
    }
    copy += context.startedName;
    QString error;
    if (context.runOnce->write(RunOnceValueName(), copy, error)) {
        report.done << QStringLiteral("Запись автозапуска: %1")
                           .arg(native(context.runOnce->entryPath(RunOnceValueName())));
    } else {
        report.refused << error;
    }

    if (resolved(copy) != resolved(context.ownFile)) {
        QFile::remove(copy);
        if (QFile::copy(context.ownFile, copy)) {
            report.done << QStringLiteral("Копия программы удаления: %1").arg(native(copy));
        } else {
            report.refused << QStringLiteral("Не удалось скопировать «%1» в «%2».")
                                  .arg(native(context.ownFile), native(copy));
        }
    }

    const QString program = folder + ProgramFileName();
    const QString uninstaller = folder + UninstallerFileName();
    const QString linkStem = safeFileNameComponent(menuName).trimmed();
    const QString programs = SpecialFolder(ShellFolder::Programs, registry);
    if (usableFolderName(linkStem) && !programs.isEmpty()) {
        const QString linkName = linkStem + QStringLiteral(".lnk");
        const QString menu = programs + QLatin1Char('/') + linkStem;
        removeLauncher(menu, linkName, program, report);
        removeLauncher(menu, UninstallerLinkName(), uninstaller, report);
        if (QFileInfo(menu).isDir()) {
            if (QDir().rmdir(menu)) {
                report.done << QStringLiteral("Удалена папка меню: %1").arg(native(menu));
            } else {
                report.done << QStringLiteral("Папка меню оставлена, в ней есть другие файлы: %1")
                                   .arg(native(menu));
            }
        }
        removeLauncher(SpecialFolder(ShellFolder::DesktopDirectory, registry), linkName, program,
                       report);
    } else if (!menuName.isEmpty() && programs.isEmpty()) {
        report.refused << QStringLiteral("Папка программ меню неизвестна: ярлыки не удалены.");
    } else if (!menuName.isEmpty()) {
        report.refused
            << QStringLiteral("Имя папки в меню «%1» не годится: ярлыки не удалены.").arg(menuName);
    }

    QString reason;
    if (!QFileInfo::exists(program)) {
        return;
    }
    if (!IsInstallationFolder(folder, context.homeFolder, InstalledActsFolder(registry), reason)) {
        report.refused
            << QStringLiteral("Программа «%1» не удалена: %2").arg(native(program), reason);
    } else if (QFile::remove(program)) {
        report.done << QStringLiteral("Удалена программа: %1").arg(native(program));
    } else {
        report.refused << QStringLiteral("Не удалось удалить программу «%1».").arg(native(program));
    }
}

void stageTwo(const UninstallContext& context, UninstallReport& report)
{
    Registry& registry = *context.registry;
    QString folder =
        InstallationFolderOf(uninstallValue(registry, QStringLiteral("UninstallString")));
    if (folder.size() > 1) {
        folder.chop(1);
    }
    if (folder.isEmpty()) {
        report.done << QStringLiteral("Запись для удаления программы не найдена: "
                                      "папки для удаления нет.");
    } else if (!QDir::isRelativePath(folder) && !QFileInfo::exists(folder) &&
               !QFileInfo(folder).isSymLink()) {
        report.done << QStringLiteral("Папки программы уже нет: %1").arg(native(folder));
    } else {
        QString reason;
        if (!IsInstallationFolder(folder, context.homeFolder, InstalledActsFolder(registry),
                                  reason)) {
            // The entry stays: it names what was refused, and a corrected entry can be run again.
            report.refused
                << QStringLiteral("Папка «%1» не удалена: %2").arg(native(folder), reason);
            return;
        }
        if (!QDir(folder).removeRecursively()) {
            report.refused
                << QStringLiteral("Папка «%1» удалена не полностью.").arg(native(folder));
            return;
        }
        report.done << QStringLiteral("Удалена папка программы: %1").arg(native(folder));
    }
    if (registry.deleteKey(RegistryHive::CurrentUser, UninstallKey())) {
        report.done << QStringLiteral("Удалена запись для удаления программы.");
    } else {
        report.refused << QStringLiteral("Не удалось удалить запись для удаления программы в «%1».")
                              .arg(native(registry.filePath(RegistryHive::CurrentUser)));
    }
}

} // namespace

UninstallStage DecideStage(const QString& workingFolder)
{
    QFile program(QDir(workingFolder).filePath(ProgramFileName()));
    if (program.open(QIODevice::ReadOnly)) {
        program.close();
        return UninstallStage::One;
    }
    return UninstallStage::Two;
}

QString InstallationFolderOf(const QString& uninstallString)
{
    const qsizetype cut = uninstallString.lastIndexOf(QLatin1Char('/'));
    return cut < 0 ? QString() : uninstallString.left(cut + 1);
}

bool IsInstallationFolder(const QString& folder, const QString& homeFolder,
                          const QString& actsFolder, QString& reason)
{
    if (QDir::isRelativePath(folder)) {
        reason = QStringLiteral("путь к папке неполный.");
        return false;
    }
    QString clean = QDir::cleanPath(folder);
    if (QFileInfo(clean).isSymLink()) {
        reason = QStringLiteral("это ссылка, а не папка установки.");
        return false;
    }
    if (!QFileInfo(clean).isDir()) {
        reason = QStringLiteral("такой папки нет.");
        return false;
    }
    if (QFileInfo(clean).fileName() != ProductFolderName()) {
        reason = QStringLiteral("папка установки называется «%1».").arg(ProductFolderName());
        return false;
    }
    const QDir dir(clean);
    if (!QFileInfo::exists(dir.filePath(UninstallerFileName())) &&
        !QFileInfo::exists(dir.filePath(InstalledSettingsFileName()))) {
        reason = QStringLiteral("в ней нет ни «%1», ни «%2».")
                     .arg(UninstallerFileName(), InstalledSettingsFileName());
        return false;
    }
    const QString real = resolved(clean);
    if (holdsOrIs(real, resolved(homeFolder))) {
        reason = QStringLiteral("это домашняя папка или папка над ней.");
        return false;
    }
    if (!actsFolder.isEmpty() && holdsOrIs(real, resolved(actsFolder))) {
        reason = QStringLiteral("в ней папка актов «%1».").arg(native(actsFolder));
        return false;
    }
    return true;
}

UninstallReport RunUninstaller(UninstallStage stage, const UninstallContext& context,
                               UninstallQuestion& question)
{
    UninstallReport report;
    // What Windows does before it starts a run-once program.
    if (context.runOnce->removeIfStarting(RunOnceValueName(), context.ownFile)) {
        report.done << QStringLiteral("Удалена запись автозапуска: %1")
                           .arg(native(context.runOnce->entryPath(RunOnceValueName())));
    }
    if (stage == UninstallStage::One) {
        if (!question.ask(RemoveQuestionCaption(), RemoveQuestionText())) {
            report.declined = true;
            return report;
        }
        stageOne(context, report);
    } else {
        stageTwo(context, report);
    }
    return report;
}

QString UninstallUsage()
{
    return QStringLiteral(
        "Uninstall_Dorvant 1.2 — удаление программы «Тивранда 1.2».\n"
        "\n"
        "Запущенная из папки программы (ярлык в меню), спрашивает «Удалить Тивранда 1.2?»,\n"
        "удаляет ярлыки и программу и оставляет свою копию, которая при следующем входе\n"
        "в систему удаляет папку программы и запись для удаления. Запущенная из другой папки,\n"
        "сразу делает этот второй шаг. Папка актов, акты и ярлык «Тивранда» не удаляются.\n"
        "\n"
        "  \"Uninstall_Dorvant 1.2\" --yes\n"
        "      ответ «Да» на вопрос без показа вопроса (для администраторов и проверок);\n"
        "  \"Uninstall_Dorvant 1.2\" --help\n"
        "      эта справка.\n"
        "Код выхода 0 — когда всё, что нужно, удалено; 1 — когда что-то оставлено\n"
        "(причины выводятся в поток ошибок); 2 — неверный параметр.\n");
}

} // namespace dorvant
