#pragma once

#include <QString>

#include <optional>

namespace dorvant {

enum class RegistryHive { CurrentUser, LocalMachine };

// The registry of the system, kept as one INI file per hive under $XDG_CONFIG_HOME/Dorvant.
// Keys are written with backslashes as on Windows. Reads of the shell-folder values that
// nothing has stored are answered from the XDG user folders; a value stored empty reads
// as empty.
class Registry
{
public:
    // The store under the current $XDG_CONFIG_HOME (or ~/.config).
    Registry();
    // A store in the given folder (tests).
    explicit Registry(const QString& folder);

    std::optional<QString> readText(RegistryHive hive, const QString& key,
                                    const QString& valueName) const;
    bool writeText(RegistryHive hive, const QString& key, const QString& valueName,
                   const QString& text);
    bool deleteValue(RegistryHive hive, const QString& key, const QString& valueName);
    bool deleteKey(RegistryHive hive, const QString& key);

    QString filePath(RegistryHive hive) const;

private:
    QString m_folder;
};

// Windows' "Shell Folders" key; its value "Personal" is the user's documents folder.
inline const QString ShellFoldersKey =
    QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Shell Folders");

} // namespace dorvant
