/*
 * Paints the pictures in code instead of loading image files. A picture function takes a
 * transparent pixmap and a running, scaled painter from canvas(), draws in 64-unit coordinates and
 * ends the painter before it returns the pixmap. PaintTurnout draws on a painter the caller has
 * prepared, so the About picture and the icon sizes share one drawing.
 */
#include "editor/shell/Pictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace dorvant {

namespace {

const QColor kOutline(0x2f, 0x3e, 0x56);
const QColor kRail(0x4a, 0x55, 0x66);
const QColor kSleeper(0x9a, 0x6b, 0x3f);

// Everything is drawn on a 64 x 64 grid and scaled to the wanted size.
QPixmap canvas(int size, QPainter& p)
{
    QPixmap pixmap(size, size);
    // A new QPixmap has undefined content, and the tile's rounded corners leave part of it
    // unpainted.
    pixmap.fill(Qt::transparent);
    p.begin(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // 64.0 keeps the division in floating point: size 16 gives 0.25, where 16 / 64 would give 0.
    p.scale(size / 64.0, size / 64.0);
    return pixmap;
}

void tile(QPainter& p, const QColor& top, const QColor& bottom)
{
    QLinearGradient fill(0, 2, 0, 62);
    fill.setColorAt(0, top);
    fill.setColorAt(1, bottom);
    p.setPen(QPen(kOutline, 2));
    p.setBrush(fill);
    // The pen is centred on the edge, so an outline 2 wide at 2 covers 1 to 3 and is not cut off
    // by the pixmap.
    p.drawRoundedRect(QRectF(2, 2, 60, 60), 10, 10);
}

QPixmap warningPicture(int size)
{
    QPainter p;
    QPixmap pixmap = canvas(size, p);
    tile(p, QColor(0xfd, 0xf6, 0xe3), QColor(0xf3, 0xdf, 0xb0));
    QPainterPath triangle;
    triangle.moveTo(32, 10);
    triangle.lineTo(55, 52);
    triangle.lineTo(9, 52);
    triangle.closeSubpath();
    p.setPen(QPen(kOutline, 3, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(QColor(0xf5, 0xb8, 0x1c));
    p.drawPath(triangle);
    p.setPen(QPen(kOutline, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(32, 24), QPointF(32, 38));
    // The round cap makes the point a dot 5 wide. The line ends at 38 + 2.5 = 40.5 and the dot
    // starts at 43.5, which leaves a gap of 3.
    p.drawPoint(QPointF(32, 46));
    p.end();
    return pixmap;
}

QPixmap turnoutPicture(int size)
{
    QPainter p;
    QPixmap pixmap = canvas(size, p);
    PaintTurnout(p);
    p.end();
    return pixmap;
}

QPixmap globePicture(int size)
{
    QPainter p;
    QPixmap pixmap = canvas(size, p);
    tile(p, QColor(0xe6, 0xf0, 0xfa), QColor(0xbf, 0xd6, 0xec));
    const QRectF globe(12, 12, 40, 40);
    p.setPen(QPen(kOutline, 3));
    p.setBrush(QColor(0x5b, 0x9b, 0xd5));
    p.drawEllipse(globe);
    p.setPen(QPen(QColor(0xf4, 0xf8, 0xfc), 2));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(24, 12, 16, 40));
    p.drawLine(QPointF(32, 13), QPointF(32, 51));
    p.drawLine(QPointF(13, 32), QPointF(51, 32));
    p.drawLine(QPointF(16, 22), QPointF(48, 22));
    p.drawLine(QPointF(16, 42), QPointF(48, 42));
    p.setPen(QPen(kOutline, 3));
    // The rim is drawn again to cover the ends of the grid lines; the brush is off by now, so the
    // lines inside stay visible.
    p.drawEllipse(globe);
    p.end();
    return pixmap;
}

QPixmap calendarPicture(int size)
{
    QPainter p;
    QPixmap pixmap = canvas(size, p);
    p.setPen(QPen(kOutline, 4));
    p.setBrush(QColor(0xf4, 0xf8, 0xfc));
    p.drawRoundedRect(QRectF(6, 10, 52, 48), 6, 6);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0xc8, 0x3c, 0x2c));
    // The sheet's pen, 4 wide, reaches in to 8, 12 and 56, so the band fits exactly between its
    // inner edges.
    p.drawRect(QRectF(8, 12, 48, 12));
    p.setBrush(kOutline);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 4; ++column) {
            p.drawRect(QRectF(13 + column * 11, 30 + row * 9, 6, 5));
        }
    }
    p.setPen(QPen(kOutline, 5, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(20, 5), QPointF(20, 15));
    p.drawLine(QPointF(44, 5), QPointF(44, 15));
    p.end();
    return pixmap;
}

} // namespace

QPixmap ImageList64(int index)
{
    // An index other than 0 gives the turnout; there is no range check.
    return index == 0 ? warningPicture(64) : turnoutPicture(64);
}

QPixmap ContactPicture(int size)
{
    return globePicture(size);
}

QPixmap CalendarPicture(int size)
{
    return calendarPicture(size);
}

void PaintTurnout(QPainter& p)
{
    // The painter must already be active and scaled to the 64-unit grid. It is neither ended nor
    // restored here, so the caller gets it back with the pen and brush changed.
    tile(p, QColor(0xe6, 0xf0, 0xfa), QColor(0xbf, 0xd6, 0xec));
    p.setPen(QPen(kSleeper, 3, Qt::SolidLine, Qt::FlatCap));
    // Sleepers stand at 10, 17 and so on up to 52. They come before the rails, which have to lie
    // on top of them.
    for (int x = 10; x <= 54; x += 7) {
        p.drawLine(QPointF(x, 34), QPointF(x, 52));
    }
    p.setPen(QPen(kRail, 3, Qt::SolidLine, Qt::RoundCap));
    // Without this the open curves below would be filled with the tile's gradient.
    p.setBrush(Qt::NoBrush);
    // The straight track.
    p.drawLine(QPointF(8, 38), QPointF(56, 38));
    p.drawLine(QPointF(8, 48), QPointF(56, 48));
    // The diverging track leaves to the upper right.
    QPainterPath outer;
    outer.moveTo(18, 38);
    outer.cubicTo(32, 38, 42, 28, 54, 14);
    QPainterPath inner;
    inner.moveTo(26, 48);
    inner.cubicTo(40, 46, 50, 34, 58, 24);
    p.drawPath(outer);
    p.drawPath(inner);
}

QIcon EditorIcon()
{
    QIcon icon;
    // Each size is painted afresh from the vector drawing, not scaled from one pixmap.
    for (const int size : {16, 24, 32, 48, 64, 128}) {
        icon.addPixmap(turnoutPicture(size));
    }
    return icon;
}

} // namespace dorvant
