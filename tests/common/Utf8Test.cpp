#include "common/text/Utf8.h"

#include <QString>

#include <gtest/gtest.h>

using namespace dorvant;

// Each length's first and last code point, against Qt's own encoder.
TEST(Utf8, EncodesEveryLengthAtItsBounds)
{
    for (const char32_t c : {0x0U, 0x41U, 0x7FU, 0x80U, 0x416U, 0x7FFU, 0x800U, 0x2116U, 0xD7FFU,
                             0xE000U, 0xFFFDU, 0xFFFFU, 0x10000U, 0x1F682U, 0x10FFFFU}) {
        char out[4] = {};
        const int size = EncodeUtf8(c, out);
        EXPECT_EQ(QByteArray(out, size), QString::fromUcs4(&c, 1).toUtf8()) << std::hex << quint32(c);
    }
}
