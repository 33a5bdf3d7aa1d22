#pragma once

#include "editor/word/DocumentModel.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QPagedPaintDevice;
class QPaintDevice;

namespace dorvant {

// Where a paragraph (row 0: its first line) or a table row (row 1, 2, ...) was painted:
// page 1, 2, ... and its top in points from the paper's top edge.
struct PagePlace
{
    int block = 0;
    int row = 0;
    int page = 1;
    double top = 0;
};

// Lays a document out on A4 pages and paints it: the one renderer behind printing and
// PDF export. It needs QtGui only, so that dorvant-cli can export PDF without widgets. Times New
// Roman is matched by a font of the same metrics where it is missing, so lines break as in the word
// processor.
class DocumentRenderer
{
public:
    explicit DocumentRenderer(const DocumentModel& document) : m_document(document) {}
    // Paints every page on a device whose page is A4 with its origin at the paper's
    // corner; false with a reason when painting could not start.
    bool render(QPagedPaintDevice& device, QString& error) const;
    // The number of pages of the last render.
    int pageCount() const { return m_pages; }
    // The places of the last render, in document order.
    const std::vector<PagePlace>& places() const { return m_places; }

private:
    const DocumentModel& m_document;
    mutable int m_pages = 0;
    mutable std::vector<PagePlace> m_places;
};

// The lines a table cell's text is broken into when drawn `width` points wide on `device`:
// after the blanks between words only, inside a word only when it alone is too wide.
QStringList CellTextLines(const QString& text, const TextFormat& format, double width,
                          QPaintDevice& device);

// The resolution of exported PDF, in dots per inch.
constexpr int PdfResolution = 600;

// Heights in points as the PDF export lays things out: what a builder that decides its own
// page breaks needs to know.
class LayoutMeasure
{
public:
    LayoutMeasure();
    ~LayoutMeasure();
    LayoutMeasure(const LayoutMeasure&) = delete;
    LayoutMeasure& operator=(const LayoutMeasure&) = delete;

    // A paragraph outside tables, `width` points wide.
    double paragraphHeight(const Paragraph& paragraph, double width) const;
    // A row in its table.
    double rowHeight(const Table& table, const TableRow& row) const;

private:
    struct Device;
    std::unique_ptr<Device> m_device;
};

// Writes the document as PDF (atomically).
bool ExportPdf(const DocumentModel& document, const QString& path, QString& error);

} // namespace dorvant
