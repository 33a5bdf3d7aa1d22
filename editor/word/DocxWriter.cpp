#include "editor/word/DocxWriter.h"

#include "common/platform/AtomicSave.h"

#include <QDir>

#include <zip.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

namespace dorvant {

namespace {

const char* const kNamespace = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";

// XML written straight into UTF-8 bytes, laid out as QXmlStreamWriter lays it out: no
// line breaks, an element ended right after its start tag written as an empty one, the
// same escapes. The document part of a long act runs to many megabytes, and building every
// name and value as a QString first cost more than the writing.
class XmlWriter
{
public:
    // Appends to `out`, whose reserved room is used as it is.
    explicit XmlWriter(QByteArray& out) : m_out(out)
    {
        m_used = m_out.size();
        m_out.resize(std::max<qsizetype>(m_out.capacity(), m_used + 4096));
        put(R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)");
    }

    // The root element, which declares the w: namespace.
    void root(const char* name)
    {
        start(name);
        attribute("xmlns:w", kNamespace);
    }

    void start(const char* name)
    {
        closeTag();
        put('<');
        put(name);
        m_open.push_back(name);
        m_inStart = true;
    }

    void empty(const char* name)
    {
        closeTag();
        put('<');
        put(name);
        m_inEmpty = true;
    }

    void attribute(const char* name, const char* value)
    {
        put(' ');
        put(name);
        put("=\"");
        put(value);
        put('"');
    }

    void attribute(const char* name, long value)
    {
        put(' ');
        put(name);
        put("=\"");
        room(24);
        m_used = std::to_chars(m_out.data() + m_used, m_out.data() + m_out.size(), value).ptr -
                 m_out.constData();
        put('"');
    }

    // Attribute texts escape the white space that an XML reader would otherwise fold.
    void attribute(const char* name, QStringView value)
    {
        put(' ');
        put(name);
        put("=\"");
        escaped(value, true);
        put('"');
    }

    void end()
    {
        if (m_inStart) {
            put("/>");
            m_inStart = false;
        } else {
            closeTag();
            put("</");
            put(m_open.back());
            put('>');
        }
        m_open.pop_back();
    }

    void characters(QStringView text)
    {
        closeTag();
        escaped(text, false);
    }

    // Ends the text; `out` keeps just what was written.
    void finish()
    {
        closeTag();
        put('\n');
        m_out.resize(m_used);
    }

    // What is written and not yet taken.
    qsizetype size() const { return m_used; }
    const char* data() const { return m_out.constData(); }
    // Takes the first `count` bytes away.
    void take(qsizetype count)
    {
        std::memmove(m_out.data(), m_out.constData() + count, static_cast<size_t>(m_used - count));
        m_used -= count;
    }

private:
    // Grows by half again at least, so that a long part is moved only a few times.
    void room(qsizetype size)
    {
        if (m_out.size() - m_used < size) {
            m_out.resize(std::max(m_out.size() + m_out.size() / 2, m_used + size));
        }
    }

    void put(char c)
    {
        room(1);
        m_out.data()[m_used++] = c;
    }

    void put(const char* text)
    {
        const auto size = static_cast<qsizetype>(std::strlen(text));
        room(size);
        std::memcpy(m_out.data() + m_used, text, static_cast<size_t>(size));
        m_used += size;
    }

    void closeTag()
    {
        if (m_inStart) {
            put('>');
            m_inStart = false;
        } else if (m_inEmpty) {
            put("/>");
            m_inEmpty = false;
        }
    }

