#pragma once

#include <QByteArray>
#include <QString>

namespace dorvant {

// A password typed at the terminal without echo (the prompt on standard error), or the
// first line of standard input when it is not a terminal. False with `error` at the end of
// the input or when it cannot be read.
bool ReadSecretLine(const QString& prompt, QByteArray& out, QString& error);

// Whether standard input is a terminal: a password is then asked twice.
bool InputIsTerminal();

} // namespace dorvant
