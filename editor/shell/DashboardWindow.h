#pragma once

#include "editor/analysis/DashboardStats.h"
#include "editor/word/DashboardCharts.h"

#include <QSize>
#include <QTimer>
#include <QWidget>

#include <array>
#include <memory>

QT_BEGIN_NAMESPACE
class QChartView;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
QT_END_NAMESPACE

namespace dorvant {

class UserDialogs;

// "Сводка": four charts over every act of the acts folder. The folder is read once, act by
// act, when the window is first shown; each period is cut from that one reading.
class DashboardWindow : public QWidget
{
    Q_OBJECT

public:
    DashboardWindow(const QString& actsFolder, DayNumber today, UserDialogs& dialogs,
                    QWidget* parent = nullptr);
    ~DashboardWindow() override;

    // The size it opens at when the screen's free area holds it.
    static constexpr QSize PreferredSize{1400, 960};

    // Months of the period choice, in its order.
    static constexpr std::array<int, 3> PeriodMonths{12, 24, AllMonths};

    bool loaded() const { return m_loaded; }
    const DashboardStats& stats() const { return m_stats; }

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeOnScreen();
    void load();
    void showCharts();
    void showChart(int k);
    void savePng();

    QString m_folder;
    DayNumber m_today;
    UserDialogs& m_dialogs;
    DashboardCounter m_counter;
    DashboardStats m_stats;
    bool m_started = false;
    bool m_loaded = false;
    bool m_closing = false;

    QComboBox* m_period;
    QPushButton* m_save;
    QProgressBar* m_progress;
    QLabel* m_status;
    std::array<QChartView*, DashboardChartCount> m_views{};
    // The size each chart was laid out for; a view of another size gets it anew.
    std::array<QSize, DashboardChartCount> m_chartSizes{};
    QTimer* m_refit;
};

} // namespace dorvant
