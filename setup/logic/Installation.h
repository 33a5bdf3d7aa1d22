#pragma once

#include "common/platform/Registry.h"
#include "setup/logic/PayloadLayout.h"
#include "setup/logic/WizardState.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace dorvant {

// Where the payload comes from: the installer's own file and the layout built into it.
struct PayloadSource
{
    QString installerFile;
    PayloadLayout layout;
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

// The three values of the uninstall entry; false with the reason.
bool WriteUninstallEntry(const WizardState& state, Registry& registry, QString& error);

// The installed program and its folder.
QString ProgramPath(const WizardState& state);
QString StartMenuFolderPath(const WizardState& state, const Registry& registry);
QString InstalledActsFolder(const Registry& registry);

} // namespace dorvant
