#pragma once

#include "editor/word/WordToolkit.h"

namespace dorvant {

// Prints on the default printer without a dialog.
bool PrintToDefaultPrinter(const DocumentModel& document, const QString& docName, QString& error);

// Documents shown in the desktop's default application and printed on the default
// printer. Without a desktop (the offscreen platform of tests and batch runs) showing is
// refused with a message instead of starting programs nobody sees.
class DesktopDocumentOutput : public DocumentOutput
{
public:
    bool open(const QString& path, QString& error) override;
    bool print(const DocumentModel& document, QString& error) override;

    static DesktopDocumentOutput& instance();
};

} // namespace dorvant
