#include "common/text/Cp1251.h"

#include <gtest/gtest.h>

using namespace dorvant;

TEST(Cp1251, EncodesAndDecodesAtTheEdges)
{
    EXPECT_EQ(toCp1251(QStringLiteral("ПЧ")), QByteArray("\xCF\xD7"));
    EXPECT_EQ(toCp1251(QStringLiteral("ё№")), QByteArray("\xB8\xB9"));
    EXPECT_EQ(toCp1251(QStringLiteral("a✓b")), QByteArray("a?b"));
    EXPECT_EQ(fromCp1251(QByteArray("\xCF\xD7")), QStringLiteral("ПЧ"));
}

// Every letter of the code page has its case partner; nothing else changes.
TEST(Cp1251, UpperAndLowerCaseEveryLetterOfTheCodePage)
{
    const QString lower = QStringLiteral("abcxyzабвгдежзийклмнопрстуфхцчшщъыьэюяёђѓљњќћџўјґєїіѕ");
    const QString upper = QStringLiteral("ABCXYZАБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯЁЂЃЉЊЌЋЏЎЈҐЄЇІЅ");
    EXPECT_EQ(upperCp1251(toCp1251(lower)), toCp1251(upper));
    EXPECT_EQ(lowerCp1251(toCp1251(upper)), toCp1251(lower));
    const QByteArray others = toCp1251(QStringLiteral("0-9 .,№«»—€"));
    EXPECT_EQ(upperCp1251(others), others);
    EXPECT_EQ(lowerCp1251(others), others);
}
