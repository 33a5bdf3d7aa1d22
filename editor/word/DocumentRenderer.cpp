#include "editor/word/DocumentRenderer.h"

#include "common/platform/AtomicSave.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QImage>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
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

// Where the lines of a cell's text end (character counts per line): only after the blanks
// between words, as many words on a line as fit, and inside a word only when the word alone
// does not fit ("№ п/п" stays whole where it fits, unlike Unicode's breaks after "/").
// `x` holds the pen position before each character and after the last.
std::vector<int> wordLines(const QString& text, const std::vector<double>& x, double width)
{
    const auto at = [&x](int i) { return x[static_cast<size_t>(i)]; };
    const auto endsWord = [&text](int i) {
        return i == text.size() || (text[i] == QLatin1Char(' ') && text[i - 1] != QLatin1Char(' '));
    };
    std::vector<int> lines;
    const int n = static_cast<int>(text.size());
    int start = 0;
    while (start < n) {
        int end = -1;
        for (int i = start + 1; i <= n; ++i) {
            if (!endsWord(i)) {
                continue;
            }
            if (at(i) - at(start) > width) {
                break;
            }
            end = i;
        }
        if (end < 0) {
            // The first word alone is too wide: as much of it as fits, at least a character.
            end = start + 1;
            while (end < n && at(end + 1) - at(start) <= width) {
                ++end;
            }
        }
        while (end < n && text[end] == QLatin1Char(' ')) {
            ++end; // blanks stay at the end of their line
        }
        lines.push_back(end - start);
        start = end;
    }
    return lines;
}

LaidText layText(const std::vector<TextRun>& runs, const TextFormat& mark, int alignment,
                 double width, double firstIndent, QPaintDevice* device, bool wordsOnly = false)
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
    std::vector<int> counts;
    if (wordsOnly) {
        // Measured on one line first, then broken by wordLines().
        out.layout->beginLayout();
        QTextLine whole = out.layout->createLine();
        whole.setNumColumns(static_cast<int>(text.size()));
        std::vector<double> x(static_cast<size_t>(text.size()) + 1);
        for (int i = 0; i <= text.size(); ++i) {
            x[static_cast<size_t>(i)] = whole.cursorToX(i);
        }
        out.layout->endLayout();
        counts = wordLines(text, x, std::max(1.0, width));
    }
    out.layout->beginLayout();
    double y = 0;
    bool first = true;
    for (size_t n = 0;; ++n) {
        QTextLine line = out.layout->createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLeadingIncluded(true);
        const double indent = first ? firstIndent : 0;
        const double lineWidth = std::max(1.0, width - indent);
        if (wordsOnly) {
            line.setNumColumns(n < counts.size() ? counts[n] : static_cast<int>(text.size()),
                               lineWidth);
        } else {
            line.setLineWidth(lineWidth);
        }
        line.setPosition(QPointF(indent, y));
        y += line.height();
        first = false;
    }
    out.layout->endLayout();
    out.height = y;
    return out;
}

// One table row with its cells laid out, in device pixels.
struct LaidRow
{
    std::vector<std::vector<LaidText>> cells; // a cell's paragraphs, top to bottom
    std::vector<double> contentHeights;
    double height = 0;
};

// The width of a border line (Word's single border, half a point), in device pixels.
double borderWidth(const QPaintDevice& device)
{
    return 0.5 * device.logicalDpiY() / 72.0;
}

// Where a cell's contents start and end, in device pixels from its edges. The margins count
// from the inner edge of the border lines, which stand centred on the cell edges. A ruled cell
// keeps at least a point between its text and its lines, as Word's own rendering does, also
// where the table asks for no margin at all (the act forms do).
struct CellInsets
{
    double left = 0;
    double right = 0;
    double vertical = 0;
};

constexpr double MinimumRuledMargin = 1.0;

CellInsets cellInsets(const Table& t, double scale, double border)
{
    if (!t.borders) {
        return {t.leftPadding * scale, t.rightPadding * scale, 0};
    }
    return {std::max(t.leftPadding, MinimumRuledMargin) * scale + border / 2,
            std::max(t.rightPadding, MinimumRuledMargin) * scale + border / 2, border / 2};
}

LaidRow layRow(const Table& t, const TableRow& row, QPaintDevice* device, double scale,
               double border)
{
    const CellInsets insets = cellInsets(t, scale, border);
    LaidRow out;
    out.cells.resize(row.cells.size());
    out.contentHeights.assign(row.cells.size(), 2 * insets.vertical);
    out.height = row.height * scale;
    for (size_t c = 0; c < row.cells.size(); ++c) {
        const TableCell& cell = row.cells[c];
        const double width = t.columnWidths[c] * scale - insets.left - insets.right;
        if (cell.picture) {
            out.contentHeights[c] += cell.picture->height * scale;
        }
        for (const QString& text : cell.text.split(QLatin1Char('\r'))) {
            std::vector<TextRun> runs;
            if (!text.isEmpty()) {
                runs.push_back(TextRun{text, cell.format});
            }
            out.cells[c].push_back(
                layText(runs, cell.format, cell.alignment, width, 0, device, true));
            out.contentHeights[c] += out.cells[c].back().height;
        }
        out.height = std::max(out.height, out.contentHeights[c]);
    }
    return out;
}