    // Characters that cannot stand in XML 1.0 are left out, as QXmlStreamWriter does.
    void escaped(QStringView text, bool whitespace)
    {
        room(text.size() * 6);
        char* out = m_out.data() + m_used;
        const auto put = [&out](const char* s, int n) {
            std::memcpy(out, s, static_cast<size_t>(n));
            out += n;
        };
        const char16_t* src = text.utf16();
        const char16_t* const end = src + text.size();
        while (src != end) {
            const char16_t u = *src++;
            switch (u) {
            case '<':
                put("&lt;", 4);
                continue;
            case '>':
                put("&gt;", 4);
                continue;
            case '&':
                put("&amp;", 5);
                continue;
            case '"':
                put("&quot;", 6);
                continue;
            case '\t':
                whitespace ? put("&#9;", 4) : put("\t", 1);
                continue;
            case '\n':
                whitespace ? put("&#10;", 5) : put("\n", 1);
                continue;
            case '\r':
                whitespace ? put("&#13;", 5) : put("\r", 1);
                continue;
            default:
                break;
            }
            if (u < 0x20 || u == 0xFFFE || u == 0xFFFF) {
                continue;
            }
            if (u < 0x80) {
                *out++ = static_cast<char>(u);
            } else if (u < 0x800) {
                *out++ = static_cast<char>(0xC0 | (u >> 6));
                *out++ = static_cast<char>(0x80 | (u & 0x3F));
            } else if (QChar::isHighSurrogate(u) && src != end && QChar::isLowSurrogate(*src)) {
                const char32_t c = QChar::surrogateToUcs4(u, *src++);
                *out++ = static_cast<char>(0xF0 | (c >> 18));
                *out++ = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
                *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
                *out++ = static_cast<char>(0x80 | (c & 0x3F));
            } else if (!QChar::isSurrogate(u)) {
                *out++ = static_cast<char>(0xE0 | (u >> 12));
                *out++ = static_cast<char>(0x80 | ((u >> 6) & 0x3F));
                *out++ = static_cast<char>(0x80 | (u & 0x3F));
            }
        }
        m_used = out - m_out.constData();
    }

    QByteArray& m_out;
    // The bytes of `m_out` written so far; the rest is room.
    qsizetype m_used = 0;
    std::vector<const char*> m_open;
    bool m_inStart = false;
    bool m_inEmpty = false;
};

// Relationships rId1 and rId2 are the styles and the settings.
QByteArray PictureRelationshipId(int number)
{
    return "rId" + QByteArray::number(number + 2);
}

QByteArray PicturePartName(int number, const Picture& picture)
{
    return "media/image" + QByteArray::number(number) + (picture.png ? ".png" : ".jpeg");
}

long twips(double points)
{
    return std::lround(points * 20);
}
long halfPoints(double points)
{
    return std::lround(points * 2);
}

const char* jcValue(int alignment)
{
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
    if (c.unicode() < 0x20 || c.isNonCharacter() || c.isSurrogate()) {
        return QLatin1Char(' ');
    }
    return c;
}

class BodyWriter
{
public:
    explicit BodyWriter(XmlWriter& xml) : x(xml) {}

