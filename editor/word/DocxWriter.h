#pragma once

#include "editor/word/DocumentModel.h"

#include <QByteArray>
#include <QString>

namespace dorvant {

// The main part of the package, word/document.xml.
QByteArray DocumentXml(const DocumentModel& document);

// The whole Office Open XML package (a zip) in memory; false with a reason in `error`.
bool DocxPackage(const DocumentModel& document, QByteArray& package, QString& error);

// Writes the package atomically under exactly the given path, whatever its extension;
// on failure the previous file stays and `error` names the file and the reason.
bool WriteDocx(const DocumentModel& document, const QString& path, QString& error);

} // namespace dorvant
