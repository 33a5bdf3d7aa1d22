/*
 * Turns ready-made dashboard statistics into Qt charts and into pictures of them.
 * MakeDashboardChart first derives a Fit (rows of names, small fonts or not) from the intended
 * size, then hands it to the builder of the requested chart; the builders share the title, count
 * axis and label helpers. DrawDashboardChart lays such a chart out in a temporary scene and paints
 * it into an image, which DrawDashboard tiles under a heading and DashboardChartPicture encodes as
 * PNG for a document page. The category names travel with the chart as a property, from which
 * DashboardCategories reads them back.
 */
#include "editor/word/DashboardCharts.h"

#include "common/text/Cp1251.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QCategoryAxis>
#include <QChart>
#include <QCoreApplication>
#include <QDir>
#include <QFontMetrics>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QHorizontalBarSeries>
#include <QHorizontalStackedBarSeries>
#include <QLegend>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QValueAxis>

#include <algorithm>
#include <type_traits>

namespace dorvant {

namespace {

// Fixed, so that month names come out in Russian whatever the language of the system.
const QLocale kRussian(QLocale::Russian, QLocale::Russia);

// More turned month labels than this are cut on a chart of a 1024-pixel-wide window.
constexpr int kMostMonthLabels = 12;

// Long station and place texts would squeeze the bars to nothing.
QString shortened(const QString& text, int most)
{
    // The ellipsis counts towards the limit: with most = 30, a text of 31 characters becomes 29
    // characters and the ellipsis.
    return text.size() <= most ? text : text.left(most - 1) + QChar(0x2026);
}

// A whole-number axis from 0 with some room above the largest value. The caller passes it to
// addAxis, which gives the chart ownership.
QValueAxis* countAxis(int largest)
{
    auto* axis = new QValueAxis;
    axis->setLabelFormat(QStringLiteral("%d"));
    // The room is a tenth of the largest value, at least 1: 0 gives a range up to 2, 9 up to 10,
    // 25 up to 27. The max keeps an empty chart from getting a range without height.
    // applyNiceNumbers may then widen the range.
    axis->setRange(0, std::max(largest, 1) + (largest >= 10 ? largest / 10 : 1));
    axis->applyNiceNumbers();
    // Counts are whole: on a short axis one tick per unit, else ticks at half units would
    // read "0, 0, 1, 1, 2".
    if (axis->max() <= 10) {
        // Ticks are counted with both ends, so an axis from 0 to 10 needs 11 of them.
        axis->setTickCount(static_cast<int>(axis->max()) + 1);
    }
    return axis;
}

// Rows of a horizontal chart go upwards: reversed, the first stands at the top.
void topDown(QStringList& categories, std::initializer_list<QBarSet*> sets)
{
    // Names and values are matched by index alone, so the categories and every set passed in must
    // be reversed together, or bars would stand beside the wrong names.
    std::reverse(categories.begin(), categories.end());
    for (QBarSet* set : sets) {
        QList<qreal> values;
        for (int i = set->count() - 1; i >= 0; --i) {
            values << set->at(i);
        }
        set->remove(0, set->count());
        set->append(values);
    }
}

// Qt Charts cuts a label taller than its row to "...": many rows get a smaller font.
template <typename Item> QFont labelsFont(Item* item)
{
    // A legend has font() where an axis has labelsFont(). The constexpr test drops the branch that
    // would not compile for the given type, so smallLabels can serve both.
    if constexpr (std::is_same_v<Item, QLegend>) {
        return item->font();
    } else {
        return item->labelsFont();
    }
}

template <typename Item> void setLabelsFont(Item* item, const QFont& font)
{
    if constexpr (std::is_same_v<Item, QLegend>) {
        item->setFont(font);
    } else {
        item->setLabelsFont(font);
    }
}

// How a chart is laid out: its rows of names, and whether it is short enough for small fonts.
struct Fit
{
    // Used as it stands when no size is known; the extra row is the one for the people summed up
    // at the end.
    int rows = DashboardPeopleShown + 1;
    bool small = false;
};

// A default QSize is invalid and keeps the defaults above. A size of 640 × 380 is small because of
// its height, 640 × 520 is not.
Fit fitOf(QSize size)
{
    Fit fit;
    if (size.isValid()) {
        fit.rows = DashboardRowsShown(size);
        fit.small = size.height() < 420 || size.width() < 560;
    }
    return fit;
}

template <typename Item> void smallLabels(Item* axis, int rows, bool small = false)
{
    if (rows > 8 || small) {
        QFont font = labelsFont(axis);
        const double factor = rows > 12 || small ? 0.75 : 0.85;
        // A font sized in pixels reports -1 points, so the unit in use has to be found before
        // scaling.
        if (font.pointSizeF() > 0) {
            font.setPointSizeF(std::max(6.5, font.pointSizeF() * factor));
        } else if (font.pixelSize() > 0) {
            font.setPixelSize(std::max(9, qRound(font.pixelSize() * factor)));
        }
        setLabelsFont(axis, font);
    }
}

// The names of the categories, also of those whose labels are thinned out.
const char* const kCategoriesProperty = "dashboardCategories";

// The common start of the four charts: title, legend place and fonts. The chart has no parent yet,
// so it belongs to the caller until a scene or another owner takes it.
QChart* newChart(DashboardChart which, const QString& name, const DashboardStats& stats,
                 const Fit& fit)
{
    auto* chart = new QChart;
    // The period and a missing series on a line of their own under the name, so that a
    // narrow chart cuts no line of its title.
    QStringList second;
    const QString period = DashboardPeriodText(stats);
    if (!period.isEmpty()) {
        second << period;
    }
    if (!HasDashboardData(which, stats)) {
        second << QStringLiteral("нет данных");
    }
    // With a second line the title is read as HTML, so both parts are escaped; a "<" or "&" in
    // them would otherwise be taken as markup. Both go into one arg call, so that a "%2" inside
    // the name is not replaced.
    chart->setTitle(second.isEmpty()
                        ? name
                        : QStringLiteral("%1<br><span style=\"font-weight:normal\">%2</span>")
                              .arg(name.toHtmlEscaped(),
                                   second.join(QStringLiteral(" — ")).toHtmlEscaped()));
    QFont font = chart->titleFont();
    font.setBold(true);
    const double factor = fit.small ? 1.0 : 1.2;
    // A skin may size the font in pixels: then its point size reads -1.
    if (font.pointSizeF() > 0) {
        font.setPointSizeF(font.pointSizeF() * factor);
    } else if (font.pixelSize() > 0) {
        font.setPixelSize(qRound(font.pixelSize() * factor));
    }
    chart->setTitleFont(font);
    chart->legend()->setAlignment(Qt::AlignBottom);
    if (fit.small) {
        smallLabels(chart->legend(), 0, true);
    }
    // DrawDashboardChart paints the chart right after building it; an animation would be caught at
    // its beginning, with the bars not yet grown.
    chart->setAnimationOptions(QChart::NoAnimation);
    return chart;
}

// Bars for found and eliminated defects with a line for the overdue ones over them. Bar group i is
// centred on x = i, so the line's points and the axis labels use the month's index as their x
// value too.
QChart* monthsChart(const DashboardStats& stats, const Fit& fit)
{
    QChart* chart =
        newChart(DashboardChart::Months, QStringLiteral("Неисправности по месяцам"), stats, fit);
    auto* found = new QBarSet(QStringLiteral("Выявлено"));
    auto* eliminated = new QBarSet(QStringLiteral("Устранено"));
    auto* overdue = new QLineSeries;
    overdue->setName(QStringLiteral("Просрочено на конец месяца"));
    QStringList categories;
    int largest = 0;
    for (std::size_t i = 0; i < stats.months.size(); ++i) {
        const DashboardMonth& month = stats.months[i];
        categories << RussianMonthText(month.year, month.month);
        *found << month.found;
        *eliminated << month.eliminated;
        overdue->append(static_cast<qreal>(i), month.overdueAtEnd);
        // The line shares the count axis with the bars, so its values have to be covered as well.
        largest = std::max({largest, month.found, month.eliminated, month.overdueAtEnd});
    }
    auto* bars = new QBarSeries;
    bars->append(found);
    bars->append(eliminated);
    chart->addSeries(bars);
    chart->addSeries(overdue);
    chart->setProperty(kCategoriesProperty, categories);
    // Month names side by side would be cut, and so would turned ones once more than a dozen
    // share the axis: turned, and every second or third one named (the mouse names each).
    auto* months = new QCategoryAxis;
    // By default a label stands in the middle of its category's range; here it must stand on the
    // value itself, under the bar group.
    months->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    months->setGridLineVisible(false);
    months->setStartValue(-0.5);
    // The division rounds up: 12 months give step 1, 13 give 2 and 25 give 3, so at most 12 labels
    // are placed. No months give 0, which the loop raises to 1.
    const int step =
        (static_cast<int>(categories.size()) + kMostMonthLabels - 1) / kMostMonthLabels;
    for (int i = 0; i < categories.size(); i += std::max(step, 1)) {
        months->append(categories[i], i);
    }
    // Half a unit on both sides leaves room for the outer bar groups: 12 months run from -0.5 to
    // 11.5. Without months the upper end would equal the lower one, so it is held at 0.5.
    months->setRange(-0.5, std::max<qreal>(0.5, categories.size() - 0.5));
    if (categories.size() > 6) {
        months->setLabelsAngle(-90);
    }
    smallLabels(months, 0, fit.small);
    chart->addAxis(months, Qt::AlignBottom);
    QValueAxis* counts = countAxis(largest);
    chart->addAxis(counts, Qt::AlignLeft);
    // A series can be attached only to axes already in its chart, so this follows both addSeries
    // and addAxis. Sharing the two axes keeps the line and the bars on one scale.
    for (QAbstractSeries* series : chart->series()) {
        series->attachAxis(months);
        series->attachAxis(counts);
    }
    // The same red marks overdue defects in the charts by person and by age.
    QPen pen(QColor(0xc0, 0x20, 0x20));
    pen.setWidthF(2.5);
    overdue->setPen(pen);
    // With a single month there is no line to draw, and the point alone shows the value.
    overdue->setPointsVisible(true);
    return chart;
}

// One stacked bar per person, in the order the statistics give. With shown = 11, 12 people all get
// their own rows, since a sum of one person would take the same space as that person; 13 people
// give 11 rows and one that sums the last two.
QChart* responsibleChart(const DashboardStats& stats, const Fit& fit)
{
    QChart* chart = newChart(DashboardChart::Responsible,
                             QStringLiteral("Неисправности по ответственным"), stats, fit);
    // The last row sums the people beyond the others.
    const std::size_t shown = static_cast<std::size_t>(
        std::clamp(fit.rows - 1, 1, static_cast<int>(DashboardPeopleShown)));
    const QString labels[4] = {QStringLiteral("Устранено в срок"),
                               QStringLiteral("Устранено не в срок"),
                               QStringLiteral("Не устранено"), QStringLiteral("Просрочено")};
    const QColor colors[4] = {QColor(0x3a, 0x9a, 0x4a), QColor(0xe0, 0xa0, 0x20),
                              QColor(0x50, 0x80, 0xc0), QColor(0xc0, 0x20, 0x20)};
    QBarSet* sets[4];
    for (int k = 0; k < 4; ++k) {
        sets[k] = new QBarSet(labels[k]);
        sets[k]->setColor(colors[k]);
    }
    QStringList categories;
    DashboardPerson rest;
    int largest = 0;
    // Adds one value to each set together with the name, so that index i means the same row in all
    // of them. The bars are stacked, so the axis must reach a person's total and not the largest
    // part.
    const auto add = [&](const DashboardPerson& person, const QString& name) {
        categories << name;
        *sets[0] << person.inTime;
        *sets[1] << person.late;
        *sets[2] << person.notEliminated;
        *sets[3] << person.overdue;
        largest = std::max(largest, person.total());
    };
    for (std::size_t i = 0; i < stats.responsible.size(); ++i) {
        const DashboardPerson& person = stats.responsible[i];
        if (i < shown || (i == shown && stats.responsible.size() == shown + 1)) {
            QString name = shortened(fromCp1251(person.name).simplified(), 30);
            // simplified() has already reduced a name of blanks to nothing, so such names get the
            // placeholder too.
            if (name.isEmpty()) {
                name = QStringLiteral("(не указан)");
            }
            // Two people can differ only in what the axis cannot show.
            while (categories.contains(name)) {
                // A zero-width space makes the text unique without showing. QBarCategoryAxis
                // ignores a category it already has, and the rows after it would then slip against
                // their bars. DashboardCategories takes the character out again.
                name += QChar(0x200b);
            }
            add(person, name);
        } else {
            rest.inTime += person.inTime;
            rest.late += person.late;
            rest.notEliminated += person.notEliminated;
            rest.overdue += person.overdue;
        }
    }
    if (stats.responsible.size() > shown + 1) {
        add(rest, QStringLiteral("Остальные"));
    }
    // Must come after the last add and before the property and the axis take the list, so that
    // both have the order of the reversed bars.
    topDown(categories, {sets[0], sets[1], sets[2], sets[3]});
    chart->setProperty(kCategoriesProperty, categories);
    // Four long names share one row: smaller, they fit a chart of a 1024-pixel-wide window.
    smallLabels(chart->legend(), 16);
    auto* series = new QHorizontalStackedBarSeries;
    for (QBarSet* set : sets) {
        series->append(set);
    }
    chart->addSeries(series);
    auto* people = new QBarCategoryAxis;
    people->append(categories);
    smallLabels(people, static_cast<int>(categories.size()), fit.small);
    chart->addAxis(people, Qt::AlignLeft);
    QValueAxis* counts = countAxis(largest);
    chart->addAxis(counts, Qt::AlignBottom);
    series->attachAxis(people);
    series->attachAxis(counts);
    return chart;
}

// Two bars side by side for each place. A place is named by station and place in one text, and
// only as many places as the chart has rows are taken; the rest are left out without a sum row.
QChart* placesChart(const DashboardStats& stats, const Fit& fit)
{
    QChart* chart = newChart(DashboardChart::RepeatedPlaces,
                             QStringLiteral("Места с повторяющимися неисправностями"), stats, fit);
    auto* defects = new QBarSet(QStringLiteral("Повторяющихся неисправностей"));
    auto* repeats = new QBarSet(QStringLiteral("Повторений"));
    QStringList categories;
    int largest = 0;
    // The places come most repeated first: a small chart names those that fit.
    const std::size_t shown =
        std::min(stats.repeatedPlaces.size(), static_cast<std::size_t>(std::max(fit.rows, 1)));
    for (std::size_t i = 0; i < shown; ++i) {
        const DashboardPlace& place = stats.repeatedPlaces[i];
        QString name =
            shortened(QStringLiteral("%1, %2").arg(fromCp1251(place.station).simplified(),
                                                   fromCp1251(place.place).simplified()),
                      40);
        // Different places can become equal once cut to 40 characters, and the axis needs unique
        // categories.
        while (categories.contains(name)) {
            name += QChar(0x200b);
        }
        categories << name;
        *defects << place.defects;
        *repeats << place.repeats;
        largest = std::max(largest, place.repeats);
    }
    topDown(categories, {defects, repeats});
    chart->setProperty(kCategoriesProperty, categories);
    auto* series = new QHorizontalBarSeries;
    series->append(defects);
    series->append(repeats);
    chart->addSeries(series);
    auto* places = new QBarCategoryAxis;
    places->append(categories);
    smallLabels(places, static_cast<int>(categories.size()), fit.small);
    chart->addAxis(places, Qt::AlignLeft);
    QValueAxis* counts = countAxis(largest);
    chart->addAxis(counts, Qt::AlignBottom);
    series->attachAxis(places);
    series->attachAxis(counts);
    return chart;
}

// The age bands are fixed, so empty bands keep their place on the axis with a bar of height 0.
QChart* agesChart(const DashboardStats& stats, const Fit& fit)
{
    QChart* chart =
        newChart(DashboardChart::OverdueAges,
                 QStringLiteral("Просроченные неисправности по дням просрочки"), stats, fit);
    auto* set = new QBarSet(QStringLiteral("Просроченных неисправностей"));
    set->setColor(QColor(0xc0, 0x20, 0x20));
    int largest = 0;
    for (const int count : stats.overdueAges) {
        *set << count;
        largest = std::max(largest, count);
    }
    auto* series = new QBarSeries;
    series->append(set);
    chart->addSeries(series);
    // These names are matched to stats.overdueAges by position; a change of the bands there has to
    // be repeated here in the same order.
    const QStringList names{QStringLiteral("1–3"), QStringLiteral("4–7"), QStringLiteral("8–30"),
                            QStringLiteral("31–90"), QStringLiteral("более 90")};
    chart->setProperty(kCategoriesProperty, names);
    auto* bands = new QBarCategoryAxis;
    bands->append(names);
    bands->setTitleText(QStringLiteral("дней после срока"));
    smallLabels(bands, 0, fit.small);
    chart->addAxis(bands, Qt::AlignBottom);
    QValueAxis* counts = countAxis(largest);
    chart->addAxis(counts, Qt::AlignLeft);
    series->attachAxis(bands);
    series->attachAxis(counts);
    return chart;
}

} // namespace

// Returns the names in the order of the bar indexes, so for the horizontal charts the bottom row
// comes first. Long names stay shortened, and two entries may be equal once the invisible
// characters are gone. A chart without the property gives an empty list.
QStringList DashboardCategories(const QChart* chart)
{
    QStringList names = chart->property(kCategoriesProperty).toStringList();
    for (QString& name : names) {
        name.remove(QChar(0x200b));
    }
    return names;
}

// The standalone form is the one for a month named without a day. The year goes through a plain
// arg, which adds no thousands separator.
QString RussianMonthText(int year, int month)
{
    return QStringLiteral("%1 %2")
        .arg(kRussian.standaloneMonthName(month, QLocale::ShortFormat))
        .arg(year);
}

// Decides both the "no data" note in a chart's title and whether DashboardChartPicture makes a
// picture at all. Months and age bands can be present with nothing but zeros, so these are tested
// by their counts and not by being empty.
bool HasDashboardData(DashboardChart which, const DashboardStats& stats)
{
    switch (which) {
    case DashboardChart::Months:
        return std::any_of(stats.months.begin(), stats.months.end(), [](const DashboardMonth& m) {
            return m.found + m.eliminated + m.overdueAtEnd > 0;
        });
    case DashboardChart::Responsible:
        return !stats.responsible.empty();
    case DashboardChart::RepeatedPlaces:
        return !stats.repeatedPlaces.empty();
    case DashboardChart::OverdueAges:
        return std::any_of(stats.overdueAges.begin(), stats.overdueAges.end(),
                           [](int n) { return n > 0; });
    }
    return false;
}

// Only the height matters: 380 gives 200 / 16 = 12 rows, subject to the upper limit, and 200 gives
// 1, raised to 3. The upper limit leaves one row beyond the people shown, for their sum.
int DashboardRowsShown(QSize size)
{
    // Below the rows: a title of two lines, the count axis and a legend of one or two lines,
    // about 180 pixels; a row of small names needs 16.
    return std::clamp((size.height() - 180) / 16, 3, DashboardPeopleShown + 1);
}

// The size only selects rows and fonts; the caller still has to set the geometry. A chart later
// resized keeps the rows chosen here and has to be made anew to show more or fewer. The caller
// owns the result.
QChart* MakeDashboardChart(DashboardChart which, const DashboardStats& stats, QSize size)
{
    const Fit fit = fitOf(size);
    QChart* chart = nullptr;
    switch (which) {
    case DashboardChart::Months:
        chart = monthsChart(stats, fit);
        break;
    case DashboardChart::Responsible:
        chart = responsibleChart(stats, fit);
        break;
    case DashboardChart::RepeatedPlaces:
        chart = placesChart(stats, fit);
        break;
    case DashboardChart::OverdueAges:
        chart = agesChart(stats, fit);
        break;
    }
    return chart;
}

// Size is in layout units and scale is pixels per unit: 640 × 380 at 1.5 gives an image of 960 ×
// 570 with the same layout as at 1, only finer.
QImage DrawDashboardChart(DashboardChart which, const DashboardStats& stats, QSize size,
                          qreal scale)
{
    QImage image(size * scale, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, so it is filled before anything is painted.
    image.fill(Qt::white);
    QGraphicsScene scene;
    QChart* chart = MakeDashboardChart(which, stats, size);
    scene.addItem(chart); // the scene deletes it
    chart->setGeometry(QRectF(QPointF(0, 0), QSizeF(size)));
    // Layout changes normally wait for the event loop, which does not run between here and the
    // painting, so the layout is carried out at once.
    chart->layout()->activate();
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Scaling the painter enlarges fonts and lines along with the bars, so the rectangles below
    // stay in layout units.
    painter.scale(scale, scale);
    scene.render(&painter, QRectF(QPointF(0, 0), QSizeF(size)),
                 QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

QString DashboardHeading(const DashboardStats& stats)
{
    const QString period = DashboardPeriodText(stats);
    return QStringLiteral("Сводка по актам на %1").arg(shortDateText(stats.today)) +
           (period.isEmpty() ? QString() : QStringLiteral(", ") + period);
}

// Two heading lines above a grid of two columns and two rows, each chart being drawn for its own
// cell.
QImage DrawDashboard(const DashboardStats& stats, QSize size, const QString& folder)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    const QString heading = DashboardHeading(stats);
    const QString where = QStringLiteral("Папка: %1").arg(QDir::toNativeSeparators(folder));
    // A picture passed on says what it shows, also to a program that reads only its text.
    image.setText(QStringLiteral("Title"), heading);
    image.setText(QStringLiteral("Description"), where);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::TextAntialiasing);
    QFont font = painter.font();
    // Sized in pixels from the picture's height, so that the heading does not depend on the
    // screen's resolution: 1000 pixels give 20, and below 600 the floor of 12 applies.
    font.setPixelSize(std::max(12, size.height() / 50));
    font.setBold(true);
    painter.setFont(font);
    const int line = QFontMetrics(font).height();
    const int margin = line / 2;
    const QRect top(margin, margin / 2, size.width() - 2 * margin, line);
    painter.drawText(top, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font).elidedText(heading, Qt::ElideRight, top.width()));
    font.setBold(false);
    painter.setFont(font);
    const QRect second = top.translated(0, line);
    // A long path loses its middle, never its last folder.
    painter.drawText(second, Qt::AlignLeft | Qt::AlignVCenter,
                     QFontMetrics(font).elidedText(where, Qt::ElideMiddle, second.width()));
    const int band = second.bottom() + margin / 2;
    // What the heading leaves is halved both ways; an odd pixel stays white at the edge.
    const QSize cell(size.width() / 2, (size.height() - band) / 2);
    for (int k = 0; k < DashboardChartCount; ++k) {
        // Charts fill the grid row by row: k = 1 goes to the top right, k = 2 to the bottom left.
        const QPoint at((k % 2) * cell.width(), band + (k / 2) * cell.height());
        painter.drawImage(at, DrawDashboardChart(static_cast<DashboardChart>(k), stats, cell));
    }
    return image;
}

// Returns null when there is nothing to show or the PNG came out empty, so a caller can simply
// leave the picture out.
PicturePtr DashboardChartPicture(DashboardChart which, const DashboardStats& stats)
{
    if (!HasDashboardData(which, stats)) {
        return {};
    }
    // Laid out larger than the page's text width and shrunk onto it, so that sixteen names
    // and the legend fit; drawn at 1.5 pixels per layout unit, so that it prints sharp.
    const QSize layout(640, which == DashboardChart::Responsible ? 520 : 380);
    constexpr double textWidth = 470; // points
    auto picture = std::make_shared<Picture>();
    picture->bytes = PngBytes(DrawDashboardChart(which, stats, layout, 1.5));
    picture->png = true;
    picture->width = textWidth;
    // Keeps the proportions of the layout: 640 × 380 becomes 470 × about 279 points, and 640 × 520
    // becomes 470 × about 382.
    picture->height = textWidth * layout.height() / layout.width();
    return picture->bytes.isEmpty() ? PicturePtr() : picture;
}

// The buffer writes straight into the byte array, so nothing needs flushing before the return. A
// null image cannot be saved and gives an empty array.
QByteArray PngBytes(const QImage& image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

} // namespace dorvant