    // An inline picture: its relationship is the next of the pictures, in document order.
    void picture(const Picture& p)
    {
        ++m_pictures;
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
        if (firstLineIndent == 0 && alignment == AlignLeft && !empty && !keepNext) {
            return;
        }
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
        widthElement("w:tblW", twips(t.width()));
        widthElement("w:tblInd", 0);
        if (t.borders) {
            borders();
        }
        x.empty("w:tblLayout");
        x.attribute("w:type", "fixed");
        x.start("w:tblCellMar");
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
        if (row.height > 0 || t.keepTogether) {
            x.start("w:trPr");
            if (t.keepTogether) {
                x.empty("w:cantSplit");
            }
            if (row.height > 0) {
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
            widthElement("w:tcW", m_cellWidths[c]);
            if (row.centred) {
                x.empty("w:vAlign");
                x.attribute("w:val", "center");
            }
            x.end();
            if (cell.picture) {
                paragraphStart(cell.alignment, 0, cell.format, false, keepNext);
                picture(*cell.picture);
                x.end();
            }
            // A cell holds at least one paragraph.
            const QStringView text = cell.text;
            qsizetype from = 0;
            while (from <= text.size()) {
                qsizetype mark = text.indexOf(QLatin1Char('\r'), from);
                if (mark < 0) {
                    mark = text.size();
                }
                const QStringView line = text.mid(from, mark - from);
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

    void tableEnd() { x.end(); }

    void sectionProperties(const PageMargins& m)
    {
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
        x.start("w:t");
        if (shownCharacter(chunk.front()).isSpace() || shownCharacter(chunk.back()).isSpace()) {
            x.attribute("xml:space", "preserve");
        }
        bool plain = true;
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

    XmlWriter& x;
    std::vector<long> m_cellWidths;
    int m_pictures = 0;
};

// The document part made a piece at a time (a paragraph, a table's head, one row, a table's
// end, the close), so that it can be compressed as it is made instead of held whole.
class DocumentPart
{
public:
    DocumentPart(const DocumentModel& document, QByteArray& out)
        : m_document(document), m_x(out), m_body(m_x)
    {
        m_x.root("w:document");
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

    XmlWriter& xml() { return m_x; }

    // Writes the next piece; false once the part is complete.
    bool next()
    {
        if (m_finished) {
            return false;
        }
        if (m_block == m_document.blocks.size()) {
            m_body.sectionProperties(m_document.margins);
            m_x.end(); // body
            m_x.end(); // document
            m_x.finish();
            m_finished = true;
            return true;
        }
        const Block& block = m_document.blocks[m_block];
        if (const auto* p = std::get_if<Paragraph>(&block)) {
            m_body.paragraph(*p);
            ++m_block;
            return true;
        }
        const Table& t = std::get<Table>(block);
        if (!m_inTable) {
            m_body.tableStart(t);
            m_inTable = true;
            m_row = 0;
        } else if (m_row < t.rows.size()) {
            m_body.tableRow(t, m_row++);
        } else {
            m_body.tableEnd();
            m_inTable = false;
            ++m_block;
        }
        return true;
    }

private:
    const DocumentModel& m_document;
    XmlWriter m_x;
    BodyWriter m_body;
    size_t m_block = 0;
    bool m_inTable = false;
    size_t m_row = 0;
    bool m_finished = false;
};

// libzip's source for the document part: it asks for the bytes as it compresses them.
struct StreamedPart
{
    const DocumentModel& document;
    QByteArray buffer;
    std::unique_ptr<DocumentPart> part;
};

zip_int64_t streamPart(void* userdata, void* data, zip_uint64_t length, zip_source_cmd_t command)
{
    auto& s = *static_cast<StreamedPart*>(userdata);
    switch (command) {
    case ZIP_SOURCE_OPEN:
        s.buffer = QByteArray();
        s.buffer.reserve(1 << 16);
        s.part = std::make_unique<DocumentPart>(s.document, s.buffer);
        return 0;
    case ZIP_SOURCE_READ: {
        XmlWriter& x = s.part->xml();
        const auto wanted = static_cast<qsizetype>(std::min<zip_uint64_t>(length, 1 << 30));
        while (x.size() < wanted && s.part->next()) {
        }
        const qsizetype count = std::min(wanted, x.size());
        std::memcpy(data, x.data(), static_cast<size_t>(count));
        x.take(count);
        return count;
    }
    case ZIP_SOURCE_CLOSE:
        s.part.reset();
        return 0;
    case ZIP_SOURCE_STAT:
        zip_stat_init(static_cast<zip_stat_t*>(data));
        return sizeof(zip_stat_t);
    case ZIP_SOURCE_ERROR: {
        // Making the part cannot fail; libzip asks only after a command returned -1.
        auto* codes = static_cast<int*>(data);
        codes[0] = ZIP_ER_INTERNAL;
        codes[1] = 0;
        return 2 * sizeof(int);
    }
    case ZIP_SOURCE_FREE:
        return 0;
    case ZIP_SOURCE_SUPPORTS:
        return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                              ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE,
                                              -1);
    default:
        return -1;
    }
}

QByteArray stylesXml()
{
    QByteArray out;
    XmlWriter x(out);
    x.root("w:styles");
    // Single line spacing and no space after paragraphs: the defaults the builders assume.
    x.start("w:docDefaults");
    x.start("w:rPrDefault");
    x.start("w:rPr");
    x.empty("w:rFonts");
    for (const char* name : {"w:ascii", "w:eastAsia", "w:hAnsi", "w:cs"}) {
        x.attribute(name, DefaultFontName);
    }
    x.empty("w:sz");
    x.attribute("w:val", halfPoints(DefaultFontSize));
    x.empty("w:szCs");
    x.attribute("w:val", halfPoints(DefaultFontSize));
    x.empty("w:lang");
    x.attribute("w:val", "ru-RU");
    x.attribute("w:eastAsia", "ru-RU");
    x.attribute("w:bidi", "ar-SA");
    x.end();
    x.end();
    x.start("w:pPrDefault");
    x.start("w:pPr");
    x.empty("w:spacing");
    x.attribute("w:after", "0");
    x.attribute("w:line", "240");
    x.attribute("w:lineRule", "auto");
    x.end();
    x.end();
    x.end(); // docDefaults

    x.start("w:style");
    x.attribute("w:type", "paragraph");
    x.attribute("w:default", "1");
    x.attribute("w:styleId", "Normal");
    x.empty("w:name");
    x.attribute("w:val", "Normal");
    x.empty("w:qFormat");
    x.end();

    x.start("w:style");
    x.attribute("w:type", "table");
    x.attribute("w:default", "1");
    x.attribute("w:styleId", "TableNormal");
    x.empty("w:name");
    x.attribute("w:val", "Normal Table");
    x.empty("w:uiPriority");
    x.attribute("w:val", "99");
    x.empty("w:semiHidden");
    x.start("w:tblPr");
    x.empty("w:tblInd");
    x.attribute("w:w", "0");
    x.attribute("w:type", "dxa");
    x.start("w:tblCellMar");
    for (const char* side : {"w:top", "w:left", "w:bottom", "w:right"}) {
        const bool sideways = side[2] == 'l' || side[2] == 'r';
        x.empty(side);
        x.attribute("w:w", sideways ? twips(DefaultCellPadding) : 0);
        x.attribute("w:type", "dxa");
    }
    x.end();
    x.end();
    x.end(); // style

    x.end(); // styles
    x.finish();
    return out;
}

const char* kContentTypes =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">)"
    R"(<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>)"
    R"(<Default Extension="xml" ContentType="application/xml"/>)"
    R"(<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>)"
    R"(<Override PartName="/word/styles.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml"/>)"
    R"(<Override PartName="/word/settings.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.settings+xml"/>)"
    R"(</Types>)";

const char* kPackageRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" Target="word/document.xml"/>)"
    R"(</Relationships>)";

const char* kDocumentRels =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">)"
    R"(<Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/styles" Target="styles.xml"/>)"
    R"(<Relationship Id="rId2" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/settings" Target="settings.xml"/>)"
    R"(</Relationships>)";

// Current layout rules: a table's border stands at its indent, as the renderer draws it.
const char* kSettings =
    R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?>)"
    "\n"
    R"(<w:settings xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main">)"
    R"(<w:defaultTabStop w:val="708"/><w:compat>)"
    R"(<w:compatSetting w:name="compatibilityMode" w:uri="http://schemas.microsoft.com/office/word" w:val="15"/>)"
    R"(</w:compat></w:settings>)";

struct ZipSourceDeleter
{
    void operator()(zip_source_t* s) const { zip_source_free(s); }
};

QString zipErrorText(zip_error_t* error)
{
    return QString::fromLocal8Bit(zip_error_strerror(error));
}

} // namespace

QByteArray DocumentXml(const DocumentModel& document)
{
    QByteArray out;
    DocumentPart part(document, out);
    while (part.next()) {
    }
    return out;
}

bool DocxPackage(const DocumentModel& document, QByteArray& package, QString& error)
{
    // The parts must outlive the archive: libzip reads them when it is closed.
    // The document part, by far the largest, is made while it is compressed (null here).
    const std::vector<const Picture*> pictures = document.pictures();
    QByteArray contentTypes(kContentTypes);
    QByteArray documentRels(kDocumentRels);
    if (!pictures.empty()) {
        const QByteArray defaults = R"(<Default Extension="jpeg" ContentType="image/jpeg"/>)"
                                    R"(<Default Extension="png" ContentType="image/png"/>)";
        contentTypes.insert(contentTypes.indexOf("<Default "), defaults);
        QByteArray relationships;
        for (int i = 1; i <= static_cast<int>(pictures.size()); ++i) {
            relationships +=
                R"(<Relationship Id=")" + PictureRelationshipId(i) +
                R"(" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target=")" +
                PicturePartName(i, *pictures[i - 1]) + R"("/>)";
        }
        documentRels.insert(documentRels.indexOf("</Relationships>"), relationships);
    }
    std::vector<std::pair<QByteArray, QByteArray>> parts{
        {"[Content_Types].xml", contentTypes}, {"_rels/.rels", QByteArray(kPackageRels)},
        {"word/document.xml", QByteArray()},   {"word/_rels/document.xml.rels", documentRels},
        {"word/styles.xml", stylesXml()},      {"word/settings.xml", QByteArray(kSettings)},
    };
    for (int i = 1; i <= static_cast<int>(pictures.size()); ++i) {
        // Shared, not copied: the model holds the bytes until the package is made.
        parts.emplace_back("word/" + PicturePartName(i, *pictures[i - 1]), pictures[i - 1]->bytes);
    }
    StreamedPart documentPart{document, QByteArray(), nullptr};

