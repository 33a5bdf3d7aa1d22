/*
 * Checks the JsonStream writer by comparing its bytes with QJsonDocument's indented output for the
 * same values. stream() walks a QJsonValue and makes the writer calls, streamed() gathers the
 * resulting bytes and reference() gives the expected ones. Later tests call the writer directly
 * for Windows-1251 texts and Latin-1 keys, or put a device under it and look at flush() and
 * failed(). Comparing bytes makes key order, indentation, escapes and the final newline part of
 * the check.
 */
#include "common/text/JsonStream.h"
#include "common/text/Cp1251.h"
#include "tests/support/LimitedDevice.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QVariant>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace dorvant;

namespace {

// Feeds a document tree to the stream in the order QJsonObject keeps it, so that both
// writers get the same values.
void stream(JsonStream& json, const QJsonValue& value)
{
    switch (value.type()) {
    case QJsonValue::Object: {
        json.beginObject();
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            json.key(it.key());
            stream(json, it.value());
        }
        json.endObject();
        break;
    }
    case QJsonValue::Array:
        json.beginArray();
        for (const QJsonValue& element : value.toArray()) {
            stream(json, element);
        }
        json.endArray();
        break;
    case QJsonValue::String:
        json.string(value.toString());
        break;
    case QJsonValue::Double:
        // A QJsonValue made from an integer keeps it as one.
        if (value.toVariant().userType() == QMetaType::LongLong) {
            // Going through a double would lose digits beyond 2^53: -(2^53) - 1 is
            // -9007199254740993, which a double rounds to -9007199254740992.
            json.integer(value.toInteger());
        } else {
            json.number(value.toDouble());
        }
        break;
    case QJsonValue::Bool:
        json.boolean(value.toBool());
        break;
    default:
        json.null();
        break;
    }
}

QByteArray streamed(const QJsonValue& root)
{
    QByteArray out;
    {
        // The inner block destroys the stream before out is returned. flush() is not called here,
        // so the complete text has to be in out once the stream is gone.
        JsonStream json(out);
        stream(json, root);
    }
    return out;
}

// The root has to be an array or an object. toObject() gives an empty object for anything else, so
// a scalar root would be compared with {} and not with itself.
QByteArray reference(const QJsonValue& root)
{
    const QJsonDocument document =
        root.isArray() ? QJsonDocument(root.toArray()) : QJsonDocument(root.toObject());
    return document.toJson(QJsonDocument::Indented);
}

QString allControlCharacters()
{
    QString text;
    // Starts at U+0000, which stays in the text because a QString keeps its own length: the result
    // has 32 characters.
    for (char16_t u = 0; u < 0x20; ++u) {
        text += QChar(u);
    }
    return text;
}

} // namespace

TEST(JsonStream, WritesWhatQJsonDocumentIndentedWrites)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // The surrogates row has halves without a partner, which have no valid UTF-8 form; the stream
    // must treat them just as QJsonDocument does. The last row is 70000 two-byte letters and 30000
    // line feeds, each escaped as two bytes, so one string takes 200000 bytes between its quotes.
    const struct
    {
        const char* name;
        QJsonValue root;
    } rows[] = {
        {"empty object", QJsonObject{}},
        {"empty array", QJsonArray{}},
        {"nested empties",
         QJsonObject{{QStringLiteral("a"), QJsonObject{}},
                     {QStringLiteral("b"), QJsonArray{}},
                     {QStringLiteral("c"), QJsonArray{QJsonArray{}, QJsonObject{}, QJsonArray{}}}}},
        {"control characters", QJsonArray{allControlCharacters(), QStringLiteral("\x1A")}},
        {"quotes, backslash, slash, DEL",
         QJsonArray{QStringLiteral("\"quoted\" \\ back\\slash / \x7F end\\")}},
        {"Cyrillic and other scripts",
         QJsonArray{QStringLiteral("Луговая – Озёрная № 5 «ПЧ» €"), QStringLiteral("李 ÿ é")}},
        {"surrogates", QJsonArray{QStringLiteral("🚂"), QString(QChar(0xD83D)) + QLatin1Char('x'),
                                  QString(QChar(0xDE82)), QString(QChar(0xFFFF)),
                                  QString(QChar(0x2028)) + QChar(0xFEFF)}},
        {"odd keys", QJsonObject{{QStringLiteral("ключ"), 1},
                                 {QStringLiteral("a\"b\\c\n"), 2},
                                 {QString(), 3},
                                 {QStringLiteral("\x1A"), 4}}},
        {"integers",
         QJsonArray{0, -1, 7, 2147483647, qint64(-2147483648LL), qint64(1) << 53,
                    -(qint64(1) << 53) - 1, qint64(1) << 60, std::numeric_limits<qint64>::min(),
                    std::numeric_limits<qint64>::max()}},
        {"doubles", QJsonArray{0.0, -0.0, 5.0, 0.1, 1.5, -2.25, 1e21, 1e-7, 123456789.123, 1.0 / 3,
                               4503599627370497.0, 1e300, 5e-324, nan, inf, -inf}},
        {"null and booleans", QJsonObject{{QStringLiteral("n"), QJsonValue::Null},
                                          {QStringLiteral("t"), true},
                                          {QStringLiteral("f"), false}}},
        {"deep nesting",
         QJsonObject{
             {QStringLiteral("Acts"), QJsonArray{QStringLiteral("a.cod"), QStringLiteral("b.cod")}},
             {QStringLiteral("Counts"), QJsonObject{{QStringLiteral("Total"), 3}}},
             {QStringLiteral("Levels"),
              QJsonArray{QJsonObject{
                  {QStringLiteral("x"),
                   QJsonArray{QJsonArray{QJsonObject{{QStringLiteral("y"), QJsonArray{1, 2}}},
                                         QJsonObject{}},
                              QJsonValue::Null}}}}}}},
        {"a long text past the stream's buffer",
         QJsonArray{QString(70000, QChar(0x0416)) + QString(30000, QLatin1Char('\n'))}},
    };
    for (const auto& row : rows) {
        EXPECT_EQ(streamed(row.root), reference(row.root)) << row.name;
    }
}

