#pragma once

#include <QGroupBox>

namespace dorvant {

// The track composition panel; the main window's form promotes its group box to this class.
class TrackPanel : public QGroupBox
{
    Q_OBJECT

public:
    explicit TrackPanel(QWidget* parent = nullptr);
};

} // namespace dorvant
