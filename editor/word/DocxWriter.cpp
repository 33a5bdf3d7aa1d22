#include "editor/word/DocxWriter.h"

#include "common/platform/AtomicSave.h"

#include <QDir>
#include <QXmlStreamWriter>

#include <zip.h>

#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace dorvant {

namespace {

const QString W = QStringLiteral("http://schemas.openxmlformats.org/wordprocessingml/2006/main");

QString twips(double points)
{
    return QString::number(std::lround(points * 20));
}
QString halfPoints(double points)
{
    return QString::number(std::lround(points * 2));
}

QString jcValue(int alignment)
{
    switch (alignment) {
    case AlignCentre:
        return QStringLiteral("center");
    case AlignRight:
        return QStringLiteral("right");
    default:
        return QStringLiteral("left");
    }
}

class BodyWriter
{
public:
    explicit BodyWriter(QXmlStreamWriter& xml) : x(xml) {}

    void element(const QString& name, std::initializer_list<std::pair<QString, QString>> attrs)
    {
        x.writeEmptyElement(W, name);
        for (const auto& [k, v] : attrs) {
            x.writeAttribute(W, k, v);
        }
    }

    // The complex-script twins (bCs, szCs) are left out: the texts are Cyrillic and Latin.
    void runProperties(const TextFormat& f)
    {
        x.writeStartElement(W, QStringLiteral("rPr"));
        element(QStringLiteral("rFonts"),
                {{QStringLiteral("ascii"), f.fontName}, {QStringLiteral("hAnsi"), f.fontName}});
        if (f.bold) {
            element(QStringLiteral("b"), {});
        }
        if (f.italic) {
            element(QStringLiteral("i"), {});
        }
        element(QStringLiteral("sz"), {{QStringLiteral("val"), halfPoints(f.size)}});
        x.writeEndElement();
    }

    // Tabs become tab elements; other control characters cannot stand in XML.
    void runText(const QString& text)
    {
        QString chunk;
        auto flush = [&] {
            if (!chunk.isEmpty()) {
                x.writeStartElement(W, QStringLiteral("t"));
                if (chunk.front().isSpace() || chunk.back().isSpace()) {
                    x.writeAttribute(QStringLiteral("xml:space"), QStringLiteral("preserve"));
                }
                x.writeCharacters(chunk);
                x.writeEndElement();
                chunk.clear();
            }
        };
        for (QChar c : text) {
            if (c == QLatin1Char('\t')) {
                flush();
                element(QStringLiteral("tab"), {});
            } else if (c.unicode() < 0x20 || c.isNonCharacter() || c.isSurrogate()) {
                chunk += QLatin1Char(' ');
            } else {
                chunk += c;
            }
        }
        flush();
    }

    void run(const QString& text, const TextFormat& f)
    {
        x.writeStartElement(W, QStringLiteral("r"));
        runProperties(f);
        runText(text);
        x.writeEndElement();
    }

    // The mark's font matters only where it sets the height: in an empty paragraph.
    void paragraphStart(int alignment, double firstLineIndent, const TextFormat& mark, bool empty,
                        bool keepNext)
    {
        x.writeStartElement(W, QStringLiteral("p"));
        if (firstLineIndent == 0 && alignment == AlignLeft && !empty && !keepNext) {
            return;
        }
        x.writeStartElement(W, QStringLiteral("pPr"));
        if (keepNext) {
            element(QStringLiteral("keepNext"), {});
        }
        if (firstLineIndent != 0) {
            element(QStringLiteral("ind"), {{QStringLiteral("firstLine"), twips(firstLineIndent)}});
        }
        if (alignment != AlignLeft) {
            element(QStringLiteral("jc"), {{QStringLiteral("val"), jcValue(alignment)}});
        }
        if (empty) {
            runProperties(mark);
        }
        x.writeEndElement();
    }

    void paragraph(const Paragraph& p)
    {
        paragraphStart(p.alignment, p.firstLineIndent, p.markFormat, p.length() == 0,
                       p.keepWithNext);
        for (const TextRun& r : p.runs) {
            if (!r.text.isEmpty()) {
                run(r.text, r.format);
            }
        }
        x.writeEndElement();
    }

    void borders()
    {
        x.writeStartElement(W, QStringLiteral("tblBorders"));
        for (const char* side : {"top", "left", "bottom", "right", "insideH", "insideV"}) {
            element(QString::fromLatin1(side),
                    {{QStringLiteral("val"), QStringLiteral("single")},
                     {QStringLiteral("sz"), QStringLiteral("4")},
                     {QStringLiteral("space"), QStringLiteral("0")},
                     {QStringLiteral("color"), QStringLiteral("000000")}});
        }
        x.writeEndElement();
    }