// Windows-1251 texts go straight to the output as the same characters: every byte of the
// code page, one at a time and all together, and texts given in pieces.
TEST(JsonStream, WritesWindows1251TextsAsTheirUnicode)
{
    QByteArray all;
    QJsonArray expected;
    QByteArray out;
    {
        JsonStream json(out);
        json.beginArray();
        for (int b = 0; b < 256; ++b) {
            const QByteArray one(1, static_cast<char>(b));
            all += one;
            json.cp1251(one);
            expected.append(fromCp1251(one));
        }
        json.cp1251(all);
        expected.append(fromCp1251(all));
        // The pieces make one string value with nothing between them, and the empty view adds
        // nothing. The last piece ends in a control character, so escaping has to work here too.
        json.cp1251({cp("Стр.12"), " - ", QByteArrayView(), cp("В крестовине «Ш»\x1A")});
        expected.append(QStringLiteral("Стр.12 - В крестовине «Ш»\x1A"));
        json.endArray();
    }
    EXPECT_EQ(out, reference(expected));
}

// What goes to a device reaches it whole, and a device that refuses bytes is noticed.
TEST(JsonStream, WritesThroughADeviceAndNoticesAFailedWrite)
{
    const QJsonObject root{{QStringLiteral("text"), QString(200000, QLatin1Char('x'))}};
    QBuffer buffer;
    ASSERT_TRUE(buffer.open(QIODevice::WriteOnly));
    {
        JsonStream json(&buffer);
        stream(json, root);
        EXPECT_TRUE(json.flush());
        EXPECT_FALSE(json.failed());
    }
    EXPECT_EQ(buffer.data(), reference(root));

    QBuffer readOnly;
    ASSERT_TRUE(readOnly.open(QIODevice::ReadOnly));
    // A QBuffer opened for reading refuses write() with -1. stream() returns nothing, and the
    // writer may still hold bytes when it ends, so the refusal is looked for after flush().
    JsonStream json(&readOnly);
    stream(json, root);
    EXPECT_FALSE(json.flush());
    EXPECT_TRUE(json.failed());
}

// A device that takes some bytes and then fails, wherever that happens in the document: a
// short write is a failure too.
TEST(JsonStream, ADeviceThatFillsUpIsAFailure)
{
    const QJsonObject root{{QStringLiteral("text"), QString(200000, QLatin1Char('x'))}};
    const qsizetype size = reference(root).size();
    // size is 200019: 15 bytes before the run of x, 200000 in it and 4 after. Room for size - 1
    // therefore lacks just the final newline, while room for 0 refuses the very first byte.
    for (const qint64 room : {qint64(0), qint64(5), qint64(16384), qint64(65535), qint64(65536),
                              qint64(size / 2), qint64(size - 1)}) {
        LimitedDevice device(room);
        JsonStream json(&device);
        stream(json, root);
        EXPECT_FALSE(json.flush()) << room;
        EXPECT_TRUE(json.failed()) << room;
    }
    // The other side of the limit: a device filled to its last byte without a refusal is a
    // success.
    LimitedDevice device(size);
    JsonStream json(&device);
    stream(json, root);
    EXPECT_TRUE(json.flush());
    EXPECT_EQ(device.taken(), reference(root));
}

// Keys given as Latin-1 literals, escapes and one longer than the stream's buffer included.
TEST(JsonStream, WritesLatin1KeysAsQJsonDocumentDoes)
{
    const QByteArray longKey(70000, 'k');
    // Keep this list sorted and free of duplicates. QJsonObject sorts its keys, while the stream
    // gets them in the order of this array, so "Plain" stands before the lower-case ones. The last
    // pointer is into longKey, which has to outlive the loop below.
    const char* const keys[] = {"\x01", "Plain", "a\"b\\c\td", "caf\xE9", longKey.constData()};
    QJsonObject expected;
    QByteArray out;
    {
        JsonStream json(out);
        json.beginObject();
        for (const char* key : keys) {
            json.key(key).integer(1);
            expected.insert(QString::fromLatin1(key), 1);
        }
        json.endObject();
    }
    EXPECT_EQ(out, reference(expected));
}
