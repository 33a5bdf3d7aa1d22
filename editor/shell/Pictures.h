#pragma once

#include <QIcon>
#include <QPixmap>

class QPainter;

namespace dorvant {

// The window's own drawings, all in one style: a rounded tile with a dark outline.
// ImageList64: 0 is shown in every message box, 1 in the About box.
QPixmap ImageList64(int index);
// The picture of the contact button (a globe).
QPixmap ContactPicture(int size);
// The picture of the date edit's calendar button.
QPixmap CalendarPicture(int size);
// The window and application icon (the turnout of the About box).
QIcon EditorIcon();
// The turnout on a 64 x 64 grid, on any painter: pixmaps, and the scalable icon drawn once
// for the desktop.
void PaintTurnout(QPainter& p);

} // namespace dorvant
