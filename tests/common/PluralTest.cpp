/*
 * Checks that counts of defects and bytes carry the Russian noun form their number demands. The
 * last digit decides, except when the last two digits are 11 to 14: 21 and 101 take the singular
 * form, while 11 and 111 take the same form as 5.
 */
#include "common/text/Plural.h"

#include <gtest/gtest.h>

using namespace dorvant;

TEST(Plural, TheNounAgreesWithTheNumberBeforeIt)
{
    const struct
    {
        qint64 count;
        const char* text;
    } cases[] = {
        {0, "0 неисправностей"},     {1, "1 неисправность"},      {2, "2 неисправности"},
        {4, "4 неисправности"},      {5, "5 неисправностей"},     {11, "11 неисправностей"},
        {12, "12 неисправностей"},   {14, "14 неисправностей"},   {21, "21 неисправность"},
        {22, "22 неисправности"},    {25, "25 неисправностей"},   {101, "101 неисправность"},
        {111, "111 неисправностей"}, {112, "112 неисправностей"}, {1002, "1002 неисправности"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DefectCount(c.count), QString::fromUtf8(c.text)) << c.count;
    }
    EXPECT_EQ(ByteCount(1), QString::fromUtf8("1 байт"));
    EXPECT_EQ(ByteCount(3), QString::fromUtf8("3 байта"));
    EXPECT_EQ(ByteCount(13), QString::fromUtf8("13 байт"));
    EXPECT_EQ(ByteCount(128), QString::fromUtf8("128 байт"));
}
