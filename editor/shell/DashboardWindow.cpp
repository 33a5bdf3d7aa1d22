/*
 * Shows charts counted from the acts of a folder and saves them as one picture. The first show
 * queues load, which reads the acts into m_counter and then sets m_loaded; until then a change of
 * period or size draws nothing. showCharts takes the numbers of the chosen period from the counter
 * into m_stats, so another period needs no second reading, and showChart builds each chart for the
 * present size of its view. load lets events run while it reads, so the window can be closed, and
 * even destroyed, in the middle of it.
 */
#include "editor/shell/DashboardWindow.h"

#include "common/platform/AtomicSave.h"
#include "common/platform/FileNames.h"
#include "editor/shell/UserDialogs.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QToolTip>
#include <QVBoxLayout>

namespace dorvant {

namespace {

// Indexed by the same number that showChart casts to DashboardChart, so the names have to follow
// the order of that enumeration.
const char* const kViewNames[DashboardChartCount] = {"MonthsChart", "ResponsibleChart",
                                                     "RepeatedPlacesChart", "OverdueAgesChart"};

// The exact number under the mouse: the bar's set, its category and its value.
void showNumbersOnHover(QChart* chart)
{
    const auto categoryOf = [chart](int index) { return DashboardCategories(chart).value(index); };
    for (QAbstractSeries* series : chart->series()) {
        if (auto* bars = qobject_cast<QAbstractBarSeries*>(series)) {
            // The chart is the context of the connection, so the handler and the chart pointer it
            // captured go when showChart deletes the chart.
            QObject::connect(bars, &QAbstractBarSeries::hovered, chart,
                             [categoryOf](bool on, int index, QBarSet* set) {
                                 if (!on) {
                                     QToolTip::hideText();
                                     return;
                                 }
                                 QToolTip::showText(QCursor::pos(),
                                                    QStringLiteral("%1\n%2: %3")
                                                        .arg(categoryOf(index), set->label())
                                                        .arg(set->at(index)));
                             });
        } else if (auto* line = qobject_cast<QLineSeries*>(series)) {
            QObject::connect(line, &QLineSeries::hovered, chart,
                             [line, categoryOf](const QPointF& point, bool on) {
                                 if (!on) {
                                     QToolTip::hideText();
                                     return;
                                 }
                                 // The mouse may be anywhere along the line, so the nearest point
                                 // is taken: x = 2.6 gives index 3. This counts on the points
                                 // lying at x = 0, 1, 2 and so on. Just outside the ends the
                                 // rounded index can miss the points, hence the test before it is
                                 // used.
                                 const int index = qRound(point.x());
                                 if (index < 0 || index >= line->count()) {
                                     return;
                                 }
                                 QToolTip::showText(QCursor::pos(),
                                                    QStringLiteral("%1\n%2: %3")
                                                        .arg(categoryOf(index), line->name())
                                                        .arg(line->at(index).y()));
                             });
        }
    }
}

} // namespace

DashboardWindow::DashboardWindow(const QString& actsFolder, DayNumber today, UserDialogs& dialogs,
                                 QWidget* parent)
    : QWidget(parent, Qt::Window), m_folder(actsFolder), m_today(today), m_dialogs(dialogs),
      m_counter(today)
{
    setObjectName(QStringLiteral("DashboardWindow"));
    setWindowTitle(QStringLiteral("Сводка по актам на %1").arg(shortDateText(today)));
    // Closing destroys the window, also during a reading, which is why load watches it through a
    // QPointer.
    setAttribute(Qt::WA_DeleteOnClose);

    auto* top = new QHBoxLayout;
    auto* periodLabel = new QLabel(QStringLiteral("Период:"));
    m_period = new QComboBox;
    m_period->setObjectName(QStringLiteral("Period"));
    m_period->addItems(
        {QStringLiteral("12 месяцев"), QStringLiteral("24 месяца"), QStringLiteral("всё время")});
    periodLabel->setBuddy(m_period);
    m_save = new QPushButton(QStringLiteral("Сохранить как PNG…"));
    m_save->setObjectName(QStringLiteral("SavePng"));
    // There are no numbers to draw until load has finished.
    m_save->setEnabled(false);
    m_progress = new QProgressBar;
    m_progress->setObjectName(QStringLiteral("Progress"));
    m_progress->setFormat(QStringLiteral("Прочитано актов: %v из %m"));
    m_status = new QLabel;
    m_status->setObjectName(QStringLiteral("Status"));
    top->addWidget(periodLabel);
    top->addWidget(m_period);
    top->addSpacing(16);
    top->addWidget(m_progress, 1);
    top->addWidget(m_status, 1);
    top->addWidget(m_save);

    auto* grid = new QGridLayout;
    for (int k = 0; k < DashboardChartCount; ++k) {
        auto* view = new QChartView;
        view->setObjectName(QString::fromLatin1(kViewNames[k]));
        view->setRenderHint(QPainter::Antialiasing);
        // Small enough for a 1024×700 screen; the charts thin or turn their labels to fit.
        view->setMinimumSize(300, 240);
        // Two charts to a row: k = 3 goes to row 1, column 1.
        grid->addWidget(view, k / 2, k % 2);
        // Resizes go to the views, not to this window, so eventFilter has to listen for them
        // there.
        view->installEventFilter(this);
        m_views[static_cast<std::size_t>(k)] = view;
    }
    // Once a resize has settled, the charts whose size changed are laid out for it.
    m_refit = new QTimer(this);
    // Starting a running timer restarts it, so the resizes of several views in one layout pass end
    // in a single rebuild.
    m_refit->setSingleShot(true);
    m_refit->setInterval(0);
    connect(m_refit, &QTimer::timeout, this, [this] {
        for (int k = 0; m_loaded && k < DashboardChartCount; ++k) {
            if (m_views[static_cast<std::size_t>(k)]->size() !=
                m_chartSizes[static_cast<std::size_t>(k)]) {
                showChart(k);
            }
        }
    });
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addLayout(grid, 1);
    // Comes after the layouts are filled, because the placing asks for the window's minimum size.
    placeOnScreen();

    connect(m_period, &QComboBox::currentIndexChanged, this, [this] {
        // During the reading the counter holds only part of the acts. A period chosen then is not
        // lost: load ends with showCharts, which reads the box.
        if (m_loaded) {
            showCharts();
        }
    });
    connect(m_save, &QPushButton::clicked, this, &DashboardWindow::savePng);
}

DashboardWindow::~DashboardWindow() = default;

void DashboardWindow::placeOnScreen()
{
    QScreen* on = parentWidget() ? parentWidget()->screen() : screen();
    if (on == nullptr) {
        on = QGuiApplication::primaryScreen();
    }
    if (on == nullptr) {
        resize(PreferredSize);
        return;
    }
    // The free area less a window manager's frame (title bar and borders), which is known
    // only once the window is shown.
    const QRect free = on->availableGeometry();
    // A free area of 1024×700 leaves 1008×652 for the window. Where the layout needs more than the
    // room left, its minimum wins, and the preferred size is then cut down to the result.
    const QSize room = (free.size() - QSize(16, 48)).expandedTo(minimumSizeHint());
    setGeometry(
        QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, PreferredSize.boundedTo(room), free));
}

