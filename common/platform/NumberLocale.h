#pragma once

namespace dorvant {

// Keeps the C library's numbers ("%g", strtod) in the "C" locale for the whole process, with
// the rest of the user's locale untouched. QCoreApplication takes every category from the
// environment, and under ru_RU.UTF-8 libraries that format through printf (libxlsxwriter)
// write "0,7" where their file formats need "0.7". Every program calls it right after making
// its application object, before any other thread starts (setlocale is process-wide).
void KeepNumbersLocaleIndependent();

} // namespace dorvant
