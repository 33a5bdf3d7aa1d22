/*
 * Declares the message boxes of the real installer window; TForm1 creates them when its context
 * brings none.
 */
#pragma once

#include "setup/gui/SetupDialogs.h"

namespace dorvant {

class QtSetupDialogs : public SetupDialogs
{
public:
    void beepWarning() override;
    bool ask(QWidget* owner, const QString& caption, const QString& text) override;
    void tell(QWidget* owner, const QString& caption, const QString& text) override;
};

} // namespace dorvant