class Painter
{
public:
    Painter(const DocumentModel& doc, QPagedPaintDevice& device, QPainter& painter,
            std::vector<PagePlace>& places)
        : m_doc(doc), m_device(device), m_painter(painter), m_places(places),
          m_scale(device.logicalDpiY() / 72.0), m_left(doc.margins.left * m_scale),
          m_top(doc.margins.top * m_scale), m_bottom((PageHeight - doc.margins.bottom) * m_scale),
          m_width(doc.textWidth() * m_scale), m_y(m_top), m_border(borderWidth(device))
    {
    }

    int paint()
    {
        for (size_t b = 0; b < m_doc.blocks.size(); ++b) {
            if (const auto* p = std::get_if<Paragraph>(&m_doc.blocks[b])) {
                paragraph(b, *p);
            } else {
                table(b, std::get<Table>(m_doc.blocks[b]));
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

    // Makes room for an item; one kept with the next item makes room for the whole chain
    // of kept items that it starts, unless the chain is taller than a page.
    void place(double height, bool keptWithNext, size_t nextBlock, size_t nextRow)
    {
        double room = height;
        if (keptWithNext && !m_inChain) {
            const double chain = height + chainHeight(nextBlock, nextRow);
            if (chain <= m_bottom - m_top) {
                room = chain;
            }
        }
        makeRoom(room);
        m_inChain = keptWithNext;
    }

    void record(size_t block, size_t row)
    {
        m_places.push_back(
            PagePlace{static_cast<int>(block), static_cast<int>(row), m_pages, m_y / m_scale});
    }

    LaidText layParagraph(const Paragraph& p) const
    {
        return layText(p.runs, p.markFormat, p.alignment, m_width, pt(p.firstLineIndent),
                       &m_device);
    }

    LaidRow layRow(const Table& t, const TableRow& row) const
    {
        return dorvant::layRow(t, row, &m_device, m_scale, m_border);
    }

    // The height from the given item to the first item that is not kept with the next one
    // (its first line, for a paragraph); measuring stops once it passes a page.
    double chainHeight(size_t block, size_t row) const
    {
        const double page = m_bottom - m_top;
        double height = 0;
        for (size_t b = block; b < m_doc.blocks.size() && height <= page; ++b, row = 0) {
            if (const auto* p = std::get_if<Paragraph>(&m_doc.blocks[b])) {
                if (p->picture) {
                    height += pt(p->picture->height);
                    if (!p->keepWithNext) {
                        return height;
                    }
                    continue;
                }
                const LaidText laid = layParagraph(*p);
                if (!p->keepWithNext) {
                    return height +
                           (laid.lineCount() > 0 ? laid.layout->lineAt(0).height() : laid.height);
                }
                height += laid.height;
                continue;
            }
            const Table& t = std::get<Table>(m_doc.blocks[b]);
            for (size_t r = row; r < t.rows.size() && height <= page; ++r) {
                height += layRow(t, t.rows[r]).height;
                if (!t.keepTogether || r + 1 == t.rows.size()) {
                    return height;
                }
            }
        }
        return height;
    }

    // Decoded only while it is drawn: one picture in memory at a time.
    void drawPicture(const Picture& picture, double x, double y)
    {
        QImage image;
        if (image.loadFromData(picture.bytes)) {
            m_painter.drawImage(QRectF(x, y, pt(picture.width), pt(picture.height)), image);
        }
    }

    void paragraph(size_t block, const Paragraph& p)
    {
        if (p.pageBreakBefore) {
            newPage(); // as the word processor breaks: always, even under nothing
            m_inChain = false;
        }
        if (p.picture) {
            const double height = pt(p.picture->height);
            place(height, p.keepWithNext, block + 1, 0);
            record(block, 0);
            double x = m_left;
            if (p.alignment == AlignCentre) {
                x += (m_width - pt(p.picture->width)) / 2;
            }
            drawPicture(*p.picture, x, m_y);
            m_y += height;
            return;
        }
        LaidText laid = layParagraph(p);
        if (laid.lineCount() == 0) {
            place(laid.height, p.keepWithNext, block + 1, 0);
            record(block, 0);
            m_y += laid.height;
            return;
        }
        // A kept paragraph goes with the next block as a whole.
        if (p.keepWithNext) {
            place(laid.height, true, block + 1, 0);
        }
        for (int i = 0; i < laid.lineCount(); ++i) {
            const QTextLine line = laid.layout->lineAt(i);
            if (p.keepWithNext) {
                makeRoom(line.height());
            } else {
                place(line.height(), false, block + 1, 0);
            }
            if (i == 0) {
                record(block, 0);
            }
            line.draw(&m_painter, QPointF(m_left, m_y - line.y()));
            m_y += line.height();
        }
    }

    void table(size_t block, const Table& t)
    {
        const CellInsets insets = cellInsets(t, m_scale, m_border);
        const double left = insets.left;
        const double top = insets.vertical;
        for (size_t r = 0; r < t.rows.size(); ++r) {
            const TableRow& row = t.rows[r];
            const LaidRow laid = layRow(t, row);
            // A row never breaks across pages, so every row is as whole as Word's cantSplit.
            place(laid.height, t.keepTogether && r + 1 < t.rows.size(), block, r + 1);
            record(block, r + 1);

            double x = m_left;
            for (size_t c = 0; c < row.cells.size(); ++c) {
                const double width = pt(t.columnWidths[c]);
                double y =
                    m_y + top + (row.centred ? (laid.height - laid.contentHeights[c]) / 2 : 0);
                if (const TableCell& cell = row.cells[c]; cell.picture) {
                    // The picture's paragraph is aligned as the cell's text, as in Word.
                    const double room = width - left - insets.right - pt(cell.picture->width);
                    const double shift = cell.alignment == AlignCentre  ? room / 2
                                         : cell.alignment == AlignRight ? room
                                                                        : 0;
                    drawPicture(*cell.picture, x + left + std::max(0.0, shift), y);
                    y += pt(cell.picture->height);
                }
                for (const LaidText& text : laid.cells[c]) {
                    if (text.layout) {
                        text.layout->draw(&m_painter, QPointF(x + left, y));
                    }
                    y += text.height;
                }
                x += width;
            }
            // Lines over the contents of the whole row: a picture in a cell never covers one.
            if (t.borders) {
                x = m_left;
                for (size_t c = 0; c < row.cells.size(); ++c) {
                    const double width = pt(t.columnWidths[c]);
                    m_painter.drawRect(QRectF(x, m_y, width, laid.height));
                    x += width;
                }
            }
            m_y += laid.height;
        }
        // The bottom line stands half below the last row: what follows starts under it, so
        // that a picture there cannot cover it.
        if (t.borders && !t.rows.empty()) {
            m_y += m_border;
        }
    }

    const DocumentModel& m_doc;
    QPagedPaintDevice& m_device;
    QPainter& m_painter;
    std::vector<PagePlace>& m_places;
    double m_scale;
    double m_left;
    double m_top;
    double m_bottom;
    double m_width;
    double m_y;
    // The width of a border line, in device pixels.
    double m_border;
    int m_pages = 1;
    // The item placed last is kept with the one being placed.
    bool m_inChain = false;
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
    pen.setWidthF(borderWidth(device));
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    m_places.clear();
    m_pages = Painter(m_document, device, painter, m_places).paint();
    if (!painter.end()) {
        error = QStringLiteral("Вывод документа прерван.");
        return false;
    }
    return true;
}

QStringList CellTextLines(const QString& text, const TextFormat& format, double width,
                          QPaintDevice& device)
{
    QStringList lines;
    if (text.isEmpty()) {
        return lines;
    }
    const LaidText laid = layText({TextRun{text, format}}, format, AlignLeft,
                                  width * device.logicalDpiY() / 72.0, 0, &device, true);
    for (int i = 0; i < laid.lineCount(); ++i) {
        const QTextLine line = laid.layout->lineAt(i);
        lines << text.mid(line.textStart(), line.textLength());
    }
    return lines;
}

struct LayoutMeasure::Device
{
    QBuffer buffer;
    QPdfWriter pdf{&buffer};
};

LayoutMeasure::LayoutMeasure() : m_device(std::make_unique<Device>())
{
    m_device->pdf.setResolution(PdfResolution);
}

LayoutMeasure::~LayoutMeasure() = default;

double LayoutMeasure::paragraphHeight(const Paragraph& p, double width) const
{
    QPaintDevice* device = &m_device->pdf;
    const double scale = device->logicalDpiY() / 72.0;
    double height = p.picture ? p.picture->height * scale : 0;
    if (!p.picture) {
        height = layText(p.runs, p.markFormat, p.alignment, width * scale,
                         p.firstLineIndent * scale, device)
                     .height;
    }
    return height / scale;
}

double LayoutMeasure::rowHeight(const Table& table, const TableRow& row) const
{
    QPaintDevice* device = &m_device->pdf;
    const double scale = device->logicalDpiY() / 72.0;
    return layRow(table, row, device, scale, borderWidth(*device)).height / scale;
}

bool ExportPdf(const DocumentModel& document, const QString& path, QString& error)
{
    const QString shown = QDir::toNativeSeparators(path);
    AtomicSave file(path);
    if (!file.open(error)) {
        return false;
    }
    {
        QPdfWriter pdf(file.device());
        pdf.setResolution(PdfResolution);
        pdf.setPageLayout(
            QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
        pdf.setTitle(QFileInfo(path).completeBaseName());
        QString reason;
        if (!DocumentRenderer(document).render(pdf, reason)) {
            file.cancel();
            error = QStringLiteral("Не удалось записать «%1»: %2").arg(shown, reason);
            return false;
        }
    }
    return file.commit(error);
}

} // namespace dorvant
