/*
 * Removes an installation in two runs, so that a copy outside the installation folder can finish
 * the job. RunUninstaller clears the run-once entry that started it and picks the stage: stage one
 * puts a private copy in place for the next logon, then removes launchers and the program; stage
 * two removes the recorded files, the folder and the uninstall entry, and finally its own copy.
 * Both stages read the installation from the registry record, so that entry may go only after the
 * files. What was done and what was left alone is collected in one UninstallReport, whose refused
 * list decides ok().
 */
#include "uninstall/logic/Uninstallation.h"

#include "common/platform/FileNames.h"
#include "common/platform/ShellLink.h"
#include "common/platform/SpecialFolders.h"
#include "setup/logic/Installation.h"
#include "setup/logic/SetupTexts.h"
#include "uninstall/logic/UninstallTexts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace dorvant {

namespace {

QString native(const QString& path)
{
    // For report lines only; file operations use the path as it is.
    return QDir::toNativeSeparators(path);
}

QString uninstallValue(const Registry& registry, const QString& name)
{
    // A missing value and an empty one look the same to the caller.
    return registry.readText(RegistryHive::CurrentUser, UninstallKey(), name).value_or(QString());
}

// The folder without links and "..", so that comparisons see what would really be deleted.
QString resolved(const QString& path)
{
    // canonicalFilePath() is empty for a path that does not exist; such a path is compared by its
    // cleaned absolute spelling instead.
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QDir::cleanPath(QFileInfo(path).absoluteFilePath()) : canonical;
}

// `outer` is `inner` or one of the folders above it.
bool holdsOrIs(const QString& outer, const QString& inner)
{
    // The added slash keeps neighbours apart: "/home/ann" holds "/home/ann/x" but not
    // "/home/anna". The root needs its own test, because with the slash added it would become "//"
    // and match nothing below it.
    return outer == inner || outer == QStringLiteral("/") ||
           inner.startsWith(outer + QLatin1Char('/'));
}

// Only a launcher that the installer made: its description and the program it starts.
bool isInstallerLauncher(const QString& entryPath, const QString& target)
{
    const QMap<QString, QString> entry = readDesktopEntry(entryPath);
    // A key missing from the entry reads as an empty string, so a file without a Type fails here.
    return entry.value(QStringLiteral("Type")) == QStringLiteral("Application") &&
           entry.value(QStringLiteral("Comment")) == ShortcutDescription() &&
           desktopExecProgram(entry.value(QStringLiteral("Exec"))) == target;
}

void removeLauncher(const QString& path, const QString& target, UninstallReport& report)
{
    // A launcher that is already gone gives no line, so stage two can repeat the pass of stage one
    // without new refusals.
    if (!QFileInfo::exists(path)) {
        return;
    }
    // A foreign launcher counts as refused, which makes ok() false although nothing failed.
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
    // Joined to the menu's programs folder, an empty name or "." would mean that folder itself and
    // ".." the one above it, and removeMenuFolder would then try to delete it.
    return !name.isEmpty() && name != QStringLiteral(".") && name != QStringLiteral("..");
}

bool sameContent(const QString& a, const QString& b)
{
    QFile first(a);
    QFile second(b);
    QCryptographicHash hashA(QCryptographicHash::Sha256);
    QCryptographicHash hashB(QCryptographicHash::Sha256);
    // The sizes are compared first, so files of different length are never hashed. A file that
    // cannot be opened or read counts as different.
    return first.open(QIODevice::ReadOnly) && second.open(QIODevice::ReadOnly) &&
           first.size() == second.size() && hashA.addData(&first) && hashB.addData(&second) &&
           hashA.result() == hashB.result();
}

// A folder made fresh for the copy, that only this user can enter, in a place that survives a
// reboot; the copy is checked against the running program. False with the reason; then
// nothing is left behind.
bool makePrivateCopy(const UninstallContext& context, QString& copy, QString& error)
{
    const QString base = UninstallCopiesFolder(context.stateFolder);
    // An empty state folder needs its own test: the base then becomes "/Dorvant", which is an
    // absolute path and would pass the second one.
    if (context.stateFolder.isEmpty() || QDir::isRelativePath(base) || !QDir().mkpath(base)) {
        error = QStringLiteral("Не удалось создать папку «%1» для копии программы удаления.")
                    .arg(native(base));
        return false;
    }
    // mkdtemp: a new name that nobody could have prepared, mode 0700.
    QTemporaryDir folder(base + QStringLiteral("/uninstall-XXXXXX"));
    // A failure leaves no folder of its own behind.
    const auto fail = [&](const QString& reason) {
        error = reason;
        folder.remove();
        // rmdir takes only an empty folder, so a copy of another run that still waits for its
        // logon keeps the base folder in place.
        QDir().rmdir(base);
        return false;
    };
    if (!folder.isValid()) {
        return fail(
            QStringLiteral("Не удалось создать папку для копии программы удаления в «%1»: %2")
                .arg(native(base), folder.errorString()));
    }
    struct stat made = {};
    // lstat looks at the entry itself and does not follow a link. The mask 07777 includes the
    // setuid, setgid and sticky bits, so 0700 passes but 02700, with an inherited setgid bit, does
    // not.
    if (::lstat(QFile::encodeName(folder.path()).constData(), &made) != 0 ||
        !S_ISDIR(made.st_mode) || made.st_uid != ::getuid() || (made.st_mode & 07777) != 0700) {
        return fail(
            QStringLiteral("Папка «%1» для копии программы удаления доступна не только вам.")
                .arg(native(folder.path())));
    }
    // The copy keeps the name the program was started under, passed through safeFileNameComponent;
    // without one it gets UninstallerFileName().
    copy =
        folder.filePath(context.startedName.isEmpty() ? UninstallerFileName()
                                                      : safeFileNameComponent(context.startedName));
    // The permissions come last because QFile::copy takes over those of the source; afterwards the
    // owner can run the copy whatever the source allowed.
    if (!QFile::copy(context.ownFile, copy) || !sameContent(context.ownFile, copy) ||
        !QFile::setPermissions(copy, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
        return fail(
            QStringLiteral("Не удалось скопировать «%1» в «%2»: копия не совпадает с программой "
                           "удаления или не записана.")
                .arg(native(context.ownFile), native(copy)));
    }
    // QTemporaryDir deletes its folder when it goes out of scope. Up to here that is wanted; from
    // here on the copy has to outlive this process.
    folder.setAutoRemove(false);
    return true;
}

// The copy, its folder, and the folder of copies when nothing else is in it.
void removePrivateCopy(const QString& copy)
{
    // Works from the inside out, since rmdir refuses a folder that is not empty; the folder of
    // copies therefore stays while another copy is in it. Linux lets the file of a running program
    // be unlinked, so stage two can use this on itself.
    const QString folder = QFileInfo(copy).absolutePath();
    QFile::remove(copy);
    QDir().rmdir(folder);
    QDir().rmdir(QFileInfo(folder).absolutePath());
}

// The menu and desktop entries of the installation in `folder` (ending in "/"): those that the
// uninstall entry records, or, for an entry made before the record existed, where the
// installer puts them. Only launchers of this installation's programs are removed, and a menu
// folder only when it is then empty.
void removeLaunchers(const Registry& registry, const InstalledRecord& record, const QString& folder,
                     UninstallReport& report)
{
    // Plain joining works only because `folder` ends in a slash; without it the targets would
    // match no launcher and every one found would be refused.
    const QString program = folder + ProgramFileName();
    const QString uninstaller = folder + UninstallerFileName();
    const QString menuName = uninstallValue(registry, QStringLiteral("Nazva_Papki"));
    // The cleaned name is used for paths, while the raw one is kept for the message and for
    // telling a missing name from an unusable one.
    const QString linkStem = safeFileNameComponent(menuName).trimmed();
    const auto removeMenuFolder = [&](const QString& menu) {
        // A link to a folder is left alone, even when the folder behind it is empty.
        if (!QFileInfo(menu).isDir() || QFileInfo(menu).isSymLink()) {
            return;
        }
        // The failing rmdir is itself the test for other files. A menu folder that stays is
        // reported under done, so it does not turn the run into a failure.
        if (QDir().rmdir(menu)) {
            report.done << QStringLiteral("Удалена папка меню: %1").arg(native(menu));
        } else {
            report.done << QStringLiteral("Папка меню оставлена, в ней есть другие файлы: %1")
                               .arg(native(menu));
        }
    };
    // One recorded launcher or menu folder is enough for the record to be used alone; the usual
    // places are then not searched.
    if (!record.launchers.isEmpty() || !record.menuFolders.isEmpty()) {
        for (const QString& path : record.launchers) {
            const QFileInfo entry(path);
            if (!entry.exists() || entry.isSymLink()) {
                continue;
            }
            // The file name decides which program the entry must start. An entry with the
            // uninstaller's name that starts something else is refused by removeLauncher.
            const bool ofUninstaller =
                entry.fileName() == desktopFileNameFor(UninstallerLinkName());
            removeLauncher(path, ofUninstaller ? uninstaller : program, report);
        }
        // Only a folder that held the program's entry named after it, as the installer makes.
        for (const QString& menu : record.menuFolders) {
            // For example, a recorded menu folder ".../Foo" is considered only when
            // ".../Foo/Foo.desktop" is among the recorded launchers. The test reads the record and
            // not the disk, so it still holds after the loop above has deleted that launcher.
            const QString name = QFileInfo(menu).fileName();
            if (usableFolderName(name) && record.launchers.contains(menu + QLatin1Char('/') + name +
                                                                    QStringLiteral(".desktop"))) {
                removeMenuFolder(menu);
            }
        }
        return;
    }
    const QString programs = SpecialFolder(ShellFolder::Programs, registry);
    if (usableFolderName(linkStem) && !programs.isEmpty()) {
        // The menu folder and the desktop use the same entry name, made from the cleaned menu
        // name.
        const QString entryName = desktopFileNameFor(linkStem + QStringLiteral(".lnk"));
        const QDir menu(programs + QLatin1Char('/') + linkStem);
        removeLauncher(menu.filePath(entryName), program, report);
        removeLauncher(menu.filePath(desktopFileNameFor(UninstallerLinkName())), uninstaller,
                       report);
        removeMenuFolder(menu.path());
        removeLauncher(
            QDir(SpecialFolder(ShellFolder::DesktopDirectory, registry)).filePath(entryName),
            program, report);
    } else if (!menuName.isEmpty() && programs.isEmpty()) {
        report.refused << QStringLiteral("Папка программ меню неизвестна: ярлыки не удалены.");
    } else if (!menuName.isEmpty()) {
        // Reached when a menu name is recorded but its cleaned form cannot be a folder name. With
        // no name recorded at all, nothing is reported.
        report.refused
            << QStringLiteral("Имя папки в меню «%1» не годится: ярлыки не удалены.").arg(menuName);
    }
}

void stageOne(const UninstallContext& context, UninstallReport& report)
{
    const Registry& registry = *context.registry;
    const InstalledRecord record = ReadInstalledRecord(registry);
    QString folder = record.folder;
    if (folder.isEmpty()) {
        // An installation without its entry: the program is the one in the working folder.
        folder = context.workingFolder + QLatin1Char('/');
    }

    // The copy for stage two and its autostart entry come first: until both are in place
    // nothing is changed, so a failure leaves a working installation behind.
    QString copy;
    // makePrivateCopy and the run-once write both fill this with their reason, which becomes the
    // start of the stop message.
    QString error;
    if (!makePrivateCopy(context, copy, error)) {
        report.stopped = error + QStringLiteral(" Ничего не удалено.");
        report.refused << report.stopped;
        return;
    }
    // Without this entry nothing would ever start the copy, so a failed write takes the copy away
    // again.
    if (!context.runOnce->write(RunOnceValueName(), copy, error)) {
        removePrivateCopy(copy);
        report.stopped = error + QStringLiteral(" Ничего не удалено.");
        report.refused << report.stopped;
        return;
    }
    report.done << QStringLiteral("Копия программы удаления: %1").arg(native(copy));
    report.done << QStringLiteral("Запись автозапуска: %1")
                       .arg(native(context.runOnce->entryPath(RunOnceValueName())));

    removeLaunchers(registry, record, folder, report);

    const QString program = folder + ProgramFileName();
    QString reason;
    // A program that is already gone is no failure: the stage ends without a line about it, and
    // the copy is still due at the next logon.
    if (!QFileInfo::exists(program)) {
        return;
    }
    // The list of files can only judge when there is a record. For a folder taken from the working
    // folder, IsInstallationFolder below is the only check before the deletion.
    if (!record.folder.isEmpty() && !record.files.contains(ProgramFileName())) {
        report.refused << QStringLiteral("Программа «%1» не удалена: её записала не программа "
                                         "установки.")
                              .arg(native(program));
    } else if (!IsInstallationFolder(folder, context.homeFolder, InstalledActsFolder(registry),
                                     reason)) {
        report.refused
            << QStringLiteral("Программа «%1» не удалена: %2").arg(native(program), reason);
    } else if (QFile::remove(program)) {
        report.done << QStringLiteral("Удалена программа: %1").arg(native(program));
    } else {
        report.refused << QStringLiteral("Не удалось удалить программу «%1».").arg(native(program));
    }
}

// Removes the files the installer recorded, then the folder when nothing else is in it.
// False when something of the installation could not be removed.
bool removeInstalledFiles(const QString& folder, const QStringList& files, UninstallReport& report)
{
    // Turns false when a recorded file resists deletion. Unrecorded files that keep the folder
    // alive do not change it, so stageTwo still deletes the uninstall entry then.
    bool removed = true;
    const QDir dir(folder);
    for (const QString& name : files) {
        const QFileInfo file(dir.filePath(name));
        // exists() follows links and is false for a dangling one, hence the second test: such a
        // link is still removed. A file already gone, such as the program after stage one, is
        // passed over.
        if (!file.exists() && !file.isSymLink()) {
            continue;
        }
        if (file.isDir() && !file.isSymLink()) {
            continue; // not what the installer wrote: it is listed below
        }
        if (QFile::remove(file.filePath())) {
            report.done << QStringLiteral("Удалён файл: %1").arg(native(file.filePath()));
        } else {
            report.refused
                << QStringLiteral("Не удалось удалить файл «%1».").arg(native(file.filePath()));
            removed = false;
        }
    }
    // Hidden and System bring in dot files, dangling links and special files, which would
    // otherwise make a folder look empty although rmdir fails on it.
    const QStringList left = dir.entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
    if (left.isEmpty()) {
        if (QDir().rmdir(folder)) {
            report.done << QStringLiteral("Удалена папка программы: %1").arg(native(folder));
        } else {
            report.refused
                << QStringLiteral("Не удалось удалить папку программы «%1».").arg(native(folder));
        }
    } else {
        QStringList names;
        for (const QString& name : left) {
            names << QStringLiteral("«%1»").arg(name);
        }
        report.refused << QStringLiteral("Папка «%1» оставлена: в ней файлы, которые программа "
                                         "установки не записывала: %2.")
                              .arg(native(folder), names.join(QStringLiteral(", ")));
    }
    return removed;
}

void stageTwo(const UninstallContext& context, UninstallReport& report)
{
    Registry& registry = *context.registry;
    const InstalledRecord record = ReadInstalledRecord(registry);
    QString folder = record.folder;
    // Drops the closing slash, so "/opt/X/" becomes "/opt/X". A lone "/" is kept, because an empty
    // string would be taken below for a missing record.
    if (folder.size() > 1) {
        folder.chop(1);
    }
    if (folder.isEmpty()) {
        report.done << QStringLiteral("Запись для удаления программы не найдена: "
                                      "папки для удаления нет.");
    } else if (!record.recordedFolder.isEmpty()) {
        // The entry now names another folder than the one installed to, so neither is touched and
        // the entry stays.
        report.refused << QStringLiteral("Папка «%1» не удалена: программа была установлена в "
                                         "«%2», запись для удаления изменена.")
                              .arg(native(folder), native(record.recordedFolder));
        return;
    } else if (!QDir::isRelativePath(folder) && !QFileInfo::exists(folder) &&
               !QFileInfo(folder).isSymLink()) {
        // With the folder gone, only launchers and the entry are left to remove. A relative path
        // or a dangling link does not get here; IsInstallationFolder refuses both below.
        report.done << QStringLiteral("Папки программы уже нет: %1").arg(native(folder));
        removeLaunchers(registry, record, record.folder, report);
    } else {
        QString reason;
        if (!IsInstallationFolder(folder, context.homeFolder, InstalledActsFolder(registry),
                                  reason)) {
            // The entry stays: it names what was refused, and a corrected entry can be run again.
            report.refused
                << QStringLiteral("Папка «%1» не удалена: %2").arg(native(folder), reason);
            return;
        }
        // Started by its full path, stage one never ran: the entries go with the program.
        removeLaunchers(registry, record, record.folder, report);
        // When a file could not be removed the entry has to stay, since it holds the record that
        // another run needs to try again.
        if (!removeInstalledFiles(folder, record.files, report)) {
            return;
        }
    }
    if (registry.deleteKey(RegistryHive::CurrentUser, UninstallKey())) {
        report.done << QStringLiteral("Удалена запись для удаления программы.");
    } else {
        report.refused << QStringLiteral("Не удалось удалить запись для удаления программы в «%1».")
                              .arg(native(registry.filePath(RegistryHive::CurrentUser)));
    }
}

// Stage two started from a copy that stage one made: the copy and its folder go last.
void removeOwnCopy(const UninstallContext& context, UninstallReport& report)
{
    const QFileInfo own(context.ownFile);
    const QString folder = own.absolutePath();
    const QString copies = UninstallCopiesFolder(context.stateFolder);
    // A path such as "<state folder>/Dorvant/uninstall-a1B2c3/<name>" passes. An uninstaller
    // started from anywhere else, such as the installation folder, is not treated as a copy.
    if (context.stateFolder.isEmpty() || QFileInfo(folder).absolutePath() != copies ||
        !QFileInfo(folder).fileName().startsWith(QStringLiteral("uninstall-"))) {
        return;
    }
    removePrivateCopy(own.absoluteFilePath());
    // removePrivateCopy returns nothing, so a folder that still exists is the sign of failure.
    if (QFileInfo::exists(folder)) {
        report.refused << QStringLiteral("Не удалось удалить копию программы удаления «%1».")
                              .arg(native(own.absoluteFilePath()));
        return;
    }
    report.done << QStringLiteral("Удалена копия программы удаления: %1")
                       .arg(native(own.absoluteFilePath()));
}

} // namespace

QString UninstallCopiesFolder(const QString& stateFolder)
{
    // Cleaning removes doubled slashes, for instance when the state folder ends in one.
    // removeOwnCopy compares this path as text and would otherwise miss its own folder.
    return QDir::cleanPath(stateFolder + QStringLiteral("/Dorvant"));
}

UninstallStage DecideStage(const QString& workingFolder)
{
    QFile program(QDir(workingFolder).filePath(ProgramFileName()));
    // A program that exists but cannot be read gives stage two, just like a missing one. Once
    // stage one has deleted the program, a new start from the same folder therefore goes on with
    // stage two.
    if (program.open(QIODevice::ReadOnly)) {
        program.close();
        return UninstallStage::One;
    }
    return UninstallStage::Two;
}

bool IsInstallationFolder(const QString& folder, const QString& homeFolder,
                          const QString& actsFolder, QString& reason)
{
    if (QDir::isRelativePath(folder)) {
        reason = QStringLiteral("путь к папке неполный.");
        return false;
    }
    // Stage one passes the folder with a closing slash. Left in place, it would make fileName()
    // empty and let the link test look through a link at its target.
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
    // Either file is enough. The program is not asked for, because stage one has normally deleted
    // it before stage two makes this check.
    if (!QFileInfo::exists(dir.filePath(UninstallerFileName())) &&
        !QFileInfo::exists(dir.filePath(InstalledSettingsFileName()))) {
        reason = QStringLiteral("в ней нет ни «%1», ни «%2».")
                     .arg(UninstallerFileName(), InstalledSettingsFileName());
        return false;
    }
    // Links in the folders above are followed too, so a home folder reached by another path is
    // still recognised.
    const QString real = resolved(clean);
    if (holdsOrIs(real, resolved(homeFolder))) {
        reason = QStringLiteral("это домашняя папка или папка над ней.");
        return false;
    }
    // With no acts folder known this check is skipped.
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
        // Stage one writes a value of the same name later, so the old one has to be cleared before
        // the stage starts.
        report.done << QStringLiteral("Удалена запись автозапуска: %1")
                           .arg(native(context.runOnce->entryPath(RunOnceValueName())));
    }
    if (stage == UninstallStage::One) {
        // A No leaves refused empty, so ok() stays true.
        if (!question.ask(RemoveQuestionCaption(), RemoveQuestionText())) {
            report.declined = true;
            return report;
        }
        stageOne(context, report);
        // Only a stop before the first change is shown in a box; single refusals later in the
        // stage appear in the report alone.
        if (!report.stopped.isEmpty()) {
            question.tell(RemoveQuestionCaption(), report.stopped);
        }
    } else {
        // removeOwnCopy runs even when stageTwo returned early: the autostart entry is gone by
        // now, and nothing would start this copy again.
        stageTwo(context, report);
        removeOwnCopy(context, report);
    }
    return report;
}

