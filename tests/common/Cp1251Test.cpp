#include "common/text/Cp1251.h"

#include <gtest/gtest.h>

using namespace dorvant;

TEST(Cp1251, EncodesAndDecodesAtTheEdges)
{
    EXPECT_EQ(toCp1251(QStringLiteral("ПЧ")), QByteArray("\xCF\xD7"));
    EXPECT_EQ(toCp1251(QStringLiteral("ё№")), QByteArray("\xB8\xB9"));
    EXPECT_EQ(toCp1251(QStringLiteral("a✓b")), QByteArray("a?b"));
    EXPECT_EQ(fromCp1251(QByteArray("\xCF\xD7")), QStringLiteral("ПЧ"));
    // A character outside the code page, also one beyond the basic plane, is one "?".
    EXPECT_EQ(toCp1251(QString::fromUtf8("a\xF0\x9F\x9A\x82"
                                         "b")),
              QByteArray("a?b"));
}

// Every byte that came from a file goes back to the same byte, the control character SUB
// (0x1A) and the byte the code page leaves undefined (0x98) among them.
TEST(Cp1251, EveryByteSurvivesTheRoundTrip)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b) {
        all.append(static_cast<char>(b));
    }
    EXPECT_EQ(toCp1251(fromCp1251(all)), all);
    QByteArray utf8("x");
    appendCp1251AsUtf8(utf8, all);
    EXPECT_EQ(utf8, "x" + fromCp1251(all).toUtf8());
    EXPECT_EQ(fromCp1251(QByteArray("\x1A")), QString(QChar(0x1A)));
    EXPECT_EQ(toCp1251(QString(QChar(0x1A))), QByteArray("\x1A"));
    EXPECT_EQ(toCp1251(QString(QChar(0x98))), QByteArray("\x98"));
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
