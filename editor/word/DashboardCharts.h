#pragma once

#include "editor/analysis/DashboardStats.h"
#include "editor/word/DocumentModel.h"

#include <QImage>
#include <QSize>
#include <QString>

QT_BEGIN_NAMESPACE
class QChart;
QT_END_NAMESPACE

namespace dorvant {

// How many people the per-person chart names; the rest are summed as "Остальные".
constexpr int DashboardPeopleShown = 15;

enum class DashboardChart
{
    Months,
    Responsible,
    RepeatedPlaces,
    OverdueAges
};
constexpr int DashboardChartCount = 4;

// A new chart of one series of the stats, in Russian, for a view or for drawing offscreen.
QChart* MakeDashboardChart(DashboardChart which, const DashboardStats& stats);

// "март 2024".
QString RussianMonthText(int year, int month);

// One chart drawn without a display (needs a QApplication, also with the offscreen
// platform).
// `scale` multiplies the pixels, not the layout: a picture for print.
QImage DrawDashboardChart(DashboardChart which, const DashboardStats& stats, QSize size,
                          qreal scale = 1);
// The four charts two by two.
QImage DrawDashboard(const DashboardStats& stats, QSize size);
// The image as PNG bytes.
QByteArray PngBytes(const QImage& image);

// The chart as a document picture across a portrait page's text width (PNG), or none when
// the stats have nothing for it.
PicturePtr DashboardChartPicture(DashboardChart which, const DashboardStats& stats);

// Whether the stats have anything to draw in that chart.
bool HasDashboardData(DashboardChart which, const DashboardStats& stats);

} // namespace dorvant