QString UninstallUsage()
{
    return QStringLiteral(
        "Uninstall_Dorvant 1.2 — удаление программы «Тивранда 1.2».\n"
        "\n"
        "Запущенная из папки программы (ярлык в меню), спрашивает «Удалить Тивранда 1.2?»,\n"
        "копирует себя в свою папку в ~/.local/state/Dorvant, удаляет ярлыки и программу;\n"
        "копия при следующем входе в систему (также после перезагрузки) удаляет файлы,\n"
        "записанные программой установки, папку программы, когда в ней больше ничего нет,\n"
        "запись для удаления и себя. Запущенная из другой папки (например, по полному пути),\n"
        "сразу делает этот второй шаг и удаляет и оставшиеся ярлыки программы в меню и на\n"
        "рабочем столе. Папка актов, акты, ярлык «Тивранда» и чужие файлы не удаляются.\n"
        "\n"
        "  \"Uninstall_Dorvant 1.2\" --yes\n"
        "      ответ «Да» на вопрос без показа вопроса (для администраторов и проверок);\n"
        "  \"Uninstall_Dorvant 1.2\" --help\n"
        "      эта справка.\n"
        "Код выхода 0 — когда всё, что нужно, удалено; 1 — когда что-то оставлено\n"
        "(причины выводятся в поток ошибок); 2 — неверный параметр.\n");
}

} // namespace dorvant
