#pragma once

#include "common/platform/Registry.h"
#include "setup/logic/PayloadLayout.h"
#include "setup/logic/WizardState.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace dorvant {

// Where the payload comes from: the installer's own file and the layout built into it, and
// the editor's icon that is installed beside the program (none when empty).
struct PayloadSource
{
    QString installerFile;
    PayloadLayout layout;
    QString iconFile;
};

// What an installation wrote, as its uninstall entry records it: the folder (ending in "/")
// and the names of the files the installer wrote into it.
struct InstalledRecord
{
    QString folder;
    QStringList files;
    // Where the entry and its record disagree (an edited entry): the record's folder.
    QString recordedFolder;
    // The menu and desktop entries of the program and the uninstaller that the installer
    // wrote, and the menu folders it made for them (full paths); empty for an entry made
    // before they were recorded.
    QStringList launchers;
    QStringList menuFolders;
};

// What the installation did and what it could not do; the wizard and the silent mode show
// the same texts.
struct InstallReport
{
    QStringList done;     // one line per thing installed
    QStringList failures; // one line per failed step, naming the file or folder
    bool ok() const { return failures.isEmpty(); }
};

enum class SettleResult
{
    Go,
    EndInstaller // the user declined the fallback folder: nothing is installed
};

// The folder of the home-folder fallback ("D:" of the system).
QString FallbackDrive();

// Finishes `state.InstallFolder` (the folder announced on page 5) with one separator. When the
// program-files entry cannot be read, `askInstallOnFallback` decides between the fallback
// folder and the end; either way no registry entry is written afterwards.
SettleResult SettleInstallFolder(WizardState& state, const Registry& registry,
                                 const std::function<bool()>& askInstallOnFallback);

// The installation proper. `progress` gets 0 to 100 whenever the value changes.
InstallReport InstallFiles(const WizardState& state, Registry& registry,
                           const PayloadSource& payload,
                           const std::function<void(int)>& progress = {});

// The values of the uninstall entry and the record of the files written into the folder;
// false with the reason.
bool WriteUninstallEntry(const WizardState& state, Registry& registry, QString& error,
                         const QStringList& installedFiles = {});

// Adds the launchers and the menu folder just written to the record of the uninstall entry that
// WriteUninstallEntry wrote for `state` (which keeps those of an earlier installation into the
// same folder); false with the reason.
bool RecordLaunchers(const WizardState& state, Registry& registry, const QStringList& launchers,
                     const QString& menuFolder, QString& error);

// The recorded installation of the uninstall entry. An entry made before the record existed
// counts as holding the three files the installer always writes; names that could leave the
// folder are dropped, and so are launchers that are no absolute ".desktop" paths. An empty
// folder when there is no entry.
InstalledRecord ReadInstalledRecord(const Registry& registry);

// The installation folder recorded in "UninstallString": the value cut after its last
// separator, the separator kept; empty when there is none.
QString InstallationFolderOf(const QString& uninstallString);

// The installed program and its folder.
QString ProgramPath(const WizardState& state);
QString StartMenuFolderPath(const WizardState& state, const Registry& registry);
QString InstalledActsFolder(const Registry& registry);

} // namespace dorvant