    zip_error_t zerr;
    zip_error_init(&zerr);
    std::unique_ptr<zip_source_t, ZipSourceDeleter> buffer(
        zip_source_buffer_create(nullptr, 0, 0, &zerr));
    if (!buffer) {
        error = zipErrorText(&zerr);
        zip_error_fini(&zerr);
        return false;
    }
    zip_t* archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &zerr);
    if (!archive) {
        error = zipErrorText(&zerr);
        zip_error_fini(&zerr);
        return false;
    }
    zip_error_fini(&zerr);
    zip_source_keep(buffer.get()); // the archive would free it on close

    for (const auto& [name, data] : parts) {
        zip_source_t* src = data.isNull()
                                ? zip_source_function(archive, streamPart, &documentPart)
                                : zip_source_buffer(archive, data.constData(),
                                                    static_cast<zip_uint64_t>(data.size()), 0);
        const zip_int64_t index =
            src ? zip_file_add(archive, name.constData(), src, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0 && src) {
            zip_source_free(src); // still ours: the archive did not take it
        }
        // The fastest level: the XML of a long act is large and repetitive anyway. Pictures
        // are compressed already.
        const bool picture = name.startsWith("word/media/");
        if (index < 0 || zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                                  picture ? ZIP_CM_STORE : ZIP_CM_DEFLATE,
                                                  picture ? 0 : 1) < 0) {
            error = QString::fromLocal8Bit(zip_strerror(archive));
            zip_discard(archive);
            return false;
        }
    }
    if (zip_close(archive) < 0) {
        error = QString::fromLocal8Bit(zip_strerror(archive));
        zip_discard(archive);
        return false;
    }

    zip_stat_t st;
    if (zip_source_open(buffer.get()) < 0 || zip_source_stat(buffer.get(), &st) < 0) {
        error = zipErrorText(zip_source_error(buffer.get()));
        return false;
    }
    package.resize(static_cast<qsizetype>(st.size));
    const zip_int64_t read = zip_source_read(buffer.get(), package.data(), st.size);
    zip_source_close(buffer.get());
    if (read != static_cast<zip_int64_t>(st.size)) {
        error = zipErrorText(zip_source_error(buffer.get()));
        return false;
    }
    return true;
}

bool WriteDocx(const DocumentModel& document, const QString& path, QString& error)
{
    const QString shown = QDir::toNativeSeparators(path);
    QByteArray package;
    QString reason;
    if (!DocxPackage(document, package, reason)) {
        error = QStringLiteral("Не удалось составить документ «%1»: %2").arg(shown, reason);
        return false;
    }
    return SaveWholeFile(path, package, error);
}

} // namespace dorvant
