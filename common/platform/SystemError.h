#pragma once

#include <QString>

namespace dorvant {

// The reason a system call gave, in Russian for the errors a user meets when saving or
// reading files; any other keeps the system's own text.
QString SystemErrorText(int code);

} // namespace dorvant
