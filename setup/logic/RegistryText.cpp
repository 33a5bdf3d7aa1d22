/*
 * Reads registry texts for the wizard and turns unreadable ones into values its pages can use.
 * Both folder functions go through ReadRegistryText and differ in their fallback: the root path or
 * an empty string.
 */
#include "setup/logic/RegistryText.h"

#include "setup/logic/SetupTexts.h"

#include <QDir>

namespace dorvant {

QString ReadRegistryText(const Registry& registry, const WizardState& state, RegistryHive hive,
                         const QString& key, const QString& valueName)
{
    // Tested before the registry is touched; the empty result differs from the "net" of a missing
    // value.
    if (!state.RegistryUsable) {
        return QString();
    }
    const QString text = registry.readText(hive, key, valueName).value_or(QString());
    return text.isEmpty() ? RegistryMissing() : text;
}

QString DefaultInstallParent(const Registry& registry, const WizardState& state)
{
    const QString folder = ReadRegistryText(registry, state, RegistryHive::LocalMachine,
                                            CurrentVersionKey(), QStringLiteral("ProgramFilesDir"));
    // "C:\" of the system: the root of the first volume.
    return folder == RegistryMissing() || folder.isEmpty() ? QDir::rootPath() : folder;
}

QString ProgramsFolderForList(const Registry& registry, const WizardState& state)
{
    const QString folder = ReadRegistryText(registry, state, RegistryHive::CurrentUser,
                                            ShellFoldersKey, QStringLiteral("Programs"));
    // An unusable registry already gives an empty text, so both cases end up empty.
    return folder == RegistryMissing() ? QString() : folder;
}

} // namespace dorvant
