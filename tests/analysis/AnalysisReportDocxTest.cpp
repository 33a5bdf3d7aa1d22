// The analysis report as the word processor reads it: the .docx written for showing.
#include "common/text/Cp1251.h"
#include "editor/word/AnalysisReportBuilder.h"

#include <QFile>
#include <QXmlStreamReader>

#include <gtest/gtest.h>

#include <zip.h>

using namespace dorvant;

namespace {

QByteArray documentXml(const QString& path)
{
    int err = 0;
    zip_t* z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &err);
    if (!z) {
        return {};
    }
    QByteArray out;
    zip_stat_t st;
    if (zip_stat(z, "word/document.xml", 0, &st) == 0) {
        if (zip_file_t* f = zip_fopen(z, "word/document.xml", 0)) {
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

struct Parsed
{
    QStringList paragraphs; // top-level paragraph texts
    QStringList gridWidths; // w:gridCol w:w, in twentieths of a point
    std::vector<QStringList> rows;
};

Parsed parse(const QByteArray& xml)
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
            } else if (name == u"p" && tableDepth == 0) {
                p.paragraphs << text;
            }
        }
    }
    return p;
}

class Recorded : public DocumentOutput
{
public:
    bool open(const QString& path, QString&) override
    {
        opened = path;
        return true;
    }
    bool print(const DocumentModel&, QString&) override { return false; }
    QString opened;
};

} // namespace

TEST(AnalysisReportDocx, TitleWidthsHeaderAndARowPerPerson)
{
    const std::vector<SummaryRow> rows{{cp("ПД-5"), 2, 1, 1}, {cp("Сидоров"), 0, 4, 2}};
    WordApp app;
    Recorded output;
    app.output = &output;
    NoProgress progress;
    ASSERT_TRUE(WriteAnalysisReport(app, rows, QDate(2026, 12, 15), progress));
    ASSERT_FALSE(output.opened.isEmpty());
    const Parsed doc = parse(documentXml(output.opened));
    ASSERT_FALSE(doc.paragraphs.isEmpty());
    EXPECT_EQ(doc.paragraphs.front(), QString::fromUtf8("Анализ актов на 15 декабря 2026 года."));
    EXPECT_EQ(doc.gridWidths, (QStringList{"560", "2400", "1600", "1600", "1600", "1600"}));
    ASSERT_EQ(doc.rows.size(), 3u);
    EXPECT_EQ(doc.rows[0], (QStringList{QString::fromUtf8("№ п/п"),
                                        QString::fromUtf8("Ответственный за устранение"),
                                        QString::fromUtf8("Общее число недостатков"),
                                        QString::fromUtf8("Устранено недостатков"),
                                        QString::fromUtf8("Не устранено недостатков"),
                                        QString::fromUtf8("C истёкшими сроками")}));
    EXPECT_EQ(doc.rows[0][5].at(0).unicode(), u'C'); // Latin
    EXPECT_EQ(doc.rows[1], (QStringList{"1", QString::fromUtf8("ПД-5"), "3", "2", "1", "1"}));
    EXPECT_EQ(doc.rows[2], (QStringList{"2", QString::fromUtf8("Сидоров"), "4", "0", "4", "2"}));
}
