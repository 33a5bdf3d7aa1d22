#pragma once

#include "editor/database/QueryAnswers.h"

#include <QByteArray>
#include <QString>

namespace dorvant::server {

// The list (overdue, late or due) as the document `dorvant-cli overdue -o` writes: the same
// table builder and, for the overdue list, the same chart of overdue ages. Only the entries
// `request.keep` keeps. False with the message for the user (also when nothing is listed).
bool ListDocumentBytes(ActStore& store, const QueryRequest& request, QByteArray& out,
                       QString& message);

} // namespace dorvant::server
