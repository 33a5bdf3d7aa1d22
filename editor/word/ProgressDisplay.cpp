#include "editor/word/ProgressDisplay.h"

#include <QLabel>
#include <QProgressBar>

namespace dorvant {

void ProgressDisplay::open(const QString& caption)
{
    m_gauge->setRange(0, 100);
    m_gauge->setFixedWidth(GaugeWidth);
    m_gauge->setVisible(true);
    m_panel->setFixedWidth(PanelWidthWhileBuilding);
    m_panel->setText(caption);
    set(0);
}

void ProgressDisplay::set(int value)
{
    m_gauge->setValue(qBound(0, value, 100));
    // The build holds the event loop: paint at once so the progress is seen.
    m_gauge->repaint();
    m_panel->repaint();
}

void ProgressDisplay::close()
{
    m_gauge->setFixedWidth(0);
    m_gauge->setVisible(false);
    m_panel->setFixedWidth(PanelWidth);
    m_panel->repaint();
}

} // namespace dorvant
