#include "common/text/Cp1251.h"
#include "editor/word/DesktopDocumentOutput.h"
#include "editor/word/DocumentRenderer.h"
#include "editor/word/ProgressDisplay.h"
#include "editor/word/WordToolkit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace dorvant;

namespace {

// A title and a ruled table of `rows` rows of 20 points.
std::unique_ptr<DocumentModel> ruledDocument(int rows)
{
    WordApp app;
    WordStart(app);
    WordNewDocument(app);
    WordWriteText(app, cp("Заголовок\r"), 14, AlignCentre, true, false, true);
    WordGoToEnd(app);
    int t = 0;
    WordAddTable(app, rows, 2, t);
    WordEnableBorders(app, t);
    WordSetColumnWidth(app, t, 1, 28);
    WordSetColumnWidth(app, t, 2, 400);
    for (int r = 1; r <= rows; ++r) {
        WordSetRowHeight(app, t, r, 20);
        WordCentreRow(app, t, r);
        WordWriteCell(app, t, r, 1, 12, AlignCentre, false, QByteArray::number(r));
        WordWriteCell(app, t, r, 2, 12, AlignLeft, false, cp("Стр.12 - Нет болта"));
    }
    return std::move(app.document);
}

int pdfPages(const QByteArray& pdf)
{
    static const QRegularExpression page(QStringLiteral("/Type\\s*/Page(?!s)"));
    return static_cast<int>(QString::fromLatin1(pdf).count(page));
}

} // namespace

TEST(Renderer, PagesFollowTheContent)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The page holds (841.9 - 72) / 20 = 38 rows of 20 points, less the title.
    const std::vector<std::pair<int, int>> cases{{1, 1}, {30, 1}, {40, 2}, {80, 3}};
    for (const auto& [rows, pages] : cases) {
        const QString path = dir.filePath(QStringLiteral("%1.pdf").arg(rows));
        QString error;
        ASSERT_TRUE(ExportPdf(*ruledDocument(rows), path, error)) << error.toStdString();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QByteArray pdf = file.readAll();
        EXPECT_TRUE(pdf.startsWith("%PDF-"));
        EXPECT_EQ(pdfPages(pdf), pages) << rows << " rows";
    }
}

TEST(Renderer, APdfThatCannotBeWrittenIsReported)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("нет/акт.pdf"));
    QString error;
    EXPECT_FALSE(ExportPdf(*ruledDocument(2), path, error));
    EXPECT_TRUE(error.contains(QDir::toNativeSeparators(path))) << error.toStdString();
    EXPECT_FALSE(QFile::exists(path));
}

TEST(Renderer, WithoutADesktopNothingIsOpened)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QString error;
    const QString path = dir.filePath(QStringLiteral("акт.doc"));
    ASSERT_TRUE(ExportPdf(*ruledDocument(1), path, error));
    EXPECT_FALSE(DesktopDocumentOutput::instance().open(path, error));
    EXPECT_FALSE(error.isEmpty());
}

TEST(Renderer, ProgressDisplayWidthsAndCaption)
{
    QProgressBar gauge;
    QLabel panel;
    gauge.setFixedWidth(0);
    panel.setFixedWidth(353);
    panel.setText(QStringLiteral("Неисправностей: 3"));
    ProgressDisplay display(&gauge, &panel);

    display.open(QStringLiteral("Процесс формирования"));
    EXPECT_EQ(gauge.width(), 216);
    EXPECT_EQ(panel.width(), 140);
    EXPECT_EQ(panel.text(), QStringLiteral("Процесс формирования"));
    EXPECT_EQ(gauge.value(), 0);
    display.set(40);
    EXPECT_EQ(gauge.value(), 40);
    display.set(140); // steps past the end show a full gauge
    EXPECT_EQ(gauge.value(), 100);
    display.close();
    EXPECT_EQ(gauge.width(), 0);
    EXPECT_EQ(panel.width(), 353);
    EXPECT_EQ(panel.text(), QStringLiteral("Процесс формирования"));
}

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
