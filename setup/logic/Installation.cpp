/*
 * Copies the program out of the installer file into the chosen folder and keeps the uninstall
 * entry in the registry. SettleInstallFolder has to run first, because it gives InstallFolder the
 * closing slash that file names are joined to. InstallFiles then stages the payload's parts under
 * temporary names, puts them in place once the digest matches, and records them through
 * WriteUninstallEntry; the shortcuts come last and are added to the entry by RecordLaunchers. Both
 * of these start from ReadInstalledRecord, so that what an earlier installation in the same folder
 * recorded is not lost.
 */
#include "setup/logic/Installation.h"

#include "common/platform/AtomicSave.h"
#include "common/platform/FileNames.h"
#include "common/platform/ShellLink.h"
#include "common/platform/SpecialFolders.h"
#include "setup/logic/RegistryText.h"
#include "setup/logic/SetupTexts.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <memory>
#include <vector>

namespace dorvant {

namespace {

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

// A lone "/" is kept, since an empty path would no longer mean the root.
QString withoutTrailingSeparator(QString path)
{
    while (path.size() > 1 && path.endsWith(QLatin1Char('/'))) {
        path.chop(1);
    }
    return path;
}

// Counts the blocks and tells the percentage as the progress bar shows it: blocks handled
// divided by a hundredth of the total, fractions cut off.
class BlockProgress
{
public:
    // The report function is kept by reference, so it must outlive this object.
    BlockProgress(quint64 total, const std::function<void(int)>& report)
        : m_total(total), m_divisor(total / 100), m_report(report)
    {
        tell(0);
    }
    void step()
    {
        ++m_done;
        // With 250 blocks the divisor is 2: block 3 gives 1, block 200 gives 100, and later blocks
        // are held at 100. Below 100 blocks the divisor is 0 and the share is computed directly:
        // 10 of 40 gives 25. With a total of 0 no step may be made, as the second formula divides
        // by it.
        const quint64 value = m_divisor > 0 ? m_done / m_divisor : m_done * 100 / m_total;
        tell(int(std::min<quint64>(value, 100)));
    }

private:
    void tell(int value)
    {
        // Many blocks share one percentage, so the callback runs only when the number changes.
        // m_last starts at -1, which lets the first 0 through.
        if (value != m_last && m_report) {
            m_report(value);
        }
        m_last = value;
    }

