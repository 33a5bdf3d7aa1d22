#pragma once

#include "editor/word/DocumentProgress.h"

class QLabel;
class QProgressBar;

namespace dorvant {

// The status bar's gauge and first panel while a document is built: the gauge appears
// 216 pixels wide beside the caption, and goes when the build ends.
class ProgressDisplay : public DocumentProgress
{
public:
    ProgressDisplay(QProgressBar* gauge, QLabel* panel) : m_gauge(gauge), m_panel(panel) {}

    void open(const QString& caption) override;
    void set(int value) override;
    void close() override;

    static constexpr int GaugeWidth = 216;
    static constexpr int PanelWidthWhileBuilding = 140;
    static constexpr int PanelWidth = 353;

private:
    QProgressBar* m_gauge;
    QLabel* m_panel;
};

} // namespace dorvant
