// The analysis report as the word processor reads it: the .docx written for showing.
#include "common/text/Cp1251.h"
#include "editor/word/AnalysisReportBuilder.h"
#include "tests/support/DocxText.h"
#include "tests/support/RecordedOutput.h"

#include <gtest/gtest.h>

using namespace dorvant;
using namespace docx_text;

// Reads the written file back from disk instead of the model in app, so it checks the XML that the
// word processor gets.
TEST(AnalysisReportDocx, TitleWidthsHeaderAndARowPerPerson)
{
    const std::vector<SummaryRow> rows{{cp("ПД-5"), 2, 1, 1}, {cp("Сидоров"), 0, 4, 2}};
    WordApp app;
    RecordedOutput output;
    app.output = &output;
    NoProgress progress;
    ASSERT_TRUE(WriteAnalysisReport(app, rows, QDate(2026, 12, 15), progress));
    // An empty path would leave nothing to unpack, so the test stops here.
    ASSERT_FALSE(output.opened.isEmpty());
    const Parsed doc = parse(documentXml(output.opened));
    ASSERT_FALSE(doc.paragraphs.isEmpty());
    EXPECT_EQ(doc.paragraphs.front(), QString::fromUtf8("Анализ актов на 15 декабря 2026 года."));
    // Twentieths of a point: columns of 28, 120 and 80 points come out as 560, 2400 and 1600.
    EXPECT_EQ(doc.gridWidths, (QStringList{"560", "2400", "1600", "1600", "1600", "1600"}));
    ASSERT_EQ(doc.rows.size(), 3u);
    EXPECT_EQ(doc.rows[0], (QStringList{QString::fromUtf8("№ п/п"),
                                        QString::fromUtf8("Ответственный за устранение"),
                                        QString::fromUtf8("Общее число недостатков"),
                                        QString::fromUtf8("Устранено недостатков"),
                                        QString::fromUtf8("Не устранено недостатков"),
                                        QString::fromUtf8("C истёкшими сроками")}));
    EXPECT_EQ(doc.rows[0][5].at(0).unicode(), u'C'); // Latin
    // The third cell is the sum of the next two, 2 + 1 = 3; the overdue one in the last cell is
    // already among the not eliminated and is not added again.
    EXPECT_EQ(doc.rows[1], (QStringList{"1", QString::fromUtf8("ПД-5"), "3", "2", "1", "1"}));
    EXPECT_EQ(doc.rows[2], (QStringList{"2", QString::fromUtf8("Сидоров"), "4", "0", "4", "2"}));
}
