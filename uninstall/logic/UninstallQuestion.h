#pragma once

#include <QString>

namespace dorvant {

// The one question of the uninstaller: a box with an error icon and the buttons Yes and No.
class UninstallQuestion
{
public:
    virtual ~UninstallQuestion() = default;
    // True for Yes.
    virtual bool ask(const QString& caption, const QString& text) = 0;
    // Why nothing was done, for a user who started it from the menu.
    virtual void tell(const QString& caption, const QString& text) = 0;
};

// The answer given on the command line: the question is not shown.
class FixedAnswer : public UninstallQuestion
{
public:
    explicit FixedAnswer(bool yes) : m_yes(yes) {}
    bool ask(const QString&, const QString&) override { return m_yes; }
    // The script reads standard error.
    void tell(const QString&, const QString&) override {}

private:
    bool m_yes;
};

} // namespace dorvant