    void table(const Table& t)
    {
        x.writeStartElement(W, QStringLiteral("tbl"));
        x.writeStartElement(W, QStringLiteral("tblPr"));
        element(QStringLiteral("tblW"), {{QStringLiteral("w"), twips(t.width())},
                                         {QStringLiteral("type"), QStringLiteral("dxa")}});
        element(QStringLiteral("tblInd"), {{QStringLiteral("w"), QStringLiteral("0")},
                                           {QStringLiteral("type"), QStringLiteral("dxa")}});
        if (t.borders) {
            borders();
        }
        element(QStringLiteral("tblLayout"), {{QStringLiteral("type"), QStringLiteral("fixed")}});
        x.writeStartElement(W, QStringLiteral("tblCellMar"));
        element(QStringLiteral("left"), {{QStringLiteral("w"), twips(t.leftPadding)},
                                         {QStringLiteral("type"), QStringLiteral("dxa")}});
        element(QStringLiteral("right"), {{QStringLiteral("w"), twips(t.rightPadding)},
                                          {QStringLiteral("type"), QStringLiteral("dxa")}});
        x.writeEndElement();
        element(QStringLiteral("tblLook"), {{QStringLiteral("val"), QStringLiteral("0000")}});
        x.writeEndElement(); // tblPr

        x.writeStartElement(W, QStringLiteral("tblGrid"));
        for (double w : t.columnWidths) {
            element(QStringLiteral("gridCol"), {{QStringLiteral("w"), twips(w)}});
        }
        x.writeEndElement();

        for (size_t r = 0; r < t.rows.size(); ++r) {
            const TableRow& row = t.rows[r];
            // Word and LibreOffice keep a table together only through its rows: none may
            // split, and the paragraphs of each but the last keep with the next row.
            const bool keepNext = t.keepTogether && r + 1 < t.rows.size();
            x.writeStartElement(W, QStringLiteral("tr"));
            if (row.height > 0 || t.keepTogether) {
                x.writeStartElement(W, QStringLiteral("trPr"));
                if (t.keepTogether) {
                    element(QStringLiteral("cantSplit"), {});
                }
                if (row.height > 0) {
                    element(QStringLiteral("trHeight"),
                            {{QStringLiteral("val"), twips(row.height)},
                             {QStringLiteral("hRule"), QStringLiteral("atLeast")}});
                }
                x.writeEndElement();
            }
            for (size_t c = 0; c < row.cells.size(); ++c) {
                const TableCell& cell = row.cells[c];
                x.writeStartElement(W, QStringLiteral("tc"));
                x.writeStartElement(W, QStringLiteral("tcPr"));
                element(QStringLiteral("tcW"), {{QStringLiteral("w"), twips(t.columnWidths[c])},
                                                {QStringLiteral("type"), QStringLiteral("dxa")}});
                if (row.centred) {
                    element(QStringLiteral("vAlign"),
                            {{QStringLiteral("val"), QStringLiteral("center")}});
                }
                x.writeEndElement();
                // A cell holds at least one paragraph.
                for (const QString& line : cell.text.split(QLatin1Char('\r'))) {
                    paragraphStart(cell.alignment, 0, cell.format, line.isEmpty(), keepNext);
                    if (!line.isEmpty()) {
                        run(line, cell.format);
                    }
                    x.writeEndElement();
                }
                x.writeEndElement(); // tc
            }
            x.writeEndElement(); // tr
        }
        x.writeEndElement(); // tbl
    }

