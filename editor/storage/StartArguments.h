#pragma once

#include <QString>
#include <QStringList>

namespace dorvant {

// What the editor was started with: the act to open (a desktop entry's %f, a file manager's
// double click, a shell) and what could not be used, for the user to read.
struct EditorStart
{
    QString actPath; // absolute; empty: none given
    QString problem; // Russian; empty: every argument was used
};

// `arguments` as QCoreApplication gives them (the program first, Qt's own options removed).
// Relative names are taken from `workingFolder`; local file:// addresses are accepted; "--"
// ends the options. One act is opened: further ones and unknown options are named in
// `problem`.
EditorStart ReadEditorArguments(const QStringList& arguments, const QString& workingFolder);

} // namespace dorvant
