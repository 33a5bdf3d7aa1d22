#pragma once

#include <QString>

namespace dorvant {

// `text` with every password it may show replaced by "***": the password of `address` in any
// form libpq reads (URI, its query, key=value), also malformed, percent-encoded or quoted,
// that of PGPASSWORD, and whatever looks like one ("scheme://user:secret@", "password=…").
// Every message that leaves the program passes through it, whatever a library wrote in it.
QString MaskPasswords(const QString& text, const QString& address = QString());

} // namespace dorvant
