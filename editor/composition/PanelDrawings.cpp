#include "editor/composition/PanelDrawings.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <vector>

namespace dorvant {

namespace {

const QColor kRail(60, 60, 70);
const QColor kSwitchRail(176, 36, 36);
const QColor kSleeper(150, 118, 84);
const QColor kBallast(214, 206, 190);
const QColor kText(40, 40, 90);
const QColor kLeader(120, 120, 150);

QFont smallFont(const QWidget* widget)
{
    QFont font = widget->font();
    font.setPointSizeF(7);
    return font;
}

// A caption with a thin leader line to the part it names.
void caption(QPainter& p, const QString& text, QPointF at, QPointF part,
             Qt::Alignment align = Qt::AlignLeft)
{
    p.setPen(QPen(kLeader, 1, Qt::DotLine));
    const QFontMetricsF metrics(p.font());
    const qreal width = metrics.horizontalAdvance(text);
    qreal left = at.x();
    if (align & Qt::AlignRight) {
        left -= width;
    } else if (align & Qt::AlignHCenter) {
        left -= width / 2;
    }
    const QPointF anchor(std::clamp(part.x(), left, left + width),
                         part.y() < at.y() ? at.y() - metrics.ascent() : at.y() + 2);
    p.drawLine(anchor, part);
    p.setPen(kText);
    p.drawText(QPointF(left, at.y()), text);
}

// The centre line of the diverging route: leaves the straight route at the switch and
// bends away upwards.
struct Curve
{
    QPointF p0, c1, c2, p1;
    QPointF at(qreal t) const
    {
        const qreal u = 1 - t;
        return u * u * u * p0 + 3 * u * u * t * c1 + 3 * u * t * t * c2 + t * t * t * p1;
    }
    QPointF tangent(qreal t) const
    {
        const qreal u = 1 - t;
        const QPointF d = 3 * u * u * (c1 - p0) + 6 * u * t * (c2 - c1) + 3 * t * t * (p1 - c2);
        const qreal len = std::hypot(d.x(), d.y());
        return d / len;
    }
    // The point at `offset` to the left of the direction of travel.
    QPointF side(qreal t, qreal offset) const
    {
        const QPointF d = tangent(t);
        return at(t) + offset * QPointF(d.y(), -d.x());
    }
};

QPainterPath sidePath(const Curve& curve, qreal offset, qreal from = 0, qreal to = 1)
{
    QPainterPath path;
    const int steps = 80;
    for (int i = 0; i <= steps; ++i) {
        const qreal t = from + (to - from) * i / steps;
        const QPointF point = curve.side(t, offset);
        if (i == 0) {
            path.moveTo(point);
        } else {
            path.lineTo(point);
        }
    }
    return path;
}

// The parameter where the centre line reaches x.
qreal tAtX(const Curve& curve, qreal x)
{
    qreal lo = 0;
    qreal hi = 1;
    for (int i = 0; i < 40; ++i) {
        const qreal mid = (lo + hi) / 2;
        (curve.at(mid).x() < x ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

// The parameter where a side of the curve crosses the horizontal line y.
qreal crossingT(const Curve& curve, qreal offset, qreal y)
{
    qreal lo = 0;
    qreal hi = 1;
    for (int i = 0; i < 40; ++i) {
        const qreal mid = (lo + hi) / 2;
        (curve.side(mid, offset).y() > y ? lo : hi) = mid;
    }
    return (lo + hi) / 2;
}

} // namespace

TurnoutDrawing::TurnoutDrawing(QWidget* parent) : QWidget(parent) {}

void TurnoutDrawing::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(smallFont(this));
    const qreal w = width();
    const qreal h = height();
    p.fillRect(rect(), QColor(250, 249, 244));

    // The straight route below, the diverging one bending away upwards; the gauge is drawn
    // wide enough for the parts to be told apart.
    const qreal gauge = 18;
    const qreal half = gauge / 2;
    const qreal upper = h * 0.56;
    const qreal lower = upper + gauge;
    const qreal toe = w * 0.12;  // tips of the switch rails
    const qreal heel = w * 0.33; // roots of the switch rails
    const Curve diverging{QPointF(toe, upper + half), QPointF(w * 0.45, upper + half),
                          QPointF(w * 0.62, upper - h * 0.1), QPointF(w - 4, h * 0.06)};
    const qreal heelT = tAtX(diverging, heel);
    const qreal frogT = crossingT(diverging, -half, upper);
    const QPointF frog = diverging.side(frogT, -half);
    const qreal tail = frog.x() + w * 0.14;

    // The four blocks, tinted and numbered as the boxes number them.
    const qreal edges[] = {w * 0.02, heel, frog.x() - w * 0.06, tail, w * 0.98};
    const QString blockNames[] = {QStringLiteral("1 — рамный блок"), QStringLiteral("2 — средний"),
                                  QStringLiteral("3 — крестовинный"),
                                  QStringLiteral("4 — закрестовинный")};
    for (int i = 0; i < 4; ++i) {
        const QRectF band(edges[i], 2, edges[i + 1] - edges[i], h - 4);
        p.fillRect(band, i % 2 ? QColor(234, 239, 248) : QColor(245, 240, 228));
        p.setPen(kText);
        p.drawText(QRectF(band.left(), h - 16, band.width(), 14), Qt::AlignCenter, blockNames[i]);
    }

    // Bearers: long ones under both routes up to the tail, then each route on its own.
    p.setPen(QPen(kSleeper, 3));
    for (qreal x = edges[0] + 6; x < w - 6; x += 11) {
        const bool parted = x > tail + 4;
        if (x <= toe || !parted) {
            const qreal top =
                x <= toe ? upper - 7 : diverging.side(tAtX(diverging, x), half).y() - 7;
            p.drawLine(QPointF(x, std::min(top, upper - 7)), QPointF(x, lower + 7));
            continue;
        }
        p.drawLine(QPointF(x, upper - 7), QPointF(x, lower + 7));
        const qreal t = tAtX(diverging, x);
        p.drawLine(diverging.side(t, half + 7), diverging.side(t, -half - 7));
    }

    // Rails: stock rails and the straight route, the diverging route's outer rail from the
    // stock rail on and its inner rail from the root of the curved switch rail to the frog.
    p.setPen(QPen(kRail, 2.2));
    p.drawLine(QPointF(edges[0], upper), QPointF(frog.x() - 5, upper));
    p.drawLine(QPointF(frog.x() + 12, upper), QPointF(w - 4, upper));
    p.drawLine(QPointF(edges[0], lower), QPointF(w - 4, lower));
    p.drawPath(sidePath(diverging, half, 0.0, 1.0));
    p.drawPath(sidePath(diverging, -half, heelT, frogT - 0.015));
    p.drawPath(sidePath(diverging, -half, frogT + 0.04, 1.0));

    // Switch rails: the straight one against the upper stock rail, the curved one against the
    // lower.
    p.setPen(QPen(kSwitchRail, 3));
    p.drawLine(QPointF(toe, upper + 2), QPointF(heel, upper + 2));
    p.drawPath(sidePath(diverging, -half + 2, 0.0, heelT));

    // Connecting rods between the switch rails.
    p.setPen(QPen(QColor(70, 110, 170), 2));
    for (int i = 0; i < 3; ++i) {
        const qreal x = toe + 8 + i * 16;
        p.drawLine(QPointF(x, upper - 4), QPointF(x, lower + 4));
    }

    // Frog nose and the guard rails opposite it.
    p.setPen(Qt::NoPen);
    p.setBrush(kSwitchRail);
    const QPointF along = diverging.tangent(frogT);
    QPolygonF nose;
    nose << frog + QPointF(4, 0) << QPointF(frog.x() + 40, upper + 1.5)
         << QPointF(frog.x() + 40, upper - 1.5) << frog + 38 * along + QPointF(0, -1)
         << frog + 38 * along + QPointF(0, 1.5);
    p.drawPolygon(nose);
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(40, 120, 60), 2.5));
    p.drawLine(QPointF(frog.x() - 16, lower - 4), QPointF(frog.x() + 24, lower - 4));
    p.drawPath(sidePath(diverging, half - 4, frogT - 0.06, frogT + 0.06));