    void sectionProperties(const PageMargins& m)
    {
        x.writeStartElement(W, QStringLiteral("sectPr"));
        element(QStringLiteral("pgSz"), {{QStringLiteral("w"), twips(PageWidth)},
                                         {QStringLiteral("h"), twips(PageHeight)}});
        element(QStringLiteral("pgMar"), {{QStringLiteral("top"), twips(m.top)},
                                          {QStringLiteral("right"), twips(m.right)},
                                          {QStringLiteral("bottom"), twips(m.bottom)},
                                          {QStringLiteral("left"), twips(m.left)},
                                          {QStringLiteral("header"), QStringLiteral("709")},
                                          {QStringLiteral("footer"), QStringLiteral("709")},
                                          {QStringLiteral("gutter"), QStringLiteral("0")}});
        x.writeEndElement();
    }

private:
    QXmlStreamWriter& x;
};

QByteArray stylesXml()
{
    QByteArray out;
    QXmlStreamWriter x(&out);
    x.writeStartDocument(QStringLiteral("1.0"), true);
    x.writeNamespace(W, QStringLiteral("w"));
    x.writeStartElement(W, QStringLiteral("styles"));
    BodyWriter b(x);
    // Single line spacing and no space after paragraphs: the defaults the builders assume.
    x.writeStartElement(W, QStringLiteral("docDefaults"));
    x.writeStartElement(W, QStringLiteral("rPrDefault"));
    x.writeStartElement(W, QStringLiteral("rPr"));
    b.element(QStringLiteral("rFonts"), {{QStringLiteral("ascii"), DefaultFontName},
                                         {QStringLiteral("eastAsia"), DefaultFontName},
                                         {QStringLiteral("hAnsi"), DefaultFontName},
                                         {QStringLiteral("cs"), DefaultFontName}});
    b.element(QStringLiteral("sz"), {{QStringLiteral("val"), halfPoints(DefaultFontSize)}});
    b.element(QStringLiteral("szCs"), {{QStringLiteral("val"), halfPoints(DefaultFontSize)}});
    b.element(QStringLiteral("lang"), {{QStringLiteral("val"), QStringLiteral("ru-RU")},
                                       {QStringLiteral("eastAsia"), QStringLiteral("ru-RU")},
                                       {QStringLiteral("bidi"), QStringLiteral("ar-SA")}});
    x.writeEndElement();
    x.writeEndElement();
    x.writeStartElement(W, QStringLiteral("pPrDefault"));
    x.writeStartElement(W, QStringLiteral("pPr"));
    b.element(QStringLiteral("spacing"), {{QStringLiteral("after"), QStringLiteral("0")},
                                          {QStringLiteral("line"), QStringLiteral("240")},
                                          {QStringLiteral("lineRule"), QStringLiteral("auto")}});
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndElement(); // docDefaults

    x.writeStartElement(W, QStringLiteral("style"));
    x.writeAttribute(W, QStringLiteral("type"), QStringLiteral("paragraph"));
    x.writeAttribute(W, QStringLiteral("default"), QStringLiteral("1"));
    x.writeAttribute(W, QStringLiteral("styleId"), QStringLiteral("Normal"));
    b.element(QStringLiteral("name"), {{QStringLiteral("val"), QStringLiteral("Normal")}});
    b.element(QStringLiteral("qFormat"), {});
    x.writeEndElement();

    x.writeStartElement(W, QStringLiteral("style"));
    x.writeAttribute(W, QStringLiteral("type"), QStringLiteral("table"));
    x.writeAttribute(W, QStringLiteral("default"), QStringLiteral("1"));
    x.writeAttribute(W, QStringLiteral("styleId"), QStringLiteral("TableNormal"));
    b.element(QStringLiteral("name"), {{QStringLiteral("val"), QStringLiteral("Normal Table")}});
    b.element(QStringLiteral("uiPriority"), {{QStringLiteral("val"), QStringLiteral("99")}});
    b.element(QStringLiteral("semiHidden"), {});
    x.writeStartElement(W, QStringLiteral("tblPr"));
    b.element(QStringLiteral("tblInd"), {{QStringLiteral("w"), QStringLiteral("0")},
                                         {QStringLiteral("type"), QStringLiteral("dxa")}});
    x.writeStartElement(W, QStringLiteral("tblCellMar"));
    for (const char* side : {"top", "left", "bottom", "right"}) {
        const bool sideways = side[0] == 'l' || side[0] == 'r';
        b.element(
            QString::fromLatin1(side),
            {{QStringLiteral("w"), sideways ? twips(DefaultCellPadding) : QStringLiteral("0")},
             {QStringLiteral("type"), QStringLiteral("dxa")}});
    }
    x.writeEndElement();
    x.writeEndElement();
    x.writeEndElement(); // style

    x.writeEndElement(); // styles
    x.writeEndDocument();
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
    // Room for the whole part up front: growing it bit by bit costs more than writing it.
    qsizetype cells = 0;
    for (const Block& block : document.blocks) {
        if (const auto* t = std::get_if<Table>(&block)) {
            cells += static_cast<qsizetype>(t->rowCount()) * t->columnCount();
        }
    }
    QByteArray out;
    out.reserve(4096 + static_cast<qsizetype>(document.blocks.size()) * 1024 + cells * 400);
    QXmlStreamWriter x(&out);
    x.writeStartDocument(QStringLiteral("1.0"), true);
    x.writeNamespace(W, QStringLiteral("w"));
    x.writeStartElement(W, QStringLiteral("document"));
    x.writeStartElement(W, QStringLiteral("body"));
    BodyWriter body(x);
    for (const Block& block : document.blocks) {
        if (const auto* p = std::get_if<Paragraph>(&block)) {
            body.paragraph(*p);
        } else {
            body.table(std::get<Table>(block));
        }
    }
    body.sectionProperties(document.margins);
    x.writeEndElement(); // body
    x.writeEndElement(); // document
    x.writeEndDocument();
    return out;
}

bool DocxPackage(const DocumentModel& document, QByteArray& package, QString& error)
{
    // The parts must outlive the archive: libzip reads them when it is closed.
    const std::vector<std::pair<const char*, QByteArray>> parts{
        {"[Content_Types].xml", QByteArray(kContentTypes)},
        {"_rels/.rels", QByteArray(kPackageRels)},
        {"word/document.xml", DocumentXml(document)},
        {"word/_rels/document.xml.rels", QByteArray(kDocumentRels)},
        {"word/styles.xml", stylesXml()},
        {"word/settings.xml", QByteArray(kSettings)},
    };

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
        zip_source_t* src =
            zip_source_buffer(archive, data.constData(), static_cast<zip_uint64_t>(data.size()), 0);
        const zip_int64_t index = src ? zip_file_add(archive, name, src, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0 && src) {
            zip_source_free(src); // still ours: the archive did not take it
        }
        // The fastest level: the XML of a long act is large and repetitive anyway.
        if (index < 0 || zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                                  ZIP_CM_DEFLATE, 1) < 0) {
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
