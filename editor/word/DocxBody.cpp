/*
 * Writes the main part of a .docx as WordprocessingML, a piece at a time. A DocumentPart walks the
 * model's blocks, and each call of next() has its BodyWriter write one paragraph or one stage of a
 * table through the XmlWriter they share. Elements therefore stay open between calls: the
 * constructor opens the document and its body, a table's head opens the table, and later pieces
 * close them. The BodyWriter carries two things from piece to piece: the column widths of the
 * current table and the count of pictures, which has to follow the order in which the package
 * numbers them.
 */
#include "editor/word/DocxParts.h"

#include <cmath>
#include <vector>

namespace dorvant::docx {

namespace {

const char* const kNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

const char* jcValue(int alignment)
{
    // paragraphStart asks for anything but AlignLeft, so the default serves values other than
    // centre and right, which come out as left.
    switch (alignment) {
    case AlignCentre:
        return "center";
    case AlignRight:
        return "right";
    default:
        return "left";
    }
}

// Tabs become tab elements; other control characters cannot stand in XML.
QChar shownCharacter(QChar c)
{
    // One unit gives one unit, which lets textElement fill a string of the same length. A
    // character outside the basic plane is two surrogates in UTF-16 and so becomes two blanks.
    if (c.unicode() < 0x20 || c.isNonCharacter() || c.isSurrogate()) {
        return QLatin1Char(' ');
    }
    return c;
}

} // namespace

void Root(XmlWriter& x, const char* name)
{
    // The start tag is still open on return, so a caller can add attributes, as DocumentPart does
    // with the picture namespaces.
    x.start(name);
    x.attribute("xmlns:w", kNamespace);
}

// Relationships rId1 and rId2 are the styles and the settings.
QByteArray PictureRelationshipId(int number)
{
    // Picture 1 gets rId3. The body and the relationships part both call this, so a reference
    // finds its target as long as both count from 1 in the same order.
    return "rId" + QByteArray::number(number + 2);
}

QByteArray PicturePartName(int number, const Picture& picture)
{
    // The name is relative to word/. Its extension needs a content type in the package:
    // DocxPackage declares png and jpeg.
    return "media/image" + QByteArray::number(number) + (picture.png ? ".png" : ".jpeg");
}

// Twentieths of a point, rounded to the nearest: 12.5 points give 250, 35.43 give 709.
long twips(double points)
{
    return std::lround(points * 20);
}
// Font sizes are written in half points, so 10.5 points give 21.
long halfPoints(double points)
{
    return std::lround(points * 2);
}

// One writer serves one document, since the picture count is not reset. paragraphStart and
// tableStart leave their element open for the caller to close.
class BodyWriter
{
public:
    explicit BodyWriter(XmlWriter& xml) : x(xml) {}

    // An inline picture: its relationship is the next of the pictures, in document order.
    void picture(const Picture& p)
    {
        ++m_pictures;
        // Drawing sizes are in EMU, 12700 to a point: a width of 100 points gives 1270000.
        const long cx = std::lround(p.width * 12700);
        const long cy = std::lround(p.height * 12700);
        const QByteArray id = QByteArray::number(m_pictures);
        const QByteArray name = "Picture " + id;
        x.start("w:r");
        x.start("w:drawing");
        x.start("wp:inline");
        for (const char* distance : {"distT", "distB", "distL", "distR"}) {
            x.attribute(distance, "0");
        }
        x.empty("wp:extent");
        x.attribute("cx", cx);
        x.attribute("cy", cy);
        x.empty("wp:docPr");
        x.attribute("id", id.constData());
        x.attribute("name", name.constData());
        x.start("a:graphic");
        x.start("a:graphicData");
        x.attribute("uri", "http://schemas.openxmlformats.org/drawingml/2006/picture");
        x.start("pic:pic");
        x.start("pic:nvPicPr");
        x.empty("pic:cNvPr");
        x.attribute("id", id.constData());
        x.attribute("name", name.constData());
        x.empty("pic:cNvPicPr");
        x.end();
        x.start("pic:blipFill");
        x.empty("a:blip");
        // The r: prefix, like wp:, a: and pic:, is declared by the DocumentPart constructor when
        // document.pictures() is not empty, so that list has to cover the pictures written here.
        x.attribute("r:embed", PictureRelationshipId(m_pictures).constData());
        x.start("a:stretch");
        x.empty("a:fillRect");
        x.end();
        x.end(); // blipFill
        x.start("pic:spPr");
        x.start("a:xfrm");
        x.empty("a:off");
        x.attribute("x", "0");
        x.attribute("y", "0");
        x.empty("a:ext");
        // The shape repeats the size of the inline extent, so that the picture fills the space
        // kept for it in the line.
        x.attribute("cx", cx);
        x.attribute("cy", cy);
        x.end();
        x.start("a:prstGeom");
        x.attribute("prst", "rect");
        x.empty("a:avLst");
        x.end();
        x.end(); // spPr
        x.end(); // pic
        x.end(); // graphicData
        x.end(); // graphic
        x.end(); // inline
        x.end(); // drawing
        x.end(); // r
    }

