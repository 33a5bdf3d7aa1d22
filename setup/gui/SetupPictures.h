#pragma once

#include <QIcon>
#include <QPixmap>

namespace dorvant {

// The pictures of the header strip and the window's icon, drawn rather than shipped.
QPixmap TrackPicture(int size);
QPixmap BoxPicture(int size);
QIcon SetupIcon();

} // namespace dorvant
