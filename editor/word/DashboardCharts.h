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
// Given the size it is shown at, a small chart names fewer rows (the rest summed or left to
// the larger ones) in smaller fonts, so that no label is cut.
QChart* MakeDashboardChart(DashboardChart which, const DashboardStats& stats, QSize size = {});

// How many rows of names a horizontal chart of that size holds without cutting one.
int DashboardRowsShown(QSize size);

// The names of a chart's bars or points in the order of its axis (bottom up on a horizontal
// chart), also those whose labels are thinned out.
QStringList DashboardCategories(const QChart* chart);

// "март 2024".
QString RussianMonthText(int year, int month);

// One chart drawn without a display (needs a QApplication, also with the offscreen
// platform).
// `scale` multiplies the pixels, not the layout: a picture for print.
QImage DrawDashboardChart(DashboardChart which, const DashboardStats& stats, QSize size,
                          qreal scale = 1);
// "Сводка по актам на 15.03.2024, за 12 месяцев: апрель 2023 – март 2024".
QString DashboardHeading(const DashboardStats& stats);
// The four charts two by two under a heading that names the date, the period and the folder
// (also the PNG's Title and Description texts).
QImage DrawDashboard(const DashboardStats& stats, QSize size, const QString& folder);
// The image as PNG bytes.
QByteArray PngBytes(const QImage& image);

// The chart as a document picture across a portrait page's text width (PNG), or none when
// the stats have nothing for it.
PicturePtr DashboardChartPicture(DashboardChart which, const DashboardStats& stats);

// Whether the stats have anything to draw in that chart.
bool HasDashboardData(DashboardChart which, const DashboardStats& stats);

} // namespace dorvant
