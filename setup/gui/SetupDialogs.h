#pragma once

#include <QString>

class QWidget;

namespace dorvant {

// The installer's message boxes behind one interface: the window uses QtSetupDialogs, the
// window tests a recording one that gives the next answer and keeps the texts.
class SetupDialogs
{
public:
    virtual ~SetupDialogs() = default;
    virtual void beepWarning() = 0;
    // A question with the question icon and the buttons Yes and No; true for Yes.
    virtual bool ask(QWidget* owner, const QString& caption, const QString& text) = 0;
    // A message with one OK button.
    virtual void tell(QWidget* owner, const QString& caption, const QString& text) = 0;
};

} // namespace dorvant
