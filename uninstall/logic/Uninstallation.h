#pragma once

#include "common/platform/Registry.h"
#include "common/platform/RunOnce.h"
#include "uninstall/logic/UninstallQuestion.h"

#include <QString>
#include <QStringList>

namespace dorvant {

// Where the uninstaller runs and what it may touch; every folder can be pointed elsewhere
// by tests.
struct UninstallContext
{
    Registry* registry = nullptr;
    RunOnce* runOnce = nullptr;
    QString workingFolder; // decides the stage
    QString ownFile;       // the running uninstaller's file
    QString startedName;   // the file name it was started under
    // A folder of the user's that survives a reboot ($XDG_STATE_HOME): stage one makes a
    // private folder in it for the copy that stage two runs from.
    QString stateFolder;
    QString homeFolder;
};

enum class UninstallStage
{
    One, // from the installation folder: shortcuts and program, then the copy for stage two
    Two  // the copy at the next logon: the installation folder and the uninstall entry
};

// Stage one when the editor's program file opens for reading in the working folder.
UninstallStage DecideStage(const QString& workingFolder);

struct UninstallReport
{
    bool declined = false;
    // Stage one stopped before it changed anything; the reason is also in `refused`.
    QString stopped;
    QStringList done;    // one line per thing removed or written
    QStringList refused; // one line per thing left alone or failed, naming it
    bool ok() const { return refused.isEmpty(); }
};

// The whole run: the run-once entry that started this program goes first; stage one asks
// `question` and does nothing on No.
UninstallReport RunUninstaller(UninstallStage stage, const UninstallContext& context,
                               UninstallQuestion& question);

// The folder under `stateFolder` that holds stage one's private folders.
QString UninstallCopiesFolder(const QString& stateFolder);

// Whether a folder may be deleted as an installation: its name is the product folder's, it
// holds the uninstaller or the settings file, it is no link, and it is neither the home
// folder nor above it, nor the acts folder nor above that. False with the reason.
bool IsInstallationFolder(const QString& folder, const QString& homeFolder,
                          const QString& actsFolder, QString& reason);

QString UninstallUsage();

} // namespace dorvant
