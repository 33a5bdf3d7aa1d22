#pragma once

#include <QString>

namespace dorvant {

// The reason a system call gave, in Russian whatever the locale: Qt's Russian text where Qt
// has one (its translations loaded), else ours for the errors a user meets with files; any
// other keeps the system's own text, which the caller puts after a Russian sentence.
QString SystemErrorText(int code);
// The same for a reason already put into words by the system or by Qt (a file's
// errorString()).
QString SystemErrorText(const QString& systemText);

} // namespace dorvant