    // The complex-script twins (bCs, szCs) are left out: the texts are Cyrillic and Latin.
    void runProperties(const TextFormat& f)
    {
        x.start("w:rPr");
        x.empty("w:rFonts");
        x.attribute("w:ascii", f.fontName);
        x.attribute("w:hAnsi", f.fontName);
        if (f.bold) {
            x.empty("w:b");
        }
        if (f.italic) {
            x.empty("w:i");
        }
        x.empty("w:sz");
        x.attribute("w:val", halfPoints(f.size));
        x.end();
    }

    // Cuts the text at its tabs, inside a run the caller has opened. "a\tb" gives a text element,
    // a tab and a text element; a leading tab or two in a row leave an empty chunk, which is
    // skipped because textElement reads the first and last character.
    void runText(QStringView text)
    {
        qsizetype from = 0;
        while (from <= text.size()) {
            qsizetype tab = text.indexOf(QLatin1Char('\t'), from);
            if (tab < 0) {
                tab = text.size();
            }
            const QStringView chunk = text.mid(from, tab - from);
            if (!chunk.isEmpty()) {
                textElement(chunk);
            }
            if (tab < text.size()) {
                x.empty("w:tab");
            }
            from = tab + 1;
        }
    }

    void run(QStringView text, const TextFormat& f)
    {
        // The properties must be the first child of the run, before any text.
        x.start("w:r");
        runProperties(f);
        runText(text);
        x.end();
    }

    // The mark's font matters only where it sets the height: in an empty paragraph.
    void paragraphStart(int alignment, double firstLineIndent, const TextFormat& mark, bool empty,
                        bool keepNext)
    {
        x.start("w:p");
        // A paragraph with nothing special needs no properties: the Normal style in DocxStyles.cpp
        // covers it. The w:p stays open for the caller's runs.
        if (firstLineIndent == 0 && alignment == AlignLeft && !empty && !keepNext) {
            return;
        }
        // The schema fixes the order of these children: keepNext, ind, jc, then the mark's rPr.
        x.start("w:pPr");
        if (keepNext) {
            x.empty("w:keepNext");
        }
        if (firstLineIndent != 0) {
            x.empty("w:ind");
            x.attribute("w:firstLine", twips(firstLineIndent));
        }
        if (alignment != AlignLeft) {
            x.empty("w:jc");
            x.attribute("w:val", jcValue(alignment));
        }
        if (empty) {
            runProperties(mark);
        }
        x.end();
    }

    void paragraph(const Paragraph& p)
    {
        paragraphStart(p.alignment, p.firstLineIndent, p.markFormat, p.length() == 0 && !p.picture,
                       p.keepWithNext);
        // The break is a run of its own ahead of the picture and the text, so that both land on
        // the new page.
        if (p.pageBreakBefore) {
            x.start("w:r");
            x.empty("w:br");
            x.attribute("w:type", "page");
            x.end();
        }
        if (p.picture) {
            picture(*p.picture);
        }
        for (const TextRun& r : p.runs) {
            if (!r.text.isEmpty()) {
                run(r.text, r.format);
            }
        }
        x.end();
    }

    void widthElement(const char* name, long width)
    {
        // The type dxa means twentieths of a point, so the width must have been through twips
        // already.
        x.empty(name);
        x.attribute("w:w", width);
        x.attribute("w:type", "dxa");
    }

