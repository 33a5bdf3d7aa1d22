#pragma once

#include <QObject>

#include <functional>

class QComboBox;

namespace dorvant {

// Runs `closeUp` every time the drop-down list of `box` closes: after a choice (once the
// chosen text is in the box), after Esc and after a click outside it. Qt itself reports
// only choices.
void OnComboCloseUp(QComboBox* box, QObject* context, std::function<void()> closeUp);

// While a popup is open (a drop-down list, a menu, the calendar), Enter belongs to it: it
// chooses there and does not also press a button of the window through its shortcut.
class PopupEnterGuard : public QObject
{
public:
    explicit PopupEnterGuard(QObject* parent);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};

} // namespace dorvant