    // Joints at the front of the stock rails; polar insulated joints behind the tail.
    p.setPen(QPen(Qt::black, 2));
    for (const qreal y : {upper, lower}) {
        p.drawLine(QPointF(edges[0] + 4, y - 4), QPointF(edges[0] + 4, y + 4));
    }
    const qreal joint = tail + 8;
    p.setPen(QPen(QColor(200, 140, 0), 3));
    p.drawLine(QPointF(joint, upper - 4), QPointF(joint, upper + 4));
    p.drawLine(QPointF(joint, lower - 4), QPointF(joint, lower + 4));

    // Names of the parts, in the words of the boxes.
    caption(p, QStringLiteral("соединительные тяги"), QPointF(toe - 14, upper - 46),
            QPointF(toe + 24, upper - 5));
    caption(p, QStringLiteral("рамные рельсы"), QPointF(edges[0] + 2, upper - 28),
            QPointF(toe - 18, upper - 1));
    caption(p, QStringLiteral("корень остряка"), QPointF(heel + 6, upper - 30),
            QPointF(heel, upper - 1));
    caption(p, QStringLiteral("стык рамы"), QPointF(edges[0] + 2, lower + 20),
            QPointF(edges[0] + 4, lower + 4));
    caption(p, QStringLiteral("остряки"), QPointF((toe + heel) / 2, lower + 20),
            QPointF((toe + heel) / 2, lower - 3), Qt::AlignHCenter);
    caption(p, QStringLiteral("контррельсы"), QPointF(frog.x() - 6, lower + 20),
            QPointF(frog.x() - 10, lower - 4), Qt::AlignRight);
    caption(p, QStringLiteral("крестовина"), QPointF(frog.x() + 2, lower + 20),
            QPointF(frog.x() + 18, upper + 1));
    caption(p, QStringLiteral("хвост крестовины"), QPointF(tail, lower + 33),
            QPointF(tail - 2, upper + 2), Qt::AlignRight);
    caption(p, QStringLiteral("полярный изостык"), QPointF(joint + 6, lower + 20),
            QPointF(joint, lower + 4));
}

TrackDrawing::TrackDrawing(QWidget* parent) : QWidget(parent) {}

void TrackDrawing::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(smallFont(this));
    const qreal w = width();
    const qreal h = height();
    p.fillRect(rect(), QColor(250, 249, 244));

