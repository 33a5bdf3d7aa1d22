#pragma once

#include "editor/storage/ActFile.h"

#include <QString>

namespace dorvant {

// The act's name as the dispatcher shows it after "ПД-": what follows the first "ПД-" of
// its path (the extension still on), or an empty text.
QString ActNameOf(const QString& actPath);

// Moves an act file of the acts folder, its document (same name, ".doc") and its photo
// folder ("<name>.фото"), each only when there is one, into the worked-out folder, made when missing, while holding the act's lock. An
// archived file is never replaced by different bytes: the act and its document take the
// first name free for both, "<name>.cod", "<name> (2).cod", ... (a file there with the same
// bytes, left by a move cut short, counts as free). A source is deleted only once its copy
// is in place. False with what failed, naming the file; what was not copied stays where it
// was. `archivedName` gets the act's file name in the worked-out folder.
bool MoveWorkedOutAct(const QString& actsFolder, const QString& actFileName, QString& error,
                      QString* archivedName = nullptr);

} // namespace dorvant
