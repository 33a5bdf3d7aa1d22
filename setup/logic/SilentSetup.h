#pragma once

#include "common/platform/Registry.h"
#include "setup/logic/Installation.h"

#include <QString>
#include <QStringList>

class QTextStream;

namespace dorvant {

// The command line of the installer: without options the wizard opens.
struct SetupOptions
{
    bool silent = false;
    bool help = false;
    QString dir;        // the folder that receives the product folder; empty: the default
    QString menuFolder; // the Start-menu folder and shortcut name; empty: the default
    bool noMenu = false;
    bool noDesktop = false;
};

// `arguments` without the program name. False with a Russian reason.
bool ParseSetupArguments(const QStringList& arguments, SetupOptions& options, QString& error);

QString SetupUsage();

// The installation with the wizard's defaults and no window. Prints what was installed to
// `out` and every failure to `err`; 0 only when everything was installed.
int RunSilentSetup(const SetupOptions& options, Registry& registry, const PayloadSource& payload,
                   QTextStream& out, QTextStream& err);

} // namespace dorvant