void DashboardWindow::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A window is shown again after being hidden, and the acts are to be read and counted only
    // once.
    if (!m_started) {
        m_started = true;
        // After the window is painted, so that the progress shows from the first act.
        QMetaObject::invokeMethod(this, &DashboardWindow::load, Qt::QueuedConnection);
    }
}

bool DashboardWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Sizes that change before the reading ends need no timer, as the first charts are built for
    // the size the views have by then.
    if (event->type() == QEvent::Resize && m_loaded) {
        m_refit->start();
    }
    return QWidget::eventFilter(watched, event);
}

void DashboardWindow::closeEvent(QCloseEvent* event)
{
    m_closing = true; // a reading in progress stops at the next act
    QWidget::closeEvent(event);
}

void DashboardWindow::load()
{
    m_progress->show();
    m_status->setText(QStringLiteral("Чтение актов…"));
    // Painted a few times a second (painting after every act would cost more than reading),
    // and the user can close the window meanwhile: the reading then stops, and nothing of
    // the window is touched once it may be gone.
    QPointer<DashboardWindow> self(this);
    QElapsedTimer sincePaint;
    sincePaint.start();
    const DashboardScan scan =
        CountDashboard(m_folder, m_counter, [this, &self, &sincePaint](int read, int found) {
            // At most one repaint in 100 ms; the calls between only report whether to go on.
            if (sincePaint.elapsed() >= 100) {
                m_progress->setRange(0, found);
                m_progress->setValue(read);
                // Any handler of the window may run in here, closeEvent included. What follows
                // therefore touches only local variables until self has been tested.
                QCoreApplication::processEvents();
                sincePaint.restart();
            }
            // Both tests are needed. Deletion on close is deferred, so the window may still exist
            // with only m_closing set; once it is gone, self is null and the member is not read.
            return !self.isNull() && !m_closing;
        });
    // The test of self comes before any use of a member. A stopped reading leaves m_loaded false,
    // so partial numbers are never drawn.
    if (self.isNull() || scan.stopped) {
        return;
    }
    m_progress->hide();
    QString status = QStringLiteral("Актов: %1").arg(scan.acts);
    // Acts that could not be read do not stop the rest: the status gives their number, the tooltip
    // one error to a line.
    if (!scan.damaged.empty()) {
        status += QStringLiteral(", не прочитано: %1").arg(scan.damaged.size());
        QStringList lines;
        for (const DamagedAct& act : scan.damaged) {
            lines << act.error;
        }
        m_status->setToolTip(lines.join(QLatin1Char('\n')));
    }
    m_status->setText(status);
    m_loaded = true;
    m_save->setEnabled(true);
    showCharts();
}

