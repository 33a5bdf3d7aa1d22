#pragma once

#include <QGroupBox>

namespace dorvant {

// The turnout composition panel; the main window's form promotes its group box to this class.
class TurnoutPanel : public QGroupBox
{
    Q_OBJECT

public:
    explicit TurnoutPanel(QWidget* parent = nullptr);
};

} // namespace dorvant
