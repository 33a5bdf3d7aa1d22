#pragma once

#include <QString>
#include <QStringList>

namespace dorvant {
class JsonStream;
}

// Console output of dorvant-cli: UTF-8 whatever the texts were stored in.
namespace dorvant::cli {

void printOut(const QString& text);
void printErr(const QString& text);

// Prints "dorvant-cli: <message>" on stderr and gives the failure exit code.
int fail(const QString& message);

// Makes closed standard streams fail writes instead of lending their numbers to files;
// called first.
void guardStandardStreams();

// Reports that standard output could not be written ("ошибка записи", once) and gives the
// failure exit code.
int outputFailed();

// Called last: `code`, or 1 when anything written to standard output did not go out.
int finishOutput(int code);

// Flushes JSON written to stdout: 0, or the failure exit code when the output could not
// be written.
int finishJson(JsonStream& json);

bool isHelpRequest(const QStringList& args);

} // namespace dorvant::cli
