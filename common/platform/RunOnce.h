#pragma once

#include <QString>

#include <optional>

namespace dorvant {

// Windows' RunOnce values of the current user as XDG autostart entries: a value "N" is the
// entry "N.desktop" in $XDG_CONFIG_HOME/autostart whose Exec starts the program. Windows
// removes the value before it starts the program; here the started program does it first
// by calling removeIfStarting.
class RunOnce
{
public:
    // The autostart folder under the current $XDG_CONFIG_HOME (or ~/.config).
    RunOnce();
    // Another autostart folder (tests).
    explicit RunOnce(const QString& folder);

    // Writes the entry whole, replacing one of that name. False with a Russian reason.
    bool write(const QString& valueName, const QString& program, QString& error);
    // The program the entry starts; nothing when there is no such entry.
    std::optional<QString> program(const QString& valueName) const;
    // Removes the entry when it starts `program` (compared as files). True when removed.
    bool removeIfStarting(const QString& valueName, const QString& program);

    QString entryPath(const QString& valueName) const;

private:
    QString m_folder;
};

} // namespace dorvant