    void borders()
    {
        x.start("w:tblBorders");
        for (const char* side :
             {"w:top", "w:left", "w:bottom", "w:right", "w:insideH", "w:insideV"}) {
            x.empty(side);
            x.attribute("w:val", "single");
            // Border widths count eighths of a point: 4 is half a point.
            x.attribute("w:sz", "4");
            x.attribute("w:space", "0");
            x.attribute("w:color", "000000");
        }
        x.end();
    }

    // A table goes out as its head, then row by row, then its end.
    void tableStart(const Table& t)
    {
        x.start("w:tbl");
        x.start("w:tblPr");
        // The children of tblPr, too, have an order set by the schema; a new one must go in its
        // place.
        widthElement("w:tblW", twips(t.width()));
        widthElement("w:tblInd", 0);
        if (t.borders) {
            borders();
        }
        // Fixed layout keeps the columns at the grid's widths whatever the cells contain.
        x.empty("w:tblLayout");
        x.attribute("w:type", "fixed");
        x.start("w:tblCellMar");
        // Only the sides are set here; the top and bottom margins stay at the zero of the default
        // table style.
        widthElement("w:left", twips(t.leftPadding));
        widthElement("w:right", twips(t.rightPadding));
        x.end();
        x.empty("w:tblLook");
        x.attribute("w:val", "0000");
        x.end(); // tblPr

        x.start("w:tblGrid");
        for (double w : t.columnWidths) {
            x.empty("w:gridCol");
            x.attribute("w:w", twips(w));
        }
        x.end();

        // Kept for tableRow, so that cells carry the same rounded widths as the grid. They hold
        // until the next table starts.
        m_cellWidths.clear();
        for (double w : t.columnWidths) {
            m_cellWidths.push_back(twips(w));
        }
    }

    void tableRow(const Table& t, size_t r)
    {
        const TableRow& row = t.rows[r];
        // Word and LibreOffice keep a table together only through its rows: none may
        // split, and the paragraphs of each but the last keep with the next row.
        const bool keepNext = t.keepTogether && r + 1 < t.rows.size();
        x.start("w:tr");
        // The row properties are left out when they would be empty.
        if (row.height > 0 || t.keepTogether) {
            x.start("w:trPr");
            if (t.keepTogether) {
                x.empty("w:cantSplit");
            }
            if (row.height > 0) {
                // The height is a minimum and the row still grows with its text: 15 points give
                // 300.
                x.empty("w:trHeight");
                x.attribute("w:val", twips(row.height));
                x.attribute("w:hRule", "atLeast");
            }
            x.end();
        }
        for (size_t c = 0; c < row.cells.size(); ++c) {
            const TableCell& cell = row.cells[c];
            x.start("w:tc");
            x.start("w:tcPr");
            // Cells are matched to columns by position, so a row may not have more cells than the
            // table has columns.
            widthElement("w:tcW", m_cellWidths[c]);
            if (row.centred) {
                x.empty("w:vAlign");
                x.attribute("w:val", "center");
            }
            x.end();
            if (cell.picture) {
                // The picture has a paragraph to itself. The loop below still adds at least one
                // after it, even when the cell has no text.
                paragraphStart(cell.alignment, 0, cell.format, false, keepNext);
                picture(*cell.picture);
                x.end();
            }
            // A cell holds at least one paragraph.
            const QStringView text = cell.text;
            qsizetype from = 0;
            // Each \r ends a paragraph. The <= gives an empty text its one paragraph and a closing
            // \r an empty last one: "a\r" has size 2, so the second round starts at 2 and writes
            // an empty line.
            while (from <= text.size()) {
                qsizetype mark = text.indexOf(QLatin1Char('\r'), from);
                if (mark < 0) {
                    mark = text.size();
                }
                const QStringView line = text.mid(from, mark - from);
                // An empty line passes the cell's format to its paragraph mark, which then gives
                // the line its height.
                paragraphStart(cell.alignment, 0, cell.format, line.isEmpty(), keepNext);
                if (!line.isEmpty()) {
                    run(line, cell.format);
                }
                x.end();
                from = mark + 1;
            }
            x.end(); // tc
        }
        x.end(); // tr
    }

