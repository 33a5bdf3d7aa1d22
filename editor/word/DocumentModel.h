#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <variant>
#include <vector>

// The document that the toolkit operations build: what the word processor would hold,
// kept in memory so that it can be written out, printed and inspected by tests.
// Units are typographic points; texts are Unicode (the toolkit converts from
// Windows-1251 on the way in).
namespace dorvant {

// Word's paragraph alignment values.
enum ParagraphAlignment
{
    AlignLeft = 0,
    AlignCentre = 1,
    AlignRight = 2
};

inline const QString DefaultFontName = QStringLiteral("Times New Roman");
constexpr double DefaultFontSize = 12.0;
// Word's default left and right cell padding (0.08 inch).
constexpr double DefaultCellPadding = 5.4;

struct TextFormat
{
    QString fontName = DefaultFontName;
    double size = DefaultFontSize;
    bool bold = false;
    bool italic = false;

    bool operator==(const TextFormat&) const = default;
};

// A picture on the page, encoded when the document was built (photos as JPEG, charts as
// PNG), at its size on the page in points.
struct Picture
{
    QByteArray bytes;
    bool png = false;
    double width = 0;
    double height = 0;
};
using PicturePtr = std::shared_ptr<const Picture>;

struct TextRun
{
    QString text;
    TextFormat format;
};

struct Paragraph
{
    std::vector<TextRun> runs;
    // The format of the paragraph mark: it sets the height of an empty paragraph.
    TextFormat markFormat;
    int alignment = AlignLeft;
    double firstLineIndent = 0;
    // Stays on the page of the block after it (Word's "keep with next").
    bool keepWithNext = false;
    // Starts a new page: a page break before the first run (Word's manual page break).
    bool pageBreakBefore = false;
    // A picture standing alone in the paragraph, before any text.
    PicturePtr picture;

    QString text() const;
    int length() const;
    // Inserts text at a character offset; adjacent runs of one format are merged.
    void insertText(int offset, const QString& text, const TextFormat& format);
    // Cuts the paragraph at a character offset: the tail goes into the returned paragraph,
    // which keeps this paragraph's alignment, indent, keeping and mark (a page break stays
    // before the head).
    Paragraph splitAt(int offset);
};

struct TableCell
{
    // A carriage return inside the text separates paragraphs of the cell.
    QString text;
    TextFormat format;
    int alignment = AlignLeft;
    // A picture above the text.
    PicturePtr picture;
};

struct TableRow
{
    double height = 0;    // at least this many points; 0 = as the text needs
    bool centred = false; // cells centred vertically
    std::vector<TableCell> cells;
};

struct Table
{
    std::vector<double> columnWidths;
    std::vector<TableRow> rows;
    bool borders = false;
    double leftPadding = DefaultCellPadding;
    double rightPadding = DefaultCellPadding;
    // No row breaks across pages and every row stays on the page of the next: the table
    // stands whole on one page whenever it fits on one.
    bool keepTogether = false;

    int rowCount() const { return static_cast<int>(rows.size()); }
    int columnCount() const { return static_cast<int>(columnWidths.size()); }
    // Row and column are 1-based; nullptr outside the grid.
    TableCell* cell(int row, int column);
    const TableCell* cell(int row, int column) const;
    double width() const;
};

using Block = std::variant<Paragraph, Table>;

// Where the next text goes: a character offset in a paragraph block, or the end of a
// table cell (after a cell was written).
struct InsertionPoint
{
    int block = 0;
    int offset = 0;
    bool inCell = false;
    int row = 0;
    int column = 0;
};

struct PageMargins
{
    double left = 72;
    double right = 72;
    double top = 72;
    double bottom = 72;
};

// A4 in points.
constexpr double PageWidth = 595.3;
constexpr double PageHeight = 841.9;

class DocumentModel
{
public:
    // A new document: one empty paragraph, the insertion point at its start.
    DocumentModel();

    PageMargins margins;
    std::vector<Block> blocks;
    InsertionPoint insertion;
    // The file the document was last saved under; empty while it is unsaved.
    QString savedPath;

    double textWidth() const { return PageWidth - margins.left - margins.right; }

    // Tables are numbered 1, 2, ... in document order.
    int tableCount() const;
    Table* table(int index);
    const Table* table(int index) const;
    // The block index of a table, -1 when there is none.
    int tableBlock(int index) const;
    // The paragraphs outside tables, in order.
    std::vector<const Paragraph*> paragraphs() const;
    // Every picture in document order: paragraphs, then table cells row by row.
    std::vector<const Picture*> pictures() const;
};

} // namespace dorvant
