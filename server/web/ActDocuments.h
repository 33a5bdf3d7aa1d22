#pragma once

#include "editor/database/ActStore.h"

#include <QByteArray>
#include <QString>

namespace dorvant::server {

// The act's document as `dorvant-cli document` makes it (.docx, or its PDF): the same
// checks and the same builder. False with the message for the user.
bool ActDocumentBytes(const StoredAct& act, bool pdf, QByteArray& out, QString& message);

} // namespace dorvant::server
