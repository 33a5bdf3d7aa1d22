/*
 * Paints the header pictures and the window icon in code, on a grid of 60 units that is scaled to
 * the size asked for.
 */
#include "setup/gui/SetupPictures.h"

#include <QPainter>

namespace dorvant {

QPixmap TrackPicture(int size)
{
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size / 60.0;
    p.setPen(QPen(QColor(120, 80, 40), 3 * s));
    // The cross lines lie at y = 8, 17, 26, 35, 44 and 53; the two upright lines are drawn later
    // and cover them.
    for (int i = 0; i < 6; ++i) {
        const qreal y = (8 + i * 9) * s;
        p.drawLine(QPointF(10 * s, y), QPointF(50 * s, y));
    }
    p.setPen(QPen(QColor(70, 70, 80), 4 * s));
    p.drawLine(QPointF(20 * s, 2 * s), QPointF(20 * s, 58 * s));
    p.drawLine(QPointF(40 * s, 2 * s), QPointF(40 * s, 58 * s));
    return picture;
}

QPixmap BoxPicture(int size)
{
    QPixmap picture(size, size);
    picture.fill(Qt::transparent);
    QPainter p(&picture);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = size / 60.0;
    p.setPen(QPen(QColor(90, 60, 20), 2 * s));
    p.setBrush(QColor(220, 180, 110));
    p.drawRect(QRectF(10 * s, 24 * s, 40 * s, 30 * s));
    p.setBrush(QColor(40, 120, 200));
    p.setPen(Qt::NoPen);
    const QPolygonF arrow{{QPointF(24 * s, 4 * s), QPointF(36 * s, 4 * s), QPointF(36 * s, 20 * s),
                           QPointF(44 * s, 20 * s), QPointF(30 * s, 36 * s),
                           QPointF(16 * s, 20 * s), QPointF(24 * s, 20 * s)}};
    // Painted after the box, because the arrow's tip at y = 36 reaches past the box's top edge at
    // 24.
    p.drawPolygon(arrow);
    return picture;
}

QIcon SetupIcon()
{
    QIcon icon;
    for (const int size : {16, 32, 48, 64}) {
        icon.addPixmap(BoxPicture(size));
    }
    return icon;
}

} // namespace dorvant
