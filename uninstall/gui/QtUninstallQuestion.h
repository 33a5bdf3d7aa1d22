#pragma once

#include "uninstall/logic/UninstallQuestion.h"

namespace dorvant {

// The question as a message box; needs a QApplication.
class QtUninstallQuestion : public UninstallQuestion
{
public:
    bool ask(const QString& caption, const QString& text) override;
    void tell(const QString& caption, const QString& text) override;
};

} // namespace dorvant
