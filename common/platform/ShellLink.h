#pragma once

#include <QMap>
#include <QString>

namespace dorvant {

// A shell link as a freedesktop .desktop entry: "X.lnk" is written as "X.desktop", the
// description goes to Comment, the target to Exec (or to URL when it is a folder, as a
// Type=Link entry, which has no working folder) and the working folder to Path.
struct ShellLink
{
    QString name;          // what the menu and the desktop show
    QString description;   // Comment
    QString target;        // a program or a folder
    QString workingFolder; // Path
    QString icon;          // Icon of a program's entry: a file or a theme name; none when empty
    QString categories;    // Categories of a program's entry, ";"-terminated
};

// The .desktop file name for a Windows link name: "X.lnk" -> "X.desktop".
QString desktopFileNameFor(const QString& lnkName);

// The text of the entry.
QByteArray desktopEntryText(const ShellLink& link, bool targetIsFolder);

// The keys of the [Desktop Entry] group of an entry file, values unescaped; empty when the
// file cannot be read or is no desktop entry.
QMap<QString, QString> readDesktopEntry(const QString& path);

// The program that an Exec value starts: its first argument, unquoted.
QString desktopExecProgram(const QString& execValue);

// Writes the entry whole (or not at all) under `linkPath` (a ".lnk" name is mapped). Entries
// get the executable bit, which desktops ask of a launcher on the desktop before they trust
// it. False with a Russian reason naming the file.
bool CreateShellLink(const QString& linkPath, const ShellLink& link, QString& error);

} // namespace dorvant
