#pragma once

#include <QString>

namespace dorvant {

// "<acts folder>/Отработанные": where worked-out acts and their documents go.
QString WorkedOutFolder(const QString& actsFolder);

// The act's name as the dispatcher shows it after "ПД-": what follows the first "ПД-" of
// its path (the extension still on), or an empty text.
QString ActNameOf(const QString& actPath);

// Moves an act file of the acts folder and its document (same name, ".doc"; only when there
// is one) into the worked-out folder, made when missing, replacing files of the same name
// there. A source is deleted only once its copy is in place. False with what failed, naming
// the file; what was not copied stays where it was.
bool MoveWorkedOutAct(const QString& actsFolder, const QString& actFileName, QString& error);

} // namespace dorvant
