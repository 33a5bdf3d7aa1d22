/*
 * Checks the byte layout that ByteWriter produces and ByteReader takes apart, and the
 * fixed-capacity text of CountedString. A stored string is a two-byte size, a length byte and the
 * text, where the size counts the length byte too. Damaged input must give false and an error that
 * tells the kind of damage, whether the text is read as a copy or as a view. Numbers are written
 * and read back in order through one buffer.
 */
#include "common/text/BinaryIO.h"
#include "common/text/CountedString.h"
#include "common/text/Cp1251.h"

#include <gtest/gtest.h>

using namespace dorvant;

TEST(StoredString, WritesSizeLengthAndBytes)
{
    ByteWriter w;
    w.writeStoredString(cp("ПЧ"));
    w.writeStoredString(QByteArray());
    // Two text bytes and their length byte make the size 3; an empty text still has its length
    // byte, so its size is 1. The explicit 8 is needed because the literal holds zero bytes.
    EXPECT_EQ(w.bytes(), QByteArray("\x03\x00\x02\xCF\xD7\x01\x00\x00", 8));
}

TEST(StoredString, ReadsAndRejectsDamage)
{
    const struct
    {
        QByteArray bytes;
        bool ok;
        QByteArray text;
        // Looked at only when ok is false. For the row of size 252 it must name the size, although
        // the bytes also end too early.
        const char* errorPart;
    } cases[] = {
        {QByteArray("\x03\x00\x02\xCF\xD7", 5), true, QByteArray("\xCF\xD7"), ""},
        // A size larger than the length keeps only the counted bytes.
        {QByteArray("\x04\x00\x02\xCF\xD7\x00", 6), true, QByteArray("\xCF\xD7"), ""},
        {QByteArray("\x00\x00", 2), true, QByteArray(), ""},
        {QByteArray("\xFC\x00", 2), false, {}, "252"},
        {QByteArray("\x03\x00\x02\xCF", 4), false, {}, "обрывается"},
        {QByteArray("\x03", 1), false, {}, "обрывается"},
        {QByteArray("\x02\x00\x05\x41", 4), false, {}, "длина"},
    };
    for (const auto& c : cases) {
        ByteReader r(c.bytes);
        QByteArray text;
        EXPECT_EQ(r.readStoredString(text, QStringLiteral("поле")), c.ok)
            << c.bytes.toHex().constData();
        // As a view: the same verdict, bytes, end and error.
        ByteReader v(c.bytes);
        QByteArrayView view;
        EXPECT_EQ(v.readStoredString(view, QStringLiteral("поле")), c.ok);
        EXPECT_EQ(v.offset(), r.offset());
        EXPECT_EQ(v.error(), r.error());
        if (c.ok) {
            EXPECT_EQ(text, c.text);
            EXPECT_EQ(view, c.text);
            // Bytes beyond the counted length must be skipped too, or the next field would be read
            // from the wrong place.
            EXPECT_TRUE(r.atEnd());
        } else {
            EXPECT_TRUE(r.error().contains(QString::fromUtf8(c.errorPart)))
                << r.error().toStdString();
        }
    }
}

TEST(ByteIO, NumbersAreLittleEndian)
{
    ByteWriter w;
    w.writeI32(-1);
    w.writeDouble(39539.0);
    // Four bytes of -1, then 39539.0, which is 0x40E34E6000000000, lowest byte first.
    EXPECT_EQ(w.bytes(), QByteArray("\xFF\xFF\xFF\xFF\x00\x00\x00\x00\x60\x4E\xE3\x40", 12));
    ByteReader r(w.bytes());
    qint32 count = 0;
    double day = 0;
    EXPECT_TRUE(r.readI32(count, QStringLiteral("n")));
    EXPECT_TRUE(r.readDouble(day, QStringLiteral("d")));
    EXPECT_EQ(count, -1);
    EXPECT_EQ(day, 39539.0);
    quint8 more = 0;
    // All 12 bytes are used up, so one more read has to fail.
    EXPECT_FALSE(r.readU8(more, QStringLiteral("x")));
}

// Refilled in place, a text is cut to its capacity and a copy taken before keeps its bytes.
TEST(CountedString, AssignCutsAndLeavesCopiesAlone)
{
    const struct
    {
        QByteArray text;
        QByteArray stored;
    } rows[] = {
        {QByteArray("abcdef"), QByteArray("abcd")},
        {QByteArray("ab"), QByteArray("ab")},
        {QByteArray(), QByteArray()},
        {QByteArray("abcd"), QByteArray("abcd")},
    };
    // One object goes through all rows, so a shorter text follows a longer one: "ab" after "abcd".
    CountedString<4> s;
    QByteArray before;
    for (const auto& row : rows) {
        const QByteArray kept = s.text();
        s.assign(row.text);
        EXPECT_EQ(s.text(), row.stored) << row.text.constData();
        // Equality with a fresh object shows that the "cd" left from the row before plays no part.
        EXPECT_EQ(s, CountedString<4>(row.text));
        EXPECT_EQ(kept, before);
        before = row.stored;
    }
}
