#pragma once

#include <QString>
#include <QStringList>

// Console output of dorvant-cli: UTF-8 whatever the texts were stored in.
namespace dorvant::cli {

void printOut(const QString& text);
void printErr(const QString& text);

// Prints "dorvant-cli: <message>" on stderr and gives the failure exit code.
int fail(const QString& message);

bool isHelpRequest(const QStringList& args);

} // namespace dorvant::cli
