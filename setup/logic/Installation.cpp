#include "setup/logic/Installation.h"

#include "common/platform/AtomicSave.h"
#include "common/platform/FileNames.h"
#include "common/platform/ShellLink.h"
#include "common/platform/SpecialFolders.h"
#include "setup/logic/RegistryText.h"
#include "setup/logic/SetupTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace dorvant {

namespace {

QString native(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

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
    BlockProgress(quint64 total, const std::function<void(int)>& report)
        : m_total(total), m_divisor(total / 100), m_report(report)
    {
        tell(0);
    }
    void step()
    {
        ++m_done;
        const quint64 value = m_divisor > 0 ? m_done / m_divisor : m_done * 100 / m_total;
        tell(int(std::min<quint64>(value, 100)));
    }

private:
    void tell(int value)
    {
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

// Copies `blocks` blocks of the installer file into `target`, written whole under a
// temporary name and renamed at the end.
bool copyPart(QFile& installer, quint64 blocks, const QString& target, bool executable,
              BlockProgress& progress, QString& error)
{
    AtomicSave file(target);
    if (!file.open(error)) {
        return false;
    }
    for (quint64 i = 0; i < blocks; ++i) {
        const QByteArray block = installer.read(PayloadLayout::BlockSize);
        if (block.size() != PayloadLayout::BlockSize) {
            file.cancel();
            error = QStringLiteral("Файл установки «%1» повреждён: не удалось прочитать "
                                   "устанавливаемый файл «%2» целиком.")
                        .arg(native(installer.fileName()), native(target));
            return false;
        }
        if (!file.write(block, error)) {
            return false;
        }
        progress.step();
    }
    if (executable) {
        static_cast<QFileDevice*>(file.device())
            ->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                             QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                             QFileDevice::ExeGroup | QFileDevice::ReadOther |
                             QFileDevice::ExeOther);
    }
    return file.commit(error);
}

bool makeFolder(const QString& path, InstallReport& report)
{
    if (QDir().mkpath(path)) {
        return true;
    }
    report.failures << QStringLiteral("Не удалось создать папку «%1».").arg(native(path));
    return false;
}

void makeLink(const QString& folder, const QString& lnkName, const QString& target,
              const QString& workingFolder, InstallReport& report)
{
    ShellLink link;
    link.name = lnkName.chopped(4); // the name without ".lnk"
    link.description = ShortcutDescription();
    link.target = target;
    link.workingFolder = workingFolder;
    const QString path = QDir(folder).filePath(lnkName);
    QString error;
    if (CreateShellLink(path, link, error)) {
        report.done << QStringLiteral("Ярлык: %1")
                           .arg(native(QDir(folder).filePath(desktopFileNameFor(lnkName))));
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

SettleResult SettleInstallFolder(WizardState& state, const Registry& registry,
                                 const std::function<bool()>& askInstallOnFallback)
{
    const QString programFiles =
        ReadRegistryText(registry, state, RegistryHive::LocalMachine, CurrentVersionKey(),
                         QStringLiteral("ProgramFilesDir"));
    if (programFiles == RegistryMissing()) {
        const bool yes = askInstallOnFallback && askInstallOnFallback();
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

bool WriteUninstallEntry(const WizardState& state, Registry& registry, QString& error)
{
    const QList<std::pair<QString, QString>> values = {
        {QStringLiteral("UninstallString"), state.InstallFolder + UninstallerFileName()},
        {QStringLiteral("DisplayName"), ProductFolderName()},
        {QStringLiteral("Nazva_Papki"), state.StartMenuFolderName},
    };
    for (const auto& [name, text] : values) {
        if (!registry.writeText(RegistryHive::CurrentUser, UninstallKey(), name, text)) {
            error = QStringLiteral("Не удалось записать значение «%1» в «%2».")
                        .arg(name, native(registry.filePath(RegistryHive::CurrentUser)));
            return false;
        }
    }
    return true;
}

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
    if ((state.StartMenuShortcuts || state.DesktopIcon) &&
        !usableLinkName(state.StartMenuFolderName)) {
        report.failures << QStringLiteral("Не задано имя папки и ярлыков программы в меню.");
        return report;
    }

    const QString folder = state.InstallFolder;
    if (!makeFolder(folder, report)) {
        return report;
    }
    const QString settingsPath = folder + InstalledSettingsFileName();
    const bool settingsExisted = QFileInfo::exists(settingsPath);

    if (state.RegistryUsable) {
        if (WriteUninstallEntry(state, registry, error)) {
            report.done << QStringLiteral("Запись для удаления программы: %1")
                               .arg(native(registry.filePath(RegistryHive::CurrentUser)));
        } else {
            report.failures << error;
        }
    }

    QFile installer(payload.installerFile);
    if (!installer.open(QIODevice::ReadOnly) || !installer.seek(qint64(payload.layout.offset))) {
        report.failures << QStringLiteral("Не удалось прочитать файл установки «%1»: %2")
                               .arg(native(payload.installerFile), installer.errorString());
        return report;
    }
    const PayloadLayout& layout = payload.layout;
    BlockProgress blocks(layout.totalBlocks(), progress);
    const QString uninstallerPath = folder + UninstallerFileName();
    if (!copyPart(installer, layout.programBlocks, ProgramPath(state), true, blocks, error) ||
        !copyPart(installer, layout.uninstallerBlocks, uninstallerPath, true, blocks, error)) {
        report.failures << error;
        return report;
    }
    report.done << QStringLiteral("Программа: %1").arg(native(ProgramPath(state)));
    report.done << QStringLiteral("Программа удаления: %1").arg(native(uninstallerPath));
    if (settingsExisted) {
        // Settings and learned lists of an earlier installation survive.
        for (quint64 i = 0; i < layout.settingsBlocks; ++i) {
            blocks.step();
        }
        report.done
            << QStringLiteral("Файл настроек оставлен прежним: %1").arg(native(settingsPath));
    } else if (copyPart(installer, layout.settingsBlocks, settingsPath, false, blocks, error)) {
        report.done << QStringLiteral("Файл настроек: %1").arg(native(settingsPath));
    } else {
        report.failures << error;
        return report;
    }
    installer.close();

    const QString workingFolder = withoutTrailingSeparator(folder);
    const QString linkName =
        safeFileNameComponent(state.StartMenuFolderName) + QStringLiteral(".lnk");
    if (state.StartMenuShortcuts) {
        const QString menu = StartMenuFolderPath(state, registry);
        if (makeFolder(menu, report)) {
            makeLink(menu, UninstallerLinkName(), uninstallerPath, workingFolder, report);
            makeLink(menu, linkName, ProgramPath(state), workingFolder, report);
        }
    }
    if (state.DesktopIcon) {
        const QString desktop = SpecialFolder(ShellFolder::DesktopDirectory, registry);
        // A fresh account may have no desktop folder yet; the system always has one.
        const bool desktopReady = makeFolder(desktop, report);
        if (desktopReady) {
            makeLink(desktop, linkName, ProgramPath(state), workingFolder, report);
        }
        const QString acts = InstalledActsFolder(registry);
        if (makeFolder(acts, report) && desktopReady) {
            makeLink(desktop, ActsLinkName(), acts, acts, report);
        }
    }
    return report;
}

} // namespace dorvant
