#pragma once

#include <QStringList>

// One function per subcommand of dorvant-cli. Each gets the arguments after its name,
// prints its own help for --help, and returns the process exit code.
namespace dorvant::cli {

int runPhrases(const QStringList& args);
int runShow(const QStringList& args);
int runConvert(const QStringList& args);
int runSettings(const QStringList& args);
int runDocument(const QStringList& args);

} // namespace dorvant::cli