    quint64 m_total;
    quint64 m_divisor;
    quint64 m_done = 0;
    int m_last = -1;
    const std::function<void(int)>& m_report;
};

// One installed file from the payload: written whole under a temporary name and put in
// place only after the whole installer file has matched its digest.
struct StagedPart
{
    QString path;
    quint64 size = 0; // without the padding of its last block
    // When false, the part is still read, hashed and counted for the progress, but no file is made
    // for it.
    bool write = true;
    bool executable = false;
    // Set from the opening until a successful commit, so cancelAll passes over parts that are
    // already in place.
    std::unique_ptr<AtomicSave> file;
    // Runs over the bytes without padding, for the comparison with the file read back.
    QCryptographicHash hash{QCryptographicHash::Sha256};
};

void cancelAll(std::vector<StagedPart>& parts)
{
    for (StagedPart& part : parts) {
        if (part.file) {
            part.file->cancel();
        }
    }
}

// The installed file holds exactly what the payload gave it.
bool sameAsWritten(const QString& path, const QByteArray& digest)
{
    QFile file(path);
    QCryptographicHash hash(QCryptographicHash::Sha256);
    return file.open(QIODevice::ReadOnly) && hash.addData(&file) && hash.result() == digest;
}

bool makeFolder(const QString& path, InstallReport& report)
{
    // mkpath makes missing parents too and also succeeds when the folder is already there.
    if (QDir().mkpath(path)) {
        return true;
    }
    report.failures << QStringLiteral("Не удалось создать папку «%1».").arg(native(path));
    return false;
}

// The entry's path goes into `written` when it was made.
void makeLink(const QString& folder, const QString& lnkName, const QString& target,
              const QString& workingFolder, const QString& icon, const QString& categories,
              InstallReport& report, QStringList* written = nullptr)
{
    ShellLink link;
    // The caller must pass a name that ends in ".lnk": "Abc.lnk" gives "Abc".
    link.name = lnkName.chopped(4); // the name without ".lnk"
    link.description = ShortcutDescription();
    link.target = target;
    link.workingFolder = workingFolder;
    link.icon = icon;
    link.categories = categories;
    const QString path = QDir(folder).filePath(lnkName);
    QString error;
    if (CreateShellLink(path, link, error)) {
        // The report and the record name the desktop entry file, not the .lnk name the caller
        // passed.
        const QString entry = QDir(folder).filePath(desktopFileNameFor(lnkName));
        report.done << QStringLiteral("Ярлык: %1").arg(native(entry));
        if (written) {
            *written << entry;
        }
    } else {
        report.failures << QStringLiteral("Не удалось создать ярлык: %1").arg(error);
    }
}

// The name that becomes a folder and shortcut file names: it must stay in its folder.
bool usableLinkName(const QString& name)
{
    const QString trimmed = name.trimmed();
    return !trimmed.isEmpty() && trimmed != QStringLiteral(".") && trimmed != QStringLiteral("..");
}

} // namespace

QString FallbackDrive()
{
    return QDir::homePath();
}

QString ProgramPath(const WizardState& state)
{
    // The two are simply joined, so InstallFolder must already end with a slash.
    return state.InstallFolder + ProgramFileName();
}

QString StartMenuFolderPath(const WizardState& state, const Registry& registry)
{
    return SpecialFolder(ShellFolder::Programs, registry) + QLatin1Char('/') +
           safeFileNameComponent(state.StartMenuFolderName);
}

QString InstalledActsFolder(const Registry& registry)
{
    return SpecialFolder(ShellFolder::Personal, registry) + QLatin1Char('/') + ActsFolderName();
}

// Makes state.InstallFolder final. Without ProgramFilesDir in the registry the user is asked
// whether to install under FallbackDrive; No, or a missing question function, ends the installer
// and leaves the folder as it was. On Go the folder ends with a slash.
SettleResult SettleInstallFolder(WizardState& state, const Registry& registry,
                                 const std::function<bool()>& askInstallOnFallback)
{
    const QString programFiles =
        ReadRegistryText(registry, state, RegistryHive::LocalMachine, CurrentVersionKey(),
                         QStringLiteral("ProgramFilesDir"));
    if (programFiles == RegistryMissing()) {
        const bool yes = askInstallOnFallback && askInstallOnFallback();
        // With this off, InstallFiles writes no uninstall entry and records no shortcuts.
        state.RegistryUsable = false;
        if (!yes) {
            return SettleResult::EndInstaller;
        }
        state.InstallFolder = FallbackDrive() + QLatin1Char('/') + ProductFolderName();
    }
    if (!state.InstallFolder.endsWith(QLatin1Char('/'))) {
        state.InstallFolder += QLatin1Char('/');
    }
    return SettleResult::Go;
}

// "/home/u/P/remove" gives "/home/u/P/". The slash is kept so that the result can be compared with
// InstallFolder; a text without a slash gives an empty folder.
QString InstallationFolderOf(const QString& uninstallString)
{
    const qsizetype cut = uninstallString.lastIndexOf(QLatin1Char('/'));
    return cut < 0 ? QString() : uninstallString.left(cut + 1);
}

// A missing value reads as empty text, so without an entry the folder is empty and the files are
// the three default names.
InstalledRecord ReadInstalledRecord(const Registry& registry)
{
    auto value = [&](const char* name) {
        return registry
            .readText(RegistryHive::CurrentUser, UninstallKey(), QString::fromLatin1(name))
            .value_or(QString());
    };
    InstalledRecord record;
    record.folder = InstallationFolderOf(value("UninstallString"));
    const QString location = value("InstallLocation");
    if (!location.isEmpty() && location != record.folder) {
        // Filled only when the two values disagree; WriteUninstallEntry then carries nothing over
        // from the record.
        record.recordedFolder = location;
    }
    const auto paths = [&](const char* name, bool entries) {
        QStringList list;
        for (const QString& path : value(name).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // Only absolute paths in their clean form are taken: "/a/b" passes, while "/a/../b"
            // and "/a/b/" are dropped. Launchers must also end in ".desktop".
            if (QDir::isAbsolutePath(path) && QDir::cleanPath(path) == path &&
                (!entries || path.endsWith(QStringLiteral(".desktop")))) {
                list << path;
            }
        }
        return list;
    };
    record.launchers = paths("InstalledLaunchers", true);
    record.menuFolders = paths("InstalledMenuFolders", false);
    const QString files = value("InstalledFiles");
    if (files.isEmpty()) {
        record.files = {ProgramFileName(), UninstallerFileName(), InstalledSettingsFileName()};
        return record;
    }
    // Only bare names are taken, so that each stays inside the folder when joined to it: "a|../b"
    // gives just "a". If no name passes, the list stays empty and the default names are not used.
    for (const QString& name : files.split(QLatin1Char('|'), Qt::SkipEmptyParts)) {
        if (name != QStringLiteral(".") && name != QStringLiteral("..") &&
            !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'))) {
            record.files << name;
        }
    }
    return record;
}

namespace {

// The values of the uninstall entry, each written or the first failure named.
bool writeUninstallValues(Registry& registry, const QList<std::pair<QString, QString>>& values,
                          QString& error)
{
    // Stops at the first failure; the values before it stay written.
    for (const auto& [name, text] : values) {
        if (!registry.writeText(RegistryHive::CurrentUser, UninstallKey(), name, text)) {
            error = QStringLiteral("Не удалось записать значение «%1» в «%2».")
                        .arg(name, native(registry.filePath(RegistryHive::CurrentUser)));
            return false;
        }
    }
    return true;
}

} // namespace

bool WriteUninstallEntry(const WizardState& state, Registry& registry, QString& error,
                         const QStringList& installedFiles)
{
    // A reinstallation into the same folder keeps what the earlier one wrote there.
    QStringList files = installedFiles;
    QStringList launchers;
    QStringList menuFolders;
    const InstalledRecord earlier = ReadInstalledRecord(registry);
    // The earlier record counts only when it is for this very folder and its two folder values
    // agree. This also keeps the settings file listed: a reinstallation leaves that file alone, so
    // its name is not in installedFiles.
    if (earlier.folder == state.InstallFolder && earlier.recordedFolder.isEmpty()) {
        for (const QString& name : earlier.files) {
            if (!files.contains(name)) {
                files << name;
            }
        }
        launchers = earlier.launchers;
        menuFolders = earlier.menuFolders;
    }
    const QList<std::pair<QString, QString>> values = {
        {QStringLiteral("UninstallString"), state.InstallFolder + UninstallerFileName()},
        {QStringLiteral("DisplayName"), ProductFolderName()},
        {QStringLiteral("Nazva_Papki"), state.StartMenuFolderName},
        {QStringLiteral("InstallLocation"), state.InstallFolder},
        {QStringLiteral("InstalledFiles"), files.join(QLatin1Char('|'))},
        {QStringLiteral("InstalledLaunchers"), launchers.join(QLatin1Char('\n'))},
        {QStringLiteral("InstalledMenuFolders"), menuFolders.join(QLatin1Char('\n'))},
    };
    return writeUninstallValues(registry, values, error);
}

// Adds to the entry that WriteUninstallEntry made, so it must run after it. The entry is read
// again, and when it names another folder by now, nothing is written. Paths that are already
// listed are not repeated.
bool RecordLaunchers(const WizardState& state, Registry& registry, const QStringList& launchers,
                     const QString& menuFolder, QString& error)
{
    const InstalledRecord earlier = ReadInstalledRecord(registry);
    if (earlier.folder != state.InstallFolder) {
        error =
            QStringLiteral("Запись для удаления программы в «%1» изменилась во время установки.")
                .arg(native(registry.filePath(RegistryHive::CurrentUser)));
        return false;
    }
    QStringList allLaunchers = earlier.launchers;
    for (const QString& path : launchers) {
        if (!allLaunchers.contains(path)) {
            allLaunchers << path;
        }
    }
    QStringList menuFolders = earlier.menuFolders;
    if (!menuFolder.isEmpty() && !menuFolders.contains(menuFolder)) {
        menuFolders << menuFolder;
    }
    const QList<std::pair<QString, QString>> values = {
        {QStringLiteral("InstalledLaunchers"), allLaunchers.join(QLatin1Char('\n'))},
        {QStringLiteral("InstalledMenuFolders"), menuFolders.join(QLatin1Char('\n'))},
    };
    return writeUninstallValues(registry, values, error);
}

// Up to the digest comparison a failure drops the staged files. Once files are being put in place
// nothing is rolled back: the report names the failure and the uninstall entry lists what was
// written.
InstallReport InstallFiles(const WizardState& state, Registry& registry,
                           const PayloadSource& payload, const std::function<void(int)>& progress)
{
    InstallReport report;
    QString error;
    // Everything that can be known in advance is checked before anything is written.
    if (!CheckPayload(payload.installerFile, payload.layout, error)) {
        report.failures << error;
        return report;
    }
    // The name serves only the shortcuts, so without them an empty one is accepted.
    if ((state.StartMenuShortcuts || state.DesktopIcon) &&
        !usableLinkName(state.StartMenuFolderName)) {
        report.failures << QStringLiteral("Не задано имя папки и ярлыков программы в меню.");
        return report;
    }

    const QString folder = state.InstallFolder;
    // Asked before makeFolder, because abandon may remove only a folder that was made here.
    const bool folderExisted = QFileInfo::exists(folder);
    if (!makeFolder(folder, report)) {
        return report;
    }
    const QString settingsPath = folder + InstalledSettingsFileName();
    const bool settingsExisted = QFileInfo::exists(settingsPath);

    const PayloadLayout& layout = payload.layout;
    QFile installer(payload.installerFile);
    if (!installer.open(QIODevice::ReadOnly)) {
        report.failures << QStringLiteral("Не удалось прочитать файл установки «%1»: %2")
                               .arg(native(payload.installerFile), installer.errorString());
        return report;
    }
    const QString uninstallerPath = folder + UninstallerFileName();
    // The parts stand in the order in which they follow each other in the installer file, which is
    // read straight through.
    std::vector<StagedPart> parts(3);
    parts[0].path = ProgramPath(state);
    parts[0].size = layout.programSize;
    parts[0].executable = true;
    parts[1].path = uninstallerPath;
    parts[1].size = layout.uninstallerSize;
    parts[1].executable = true;
    parts[2].path = settingsPath;
    parts[2].size = layout.settingsSize;
    // Settings and learned lists of an earlier installation survive.
    parts[2].write = !settingsExisted;

    // Nothing was put in place: the folder goes too when this installation made it.
    const auto abandon = [&](const QString& failure) {
        // The temporary files go first, because rmdir removes only an empty folder.
        cancelAll(parts);
        if (!folderExisted) {
            QDir().rmdir(folder);
        }
        report.failures << failure;
        return report;
    };

    // The whole file is read once more while the payload is copied, and nothing is put in
    // place unless these very bytes match the digest: the file may have changed since the
    // first check.
    InstallerDigest whole(layout.digestOffset());
    while (whole.position() < layout.offset) {
        // Reads at most 1 MiB at a time: an offset of 2,500,000 takes two reads of 1,048,576 and
        // one of 402,848. The last read must not pass the offset, where the first part begins.
        const QByteArray chunk =
            installer.read(qint64(std::min<quint64>(layout.offset - whole.position(), 1 << 20)));
        // The file ended early or could not be read; without this exit the loop would not end.
        if (chunk.isEmpty()) {
            return abandon(DamagedInstallerMessage(payload.installerFile));
        }
        whole.add(chunk);
    }
    BlockProgress blocks(layout.totalBlocks(), progress);
    for (StagedPart& part : parts) {
        if (part.write) {
            part.file = std::make_unique<AtomicSave>(part.path);
            if (!part.file->open(error)) {
                return abandon(error);
            }
        }
        // The padding of the last block is read and checked, never written.
        for (quint64 left = part.size; left > 0;) {
            // Blocks are read whole. A part of two and a half blocks takes three reads, and the
            // third gives only its first half to the file and the part's hash, while the digest of
            // the whole file gets all of it. A part of size 0 takes no read.
            const QByteArray block = installer.read(PayloadLayout::BlockSize);
            if (block.size() != PayloadLayout::BlockSize) {
                return abandon(DamagedInstallerMessage(payload.installerFile));
            }
            whole.add(block);
            const QByteArray bytes = block.left(qsizetype(std::min<quint64>(left, block.size())));
            left -= quint64(bytes.size());
            part.hash.addData(bytes);
            if (part.file && !part.file->write(bytes, error)) {
                return abandon(error);
            }
            blocks.step();
        }
    }
    installer.close();
    // This has to stand before the first commit, as it is the last point where everything can
    // still be dropped.
    if (whole.result() != layout.digest) {
        return abandon(DamagedInstallerMessage(payload.installerFile));
    }

    QStringList written;
    for (StagedPart& part : parts) {
        if (!part.file) {
            report.done
                << QStringLiteral("Файл настроек оставлен прежним: %1").arg(native(part.path));
            continue;
        }
        // Set while the file still has its temporary name, so that it is executable as soon as it
        // is in place; the mode is 755 in octal.
        if (part.executable) {
            static_cast<QFileDevice*>(part.file->device())
                ->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                 QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                 QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                 QFileDevice::ExeOther);
        }
        // Parts committed before this one stay and are in `written`, so the uninstall entry will
        // name them; cancelAll drops this part and the rest.
        if (!part.file->commit(error)) {
            cancelAll(parts);
            report.failures << error;
            break;
        }
        part.file.reset();
        // Noted before the check below, so that a file that reads back wrong is still recorded for
        // removal.
        written << QFileInfo(part.path).fileName();
        if (!sameAsWritten(part.path, part.hash.result())) {
            report.failures << QStringLiteral(
                                   "Файл «%1» записан с ошибкой: прочитанный обратно, он "
                                   "не совпадает с устанавливаемым.")
                                   .arg(native(part.path));
        }
    }
    if (report.failures.isEmpty()) {
        report.done << QStringLiteral("Программа: %1").arg(native(ProgramPath(state)));
        report.done << QStringLiteral("Программа удаления: %1").arg(native(uninstallerPath));
        if (!settingsExisted) {
            report.done << QStringLiteral("Файл настроек: %1").arg(native(settingsPath));
        }
    }
    QString icon;
    if (report.failures.isEmpty() && !payload.iconFile.isEmpty()) {
        icon = folder + InstalledIconFileName();
        QFile source(payload.iconFile);
        if (source.open(QIODevice::ReadOnly) && SaveWholeFile(icon, source.readAll(), error)) {
            written << InstalledIconFileName();
            report.done << QStringLiteral("Значок программы: %1").arg(native(icon));
        } else {
            // When the source itself could not be opened, `error` is still empty and the reason
            // comes from `source`.
            report.failures << QStringLiteral("Не удалось записать значок программы «%1»: %2")
                                   .arg(native(icon),
                                        error.isEmpty() ? source.errorString() : error);
            icon.clear();
        }
    }
    // Written after the files, so that the record names exactly what is there; also after a
    // failure, so that what was written can be removed.
    bool entryWritten = false;
    if (state.RegistryUsable && !written.isEmpty()) {
        entryWritten = WriteUninstallEntry(state, registry, error, written);
        if (entryWritten) {
            report.done << QStringLiteral("Запись для удаления программы: %1")
                               .arg(native(registry.filePath(RegistryHive::CurrentUser)));
        } else {
            report.failures << error;
        }
    }
    // An incomplete installation gets no shortcuts, but its uninstall entry is already written
    // above.
    if (!report.failures.isEmpty()) {
        return report;
    }

