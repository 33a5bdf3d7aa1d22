#pragma once

#include <QWidget>

namespace dorvant {

// A schematic of a turnout under the turnout panel's boxes: switch, closure rails, frog and
// the four blocks, named as the boxes name them. It has no function.
class TurnoutDrawing : public QWidget
{
    Q_OBJECT

public:
    explicit TurnoutDrawing(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

// A schematic of a track section with a level crossing for the track panel.
class TrackDrawing : public QWidget
{
    Q_OBJECT

public:
    explicit TrackDrawing(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;
};

} // namespace dorvant
