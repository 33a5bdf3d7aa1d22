#include "editor/word/DocumentRenderer.h"

#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextLayout>

#include <algorithm>
#include <memory>
#include <vector>

namespace dorvant {

namespace {

QFont fontOf(const TextFormat& f, QPaintDevice* device)
{
    QFont font(f.fontName);
    font.setPointSizeF(f.size);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    return QFont(font, device);
}

Qt::Alignment qtAlignment(int alignment)
{
    switch (alignment) {
    case AlignCentre:
        return Qt::AlignHCenter;
    case AlignRight:
        return Qt::AlignRight;
    default:
        return Qt::AlignLeft;
    }
}

// One paragraph broken into lines, in device pixels relative to its own top left.
struct LaidText
{
    std::unique_ptr<QTextLayout> layout;
    double emptyHeight = 0; // used when the paragraph has no text
    double height = 0;

    int lineCount() const { return layout ? layout->lineCount() : 0; }
};

LaidText layText(const std::vector<TextRun>& runs, const TextFormat& mark, int alignment,
                 double width, double firstIndent, QPaintDevice* device)
{
    LaidText out;
    QString text;
    QList<QTextLayout::FormatRange> formats;
    for (const TextRun& run : runs) {
        QTextLayout::FormatRange range;
        range.start = static_cast<int>(text.size());
        range.length = static_cast<int>(run.text.size());
        range.format.setFont(fontOf(run.format, device));
        formats.append(range);
        text += run.text;
    }
    if (text.isEmpty()) {
        out.emptyHeight = QFontMetricsF(fontOf(mark, device)).lineSpacing();
        out.height = out.emptyHeight;
        return out;
    }
    out.layout = std::make_unique<QTextLayout>(text, fontOf(runs.front().format, device), device);
    out.layout->setFormats(formats);
    QTextOption option(qtAlignment(alignment));
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    out.layout->setTextOption(option);
    out.layout->beginLayout();
    double y = 0;
    bool first = true;
    while (true) {
        QTextLine line = out.layout->createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLeadingIncluded(true);
        const double indent = first ? firstIndent : 0;
        line.setLineWidth(std::max(1.0, width - indent));
        line.setPosition(QPointF(indent, y));
        y += line.height();
        first = false;
    }
    out.layout->endLayout();
    out.height = y;
    return out;
}

class Painter
{
public:
    Painter(const DocumentModel& doc, QPagedPaintDevice& device, QPainter& painter)
        : m_doc(doc), m_device(device), m_painter(painter), m_scale(device.logicalDpiY() / 72.0),
          m_left(doc.margins.left * m_scale), m_top(doc.margins.top * m_scale),
          m_bottom((PageHeight - doc.margins.bottom) * m_scale), m_width(doc.textWidth() * m_scale),
          m_y(m_top)
    {
    }

    int paint()
    {
        for (const Block& block : m_doc.blocks) {
            if (const auto* p = std::get_if<Paragraph>(&block)) {
                paragraph(*p);
            } else {
                table(std::get<Table>(block));
            }
        }
        return m_pages;
    }

private:
    double pt(double points) const { return points * m_scale; }

    void newPage()
    {
        m_device.newPage();
        ++m_pages;
        m_y = m_top;
    }

    // Starts a new page unless the height fits, or nothing stands on this page yet.
    void makeRoom(double height)
    {
        if (m_y + height > m_bottom && m_y > m_top) {
            newPage();
        }
    }

    void paragraph(const Paragraph& p)
    {
        LaidText laid =
            layText(p.runs, p.markFormat, p.alignment, m_width, pt(p.firstLineIndent), &m_device);
        if (laid.lineCount() == 0) {
            makeRoom(laid.height);
            m_y += laid.height;
            return;
        }
        for (int i = 0; i < laid.lineCount(); ++i) {
            const QTextLine line = laid.layout->lineAt(i);
            makeRoom(line.height());
            line.draw(&m_painter, QPointF(m_left, m_y - line.y()));
            m_y += line.height();
        }
    }

    void table(const Table& t)
    {
        const double left = pt(t.leftPadding);
        const double right = pt(t.rightPadding);
        for (const TableRow& row : t.rows) {
            std::vector<std::vector<LaidText>> cells(row.cells.size());
            std::vector<double> contentHeights(row.cells.size(), 0);
            double rowHeight = pt(row.height);
            for (size_t c = 0; c < row.cells.size(); ++c) {
                const TableCell& cell = row.cells[c];
                const double width = pt(t.columnWidths[c]) - left - right;
                for (const QString& text : cell.text.split(QLatin1Char('\r'))) {
                    std::vector<TextRun> runs;
                    if (!text.isEmpty()) {
                        runs.push_back(TextRun{text, cell.format});
                    }
                    cells[c].push_back(
                        layText(runs, cell.format, cell.alignment, width, 0, &m_device));
                    contentHeights[c] += cells[c].back().height;
                }
                rowHeight = std::max(rowHeight, contentHeights[c]);
            }
            makeRoom(rowHeight);

            double x = m_left;
            for (size_t c = 0; c < row.cells.size(); ++c) {
                const double width = pt(t.columnWidths[c]);
                double y = m_y + (row.centred ? (rowHeight - contentHeights[c]) / 2 : 0);
                for (const LaidText& laid : cells[c]) {
                    if (laid.layout) {
                        laid.layout->draw(&m_painter, QPointF(x + left, y));
                    }
                    y += laid.height;
                }
                if (t.borders) {
                    m_painter.drawRect(QRectF(x, m_y, width, rowHeight));
                }
                x += width;
            }
            m_y += rowHeight;
        }
    }

    const DocumentModel& m_doc;
    QPagedPaintDevice& m_device;
    QPainter& m_painter;
    double m_scale;
    double m_left;
    double m_top;
    double m_bottom;
    double m_width;
    double m_y;
    int m_pages = 1;
};

} // namespace

bool DocumentRenderer::render(QPagedPaintDevice& device, QString& error) const
{
    QPainter painter;
    if (!painter.begin(&device)) {
        error = QStringLiteral("Не удалось начать вывод документа.");
        return false;
    }
    QPen pen(Qt::black);
    pen.setWidthF(0.5 * device.logicalDpiY() / 72.0); // Word's single border
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    m_pages = Painter(m_document, device, painter).paint();
    if (!painter.end()) {
        error = QStringLiteral("Вывод документа прерван.");
        return false;
    }
    return true;
}

bool ExportPdf(const DocumentModel& document, const QString& path, QString& error)
{
    const QString shown = QDir::toNativeSeparators(path);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        error = QStringLiteral("Не удалось записать «%1»: %2").arg(shown, file.errorString());
        return false;
    }
    {
        QPdfWriter pdf(&file);
        pdf.setResolution(600);
        pdf.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        pdf.setTitle(QFileInfo(path).completeBaseName());
        QString reason;
        if (!DocumentRenderer(document).render(pdf, reason)) {
            file.cancelWriting();
            error = QStringLiteral("Не удалось записать «%1»: %2").arg(shown, reason);
            return false;
        }
    }
    if (!file.commit()) {
        error = QStringLiteral("Не удалось записать «%1»: %2").arg(shown, file.errorString());
        return false;
    }
    return true;
}

} // namespace dorvant