    const qreal upper = h * 0.40;
    const qreal lower = h * 0.66;
    const qreal sleeperHalf = (lower - upper) / 2 + 16;
    const qreal middle = (upper + lower) / 2;

    // Ballast prism with its shoulders.
    QPolygonF prism;
    prism << QPointF(0, middle - sleeperHalf - 14) << QPointF(w, middle - sleeperHalf - 14)
          << QPointF(w, middle + sleeperHalf + 14) << QPointF(0, middle + sleeperHalf + 14);
    p.setPen(Qt::NoPen);
    p.setBrush(kBallast);
    p.drawPolygon(prism);

    // The road over the crossing, with its slabs.
    const qreal roadLeft = w * 0.10;
    const qreal roadRight = w * 0.27;
    p.setBrush(QColor(170, 170, 170));
    p.drawRect(QRectF(roadLeft, 0, roadRight - roadLeft, h));
    p.setPen(QPen(Qt::white, 2, Qt::DashLine));
    p.drawLine(QPointF((roadLeft + roadRight) / 2, 0), QPointF((roadLeft + roadRight) / 2, h));

    // Sleepers; a cluster of bad ones is marked.
    const qreal clusterFrom = w * 0.62;
    const qreal clusterTo = w * 0.70;
    for (qreal x = 6; x < w; x += 16) {
        if (x > roadLeft - 6 && x < roadRight + 6) {
            continue;
        }
        const bool bad = x >= clusterFrom && x <= clusterTo;
        p.setPen(Qt::NoPen);
        p.setBrush(bad ? QColor(196, 120, 90) : kSleeper);
        p.drawRect(QRectF(x, middle - sleeperHalf, 8, 2 * sleeperHalf));
    }
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(176, 36, 36), 1.5, Qt::DashLine));
    p.drawRect(QRectF(clusterFrom - 4, middle - sleeperHalf - 4, clusterTo - clusterFrom + 16,
                      2 * sleeperHalf + 8));

    // Slabs: outer between road edge and rail, inner between the rails.
    p.setPen(QPen(QColor(90, 90, 90), 1));
    p.setBrush(QColor(200, 196, 186));
    for (const auto& [top, bottom] :
         {std::pair{middle - sleeperHalf, upper - 6}, std::pair{upper + 6, lower - 6},
          std::pair{lower + 6, middle + sleeperHalf}}) {
        for (int i = 0; i < 3; ++i) {
            const qreal step = (roadRight - roadLeft) / 3;
            p.drawRect(QRectF(roadLeft + i * step + 1, top, step - 2, bottom - top));
        }
    }

    // Rails with base plates; guard rails over the crossing leave the flangeways open.
    p.setPen(QPen(kRail, 3));
    p.drawLine(QPointF(0, upper), QPointF(w, upper));
    p.drawLine(QPointF(0, lower), QPointF(w, lower));
    p.setPen(QPen(QColor(40, 120, 60), 2.5));
    p.drawLine(QPointF(roadLeft - 14, upper + 5), QPointF(roadRight + 14, upper + 5));
    p.drawLine(QPointF(roadLeft - 14, lower - 5), QPointF(roadRight + 14, lower - 5));

    // A rail joint with its bolts and a plug connector.
    const qreal joint = w * 0.45;
    p.setPen(QPen(Qt::black, 2));
    for (const qreal y : {upper, lower}) {
        p.drawLine(QPointF(joint, y - 5), QPointF(joint, y + 5));
        p.setBrush(Qt::black);
        for (int i = -2; i <= 2; ++i) {
            if (i != 0) {
                p.drawEllipse(QPointF(joint + i * 5, y), 1.3, 1.3);
            }
        }
    }
    p.setPen(QPen(QColor(200, 140, 0), 1.5));
    p.setBrush(Qt::NoBrush);
    p.drawArc(QRectF(joint - 10, upper - 12, 20, 12), 0, 180 * 16);

    // Rail anchors.
    p.setPen(QPen(QColor(70, 110, 170), 3));
    const qreal anchor = w * 0.82;
    p.drawLine(QPointF(anchor, upper - 6), QPointF(anchor, upper + 6));
    p.drawLine(QPointF(anchor, lower - 6), QPointF(anchor, lower + 6));

    // Road sign beside the crossing.
    const QPointF post(roadRight + 22, 10);
    p.setPen(QPen(QColor(80, 80, 80), 2));
    p.drawLine(post, post + QPointF(0, 22));
    p.setPen(QPen(QColor(190, 30, 30), 3));
    p.drawLine(post + QPointF(-7, -6), post + QPointF(7, 8));
    p.drawLine(post + QPointF(7, -6), post + QPointF(-7, 8));

    p.setFont(smallFont(this));
    caption(p, QStringLiteral("переезд: настил, желоба, контррельсы"),
            QPointF(roadRight + 8, h - 4), QPointF(roadRight - 10, middle + sleeperHalf - 4));
    caption(p, QStringLiteral("подходы"), QPointF(roadLeft - 8, 12),
            QPointF(roadLeft - 20, upper - 4), Qt::AlignRight);
    caption(p, QStringLiteral("дорожный знак"), QPointF(post.x() + 14, 14), post + QPointF(8, 0));
    caption(p, QStringLiteral("стыковые болты, соединители"), QPointF(joint - 40, 12),
            QPointF(joint, upper - 6));
    caption(p, QStringLiteral("шпалы, подкладки"), QPointF(w * 0.52, h - 4),
            QPointF(w * 0.54, middle + sleeperHalf - 6));
    caption(p, QStringLiteral("куст негодных шпал"), QPointF(clusterFrom, h - 4),
            QPointF(clusterFrom + 20, middle + sleeperHalf + 4));
    caption(p, QStringLiteral("противоугоны"), QPointF(anchor + 10, 12),
            QPointF(anchor, upper - 6));
    caption(p, QStringLiteral("балластная призма"), QPointF(w - 4, h - 4),
            QPointF(w - 40, middle + sleeperHalf + 8), Qt::AlignRight);
}

} // namespace dorvant