    const QString workingFolder = withoutTrailingSeparator(folder);
    const QString linkName =
        safeFileNameComponent(state.StartMenuFolderName) + QStringLiteral(".lnk");
    // The uninstaller removes these wherever it is started from; the acts folder's link stays
    // with the acts and is not recorded.
    QStringList launchers;
    QString menuFolder;
    if (state.StartMenuShortcuts) {
        const QString menu = StartMenuFolderPath(state, registry);
        if (makeFolder(menu, report)) {
            // Stored in clean form, because ReadInstalledRecord drops a path that cleanPath would
            // change; the launchers are cleaned below for the same reason.
            menuFolder = QDir::cleanPath(menu);
            makeLink(menu, UninstallerLinkName(), uninstallerPath, workingFolder, icon,
                     QStringLiteral("Utility;"), report, &launchers);
            makeLink(menu, linkName, ProgramPath(state), workingFolder, icon,
                     QStringLiteral("Office;"), report, &launchers);
        }
    }
    if (state.DesktopIcon) {
        const QString desktop = SpecialFolder(ShellFolder::DesktopDirectory, registry);
        // A fresh account may have no desktop folder yet; the system always has one.
        const bool desktopReady = makeFolder(desktop, report);
        if (desktopReady) {
            makeLink(desktop, linkName, ProgramPath(state), workingFolder, icon,
                     QStringLiteral("Office;"), report, &launchers);
        }
        const QString acts = InstalledActsFolder(registry);
        // The acts folder is made even when the desktop folder is not ready; only the link to it
        // needs the desktop.
        if (makeFolder(acts, report) && desktopReady) {
            makeLink(desktop, ActsLinkName(), acts, acts, {}, {}, report);
        }
    }
    // Without an entry from this run there is nothing to add the shortcuts to. A menu folder is
    // recorded even if both of its links failed.
    if (entryWritten && (!launchers.isEmpty() || !menuFolder.isEmpty())) {
        for (QString& path : launchers) {
            path = QDir::cleanPath(path);
        }
        if (!RecordLaunchers(state, registry, launchers, menuFolder, error)) {
            report.failures << error;
        }
    }
    return report;
}

} // namespace dorvant
