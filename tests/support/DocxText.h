#pragma once

// A written .docx read back as the word processor sees it: paragraphs, grid widths and
// table rows as texts.
#include <QByteArray>
#include <QFile>
#include <QStringList>
#include <QXmlStreamReader>

#include <vector>

#include <zip.h>

namespace docx_text {

// One part of a zip package, or nothing when it cannot be read.
inline QByteArray zipEntry(const QString& path, const char* name)
{
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z) {
        return {};
    }
    QByteArray out;
    zip_stat_t st;
    if (zip_stat(z, name, 0, &st) == 0) {
        if (zip_file_t* f = zip_fopen(z, name, 0)) {
            out.resize(static_cast<qsizetype>(st.size));
            if (zip_fread(f, out.data(), st.size) != static_cast<zip_int64_t>(st.size)) {
                out.clear();
            }
            zip_fclose(f);
        }
    }
    zip_close(z);
    return out;
}

inline QByteArray documentXml(const QString& path)
{
    return zipEntry(path, "word/document.xml");
}

struct Parsed
{
    QStringList paragraphs;                       // top-level paragraph texts
    QStringList gridWidths;                       // w:gridCol w:w, in twentieths of a point
    std::vector<QStringList> rows;                // every table's rows in order
    std::vector<std::vector<QStringList>> tables; // the same, table by table
};

inline Parsed parse(const QByteArray& xml)
{
    Parsed p;
    QXmlStreamReader x(xml);
    int tableDepth = 0;
    QString text;
    QStringList cells;
    while (!x.atEnd()) {
        x.readNext();
        const auto name = x.name();
        if (x.isStartElement()) {
            if (name == u"tbl") {
                ++tableDepth;
                p.tables.emplace_back();
            } else if (name == u"gridCol") {
                p.gridWidths << x.attributes().value(QStringLiteral("w:w")).toString();
            } else if (name == u"tr") {
                cells.clear();
            } else if (name == u"tc" || (name == u"p" && tableDepth == 0)) {
                text.clear();
            } else if (name == u"t") {
                text += x.readElementText();
            }
        } else if (x.isEndElement()) {
            if (name == u"tbl") {
                --tableDepth;
            } else if (name == u"tc") {
                cells << text;
            } else if (name == u"tr") {
                p.rows.push_back(cells);
                p.tables.back().push_back(cells);
            } else if (name == u"p" && tableDepth == 0) {
                p.paragraphs << text;
            }
        }
    }
    return p;
}

} // namespace docx_text
