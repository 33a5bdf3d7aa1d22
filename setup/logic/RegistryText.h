#pragma once

#include "common/platform/Registry.h"
#include "setup/logic/WizardState.h"

#include <QString>

namespace dorvant {

// The literal that a missing or empty registry text reads as.
inline QString RegistryMissing()
{
    return QStringLiteral("net");
}

// A text value read without creating its key: "net" when it is missing or empty; nothing
// at all once `state.RegistryUsable` has been cleared.
QString ReadRegistryText(const Registry& registry, const WizardState& state, RegistryHive hive,
                         const QString& key, const QString& valueName);

// The folder that page 3 starts in: the program-files folder of the registry, or the first
// drive's root when the entry cannot be read.
QString DefaultInstallParent(const Registry& registry, const WizardState& state);

// The Start-menu programs folder as page 4 lists it; empty when it cannot be read.
QString ProgramsFolderForList(const Registry& registry, const WizardState& state);

} // namespace dorvant
