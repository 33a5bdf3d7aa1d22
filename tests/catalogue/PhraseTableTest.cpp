/*
 * Checks the phrase catalogue against a fixture of codes and texts, its placeholder for codes it
 * does not know, and the function that capitalises the start of a text.
 */
#include "editor/catalogue/PhraseTable.h"
#include "common/text/Cp1251.h"
#include "editor/catalogue/CapitaliseFirst.h"

#include <QFile>
#include <QStringList>

#include <gtest/gtest.h>

using namespace dorvant;

// The whole Phrase column, written out in a fixture, is what the catalogue must give.
TEST(PhraseTable, GivesTheWholePhraseColumn)
{
    QFile fixture(QStringLiteral(DORVANT_FIXTURES "/phrase_column.txt"));
    ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
    const QStringList lines =
        QString::fromUtf8(fixture.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Without this, phrases absent from the fixture would go unnoticed, as the loop walks the
    // fixture's lines.
    ASSERT_EQ(lines.size(), PhraseTable::Size);
    const PhraseTable table = PhraseTable::fromCaptionData();
    for (const QString& line : lines) {
        // A line is the code, a tab and the phrase; nothing is trimmed, so a phrase that ends in a
        // space must match with it.
        const int tab = line.indexOf(QLatin1Char('\t'));
        const int code = line.left(tab).toInt();
        EXPECT_EQ(fromCp1251(table.phrase(code)), line.mid(tab + 1)) << "code " << code;
    }
}

TEST(PhraseTable, UnknownCodesShowAPlaceholder)
{
    const PhraseTable table = PhraseTable::fromCaptionData();
    EXPECT_EQ(fromCp1251(table.phrase(130)), QStringLiteral("(неизвестный код 130)"));
    EXPECT_EQ(fromCp1251(table.phrase(0)), QStringLiteral("(неизвестный код 0)"));
}

TEST(CapitaliseFirst, Examples)
{
    // Leading spaces, dots, commas and dashes are dropped before the first letter is raised, but a
    // text of nothing else keeps one character. The two-letter "ая" stays as it is, while a lone
    // "ъ" is raised.
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"луговая", "Луговая"},
        {" - озёрная", "Озёрная"},
        {"ёлка", "Ёлка"},
        {"ая", "ая"},
        {"", ""},
        {" .,-", " "},
        {"...", "."},
        {"Готово", "Готово"},
        {"1-й путь", "1-й путь"},
        {"-, ъ", "Ъ"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(fromCp1251(CapitaliseFirst(cp(c.in))), QString::fromUtf8(c.out)) << c.in;
    }
}
