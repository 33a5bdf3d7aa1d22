#pragma once

#include <QDateTime>
#include <QString>

namespace dorvant {

// The program's own folder under the temporary folder ("Тивранда-<user id>"), where the
// documents it shows without saving them are written: made when missing, readable by its
// owner only. Empty with `error` set when it cannot be made or is not the user's own
// folder (another user's, or a link).
QString TemporaryDocumentsFolder(QString& error);

// Removes the files of that folder last changed more than a day before `now`; called at
// start. The number removed.
int RemoveOldTemporaryDocuments(const QDateTime& now);

} // namespace dorvant