    // Closes the w:tbl that tableStart opened.
    void tableEnd() { x.end(); }

    void sectionProperties(const PageMargins& m)
    {
        // Must be the last child of the body, so next() writes it after the last block.
        x.start("w:sectPr");
        x.empty("w:pgSz");
        x.attribute("w:w", twips(PageWidth));
        x.attribute("w:h", twips(PageHeight));
        x.empty("w:pgMar");
        x.attribute("w:top", twips(m.top));
        x.attribute("w:right", twips(m.right));
        x.attribute("w:bottom", twips(m.bottom));
        x.attribute("w:left", twips(m.left));
        x.attribute("w:header", "709");
        x.attribute("w:footer", "709");
        x.attribute("w:gutter", "0");
        x.end();
    }

private:
    // One w:t element; its first or last character being white space needs the space kept.
    void textElement(QStringView chunk)
    {
        // The chunk must not be empty; runText sees to that.
        x.start("w:t");
        // Tested on the characters as shown, since a control character at either end turns into a
        // blank that must be kept as well.
        if (shownCharacter(chunk.front()).isSpace() || shownCharacter(chunk.back()).isSpace()) {
            x.attribute("xml:space", "preserve");
        }
        bool plain = true;
        // Text with nothing to replace goes out straight from the view; a copy is made only when
        // some character changes.
        for (const QChar c : chunk) {
            if (shownCharacter(c) != c) {
                plain = false;
                break;
            }
        }
        if (plain) {
            x.characters(chunk);
        } else {
            QString shown(chunk.size(), Qt::Uninitialized);
            for (qsizetype i = 0; i < chunk.size(); ++i) {
                shown[i] = shownCharacter(chunk[i]);
            }
            x.characters(shown);
        }
        x.end();
    }

    // Belongs to the DocumentPart, which declares it ahead of this writer and so destroys it
    // later.
    XmlWriter& x;
    std::vector<long> m_cellWidths;
    // The number of the last picture written, 0 before the first.
    int m_pictures = 0;
};

// Leaves w:document and w:body open; the last piece of next() closes them.
DocumentPart::DocumentPart(const DocumentModel& document, QByteArray& out)
    : m_document(document), m_x(out), m_body(std::make_unique<BodyWriter>(m_x))
{
    Root(m_x, "w:document");
    // Only a document with pictures speaks DrawingML: one without stays as it always was.
    if (!document.pictures().empty()) {
        m_x.attribute("xmlns:r",
                      "http://schemas.openxmlformats.org/officeDocument/2006/relationships");
        m_x.attribute("xmlns:wp",
                      "http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing");
        m_x.attribute("xmlns:a", "http://schemas.openxmlformats.org/drawingml/2006/main");
        m_x.attribute("xmlns:pic", "http://schemas.openxmlformats.org/drawingml/2006/picture");
    }
    m_x.start("w:body");
}

// Defined here, where BodyWriter is complete, because the unique_ptr has to delete it.
DocumentPart::~DocumentPart() = default;

// A small state machine over m_block, m_inTable and m_row. A paragraph and a table of two rows
// take six calls that return true: paragraph, head, row, row, table end, close. The seventh
// returns false. An empty document still gets its closing piece.
bool DocumentPart::next()
{
    if (m_finished) {
        return false;
    }
    if (m_block == m_document.blocks.size()) {
        m_body->sectionProperties(m_document.margins);
        m_x.end(); // body
        m_x.end(); // document
        m_x.finish();
        m_finished = true;
        return true;
    }
    const Block& block = m_document.blocks[m_block];
    if (const auto* p = std::get_if<Paragraph>(&block)) {
        m_body->paragraph(*p);
        ++m_block;
        return true;
    }
    const Table& t = std::get<Table>(block);
    // A table keeps m_block where it is through its head, rows and end; without rows the end
    // follows the head directly.
    if (!m_inTable) {
        m_body->tableStart(t);
        m_inTable = true;
        m_row = 0;
    } else if (m_row < t.rows.size()) {
        m_body->tableRow(t, m_row++);
    } else {
        m_body->tableEnd();
        m_inTable = false;
        ++m_block;
    }
    return true;
}

} // namespace dorvant::docx