void DashboardWindow::showCharts()
{
    // The box's index picks the period, so PeriodMonths has to keep the order of the box's items.
    // The box is never empty, so there is always a current index.
    m_stats = m_counter.result(PeriodMonths[static_cast<std::size_t>(m_period->currentIndex())]);
    for (int k = 0; k < DashboardChartCount; ++k) {
        showChart(k);
    }
}

void DashboardWindow::showChart(int k)
{
    QChartView* view = m_views[static_cast<std::size_t>(k)];
    QChart* old = view->chart();
    // Recorded for the refit timer, which rebuilds only the charts whose view has since got
    // another size.
    m_chartSizes[static_cast<std::size_t>(k)] = view->size();
    QChart* chart = MakeDashboardChart(static_cast<DashboardChart>(k), m_stats, view->size());
    showNumbersOnHover(chart);
    view->setChart(chart);
    // The view takes over the new chart but gives up the old one without deleting it, so it is
    // deleted here, once the view no longer uses it.
    delete old;
}

void DashboardWindow::savePng()
{
    const QString period = m_period->currentText();
    // The three values go in by one arg call, so a folder name that itself contains %2 is not
    // taken for a placeholder.
    const QString proposed = QDir(m_folder).filePath(fitFileName(
        safeFileNameComponent(QStringLiteral("Сводка %1 %2 за %3")
                                  .arg(QDir(m_folder).dirName(), shortDateText(m_today), period)),
        QStringLiteral(".png")));
    QString path = m_dialogs.saveFile(QStringLiteral("Сохранить сводку"), proposed,
                                      QStringLiteral("Картинка PNG (*.png)"));
    if (path.isEmpty()) {
        return;
    }
    // A name typed without an extension gets one: report becomes report.png, while a name that
    // already has a suffix stays as typed.
    if (QFileInfo(path).suffix().isEmpty()) {
        path += QStringLiteral(".png");
    }
    // Drawn anew from m_stats at a fixed size rather than copied from the screen, so the picture
    // does not depend on the size of the window.
    const QByteArray png = PngBytes(DrawDashboard(m_stats, QSize(1600, 1200), m_folder));
    QString error;
    // No bytes means the drawing failed, and nothing is written then. This and a failed write both
    // end in the warning below; only a finished save returns early.
    if (png.isEmpty()) {
        error = QStringLiteral("не удалось нарисовать диаграммы");
    } else if (SaveWholeFile(path, png, error)) {
        m_status->setText(
            QStringLiteral("Сводка сохранена: %1").arg(QDir::toNativeSeparators(path)));
        return;
    }
    m_dialogs.message(
        QStringLiteral("Внимание"),
        QStringLiteral("Картинка «%1» не сохранена: %2").arg(QDir::toNativeSeparators(path), error),
        UserDialogs::WarningPicture);
}

} // namespace dorvant
