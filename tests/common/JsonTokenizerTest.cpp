/*
 * Holds JsonTokenizer to QJsonDocument's behaviour by running both on the same bytes and comparing
 * error, offset and tree. tokenized() pulls tokens and has build() assemble them into a
 * QJsonValue, qtVerdict() parses with Qt and passes the texts through Windows-1251, and
 * expectAsQt() compares the two verdicts. TrickleDevice cuts the input into small reads, so a
 * token or a UTF-8 sequence may be split anywhere. One test goes through a table of mistakes and
 * oddities, the other through random damage to a valid document.
 */
#include "common/text/JsonTokenizer.h"

#include "common/text/Cp1251.h"

#include <QBuffer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <random>

using namespace dorvant;

namespace {

// Hands out at most `step` bytes a read, as a pipe or a slow share may.
class TrickleDevice : public QIODevice
{
public:
    TrickleDevice(const QByteArray& bytes, qint64 step) : m_bytes(bytes), m_step(step)
    {
        open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        // With 7 bytes and a step of 3 the calls give 3, 3 and 1 bytes, then 0 from there on. The
        // cast is there because std::min needs one type for its list.
        const qint64 n = std::min({max, m_step, qint64(m_bytes.size()) - m_at});
        if (n <= 0) {
            return 0;
        }
        std::memcpy(data, m_bytes.constData() + m_at, size_t(n));
        m_at += n;
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_bytes;
    qint64 m_step;
    qint64 m_at = 0;
};

// A text as the tokenizer gives it, back in Unicode, so that two trees compare.
QString shown(const QString& text)
{
    return fromCp1251(toCp1251(text));
}

// Tokenizer texts arrive as Windows-1251, while QJsonDocument keeps any Unicode, so strings and
// keys at every depth take the same round trip before the comparison. Numbers, booleans and null
// pass unchanged.
QJsonValue canonical(const QJsonValue& value)
{
    if (value.isString()) {
        return shown(value.toString());
    }
    if (value.isArray()) {
        QJsonArray out;
        for (const QJsonValue& v : value.toArray()) {
            out.append(canonical(v));
        }
        return out;
    }
    if (value.isObject()) {
        QJsonObject out;
        const QJsonObject object = value.toObject();
        for (auto it = object.begin(); it != object.end(); ++it) {
            out.insert(shown(it.key()), canonical(it.value()));
        }
        return out;
    }
    return value;
}

// The tree the tokens describe (a repeated key keeps its last value, as in QJsonObject).
QJsonValue build(JsonTokenizer& json, JsonTokenizer::Token token, bool& ok)
{
    // The caller has already read token. A container reads on through its own closing token, so on
    // success the tokenizer stands just after the value. A failure clears ok, which ends the loops
    // of the enclosing containers too; the tree returned then is partial and is not used.
    switch (token) {
    case JsonTokenizer::BeginArray: {
        QJsonArray array;
        while (ok) {
            const JsonTokenizer::Token next = json.next();
            if (next == JsonTokenizer::EndArray) {
                break;
            }
            array.append(build(json, next, ok));
        }
        return array;
    }
    case JsonTokenizer::BeginObject: {
        QJsonObject object;
        while (ok) {
            const JsonTokenizer::Token next = json.next();
            if (next == JsonTokenizer::EndObject) {
                break;
            }
            if (next != JsonTokenizer::Key) {
                ok = false;
                break;
            }
            // The key's text is copied before json.next() moves on to the value.
            const QString key = fromCp1251(json.text().toByteArray());
            object.insert(key, build(json, json.next(), ok));
        }
        return object;
    }
    case JsonTokenizer::String:
        return fromCp1251(json.text().toByteArray());
    case JsonTokenizer::Number:
        return json.number();
    case JsonTokenizer::True:
        return true;
    case JsonTokenizer::False:
        return false;
    case JsonTokenizer::Null:
        return QJsonValue();
    default:
        ok = false;
        return QJsonValue();
    }
}

// The defaults matter: tokenized() leaves error and offset alone on success, and neither side
// fills in tree on failure, so two failures have equal trees.
struct Verdict
{
    QJsonParseError::ParseError error = QJsonParseError::NoError;
    int offset = 0;
    QJsonValue tree;
};

Verdict tokenized(QIODevice& device)
{
    JsonTokenizer json(device);
    Verdict verdict;
    bool ok = true;
    const QJsonValue tree = build(json, json.next(), ok);
    // After the root value the text has to end: in {}{} the second opening brace must make this
    // next() give something other than End. When ok is already false, the && skips the call.
    if (ok && json.next() == JsonTokenizer::End) {
        verdict.tree = tree;
        return verdict;
    }
    // An earlier call has normally given Failed already, so this checks that the state lasts. It
    // is EXPECT and not ASSERT because a fatal assertion needs a function returning void.
    EXPECT_EQ(json.next(), JsonTokenizer::Failed);
    verdict.error = json.error().error;
    verdict.offset = json.error().offset;
    return verdict;
}

Verdict qtVerdict(const QByteArray& text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    Verdict verdict;
    verdict.error = error.error;
    verdict.offset = error.error == QJsonParseError::NoError ? 0 : error.offset;
    if (error.error == QJsonParseError::NoError) {
        verdict.tree = canonical(document.isArray() ? QJsonValue(document.array())
                                                    : QJsonValue(document.object()));
    }
    return verdict;
}

void expectAsQt(const QByteArray& text, const std::string& name)
{
    const Verdict expected = qtVerdict(text);
    // The text comes in one go, in threes and byte by byte. At step 1 even the two bytes of a
    // Cyrillic letter arrive separately. The device can be read only once, hence a new one for
    // each step.
    for (const qint64 step : {qint64(1) << 30, qint64(3), qint64(1)}) {
        TrickleDevice device(text, step);
        const Verdict got = tokenized(device);
        ASSERT_EQ(got.error, expected.error) << name << " / step " << step;
        ASSERT_EQ(got.offset, expected.offset) << name << " / step " << step;
        ASSERT_EQ(got.tree, expected.tree) << name << " / step " << step;
    }
}

} // namespace

// Every kind of mistake and every leniency of QJsonDocument, each taken or refused as it
// does, at the same offset, with the same texts, whatever pieces the device hands out.
TEST(JsonTokenizer, TakesAndRefusesAsQJsonDocument)
{
    const struct
    {
        const char* name;
        // A plain literal converts only up to its first zero byte, so the row with a nul inside
        // gives its length: three bytes before b, the zero byte among the seven in total. 1024
        // brackets are the deepest nesting QJsonDocument takes, and 1025 are refused.
        QByteArray text;
    } rows[] = {
        {"empty", ""},
        {"blanks", " \r\n\t"},
        {"a scalar", "3 "},
        {"empty object", "{}"},
        {"empty array", "[ ]"},
        {"byte order mark", "\xEF\xBB\xBF{}"},
        {"only a byte order mark and a brace", "\xEF\xBB\xBF{"},
        {"nested", R"({"a": [1, {"b": null}, [], {}], "c": true, "d": false})"},
        {"repeated keys", R"({"a": 1, "b": 2, "a": "last"})"},
        {"escaped key", R"({"\u0041": 1, "A": 2})"},
        {"escapes", R"(["\"\\\/\b\f\n\r\t\u0416\u00e9\ud83d\ude82\q"])"},
        {"lone surrogates", R"(["\ud800x", "\udc00", "\ud800\ud800\udc00"])"},
        {"raw control characters", "[\"a\x01\tb\"]"},
        {"UTF-8", "[\"Жук 李 🚂 \xEF\xBF\xBF \xEF\xB7\x90\"]"},
        {"overlong", "[\"\xC0\xAF\"]"},
        {"continuation byte first", "[\"\x80\x80\"]"},
        {"encoded surrogate", "[\"\xED\xA0\x80\"]"},
        {"beyond U+10FFFF", "[\"\xF4\x90\x80\x80\"]"},
        {"cut sequence at the end", "[\"\xD0"},
        {"cut sequence", "[\"\xE2\x82\"]"},
        {"bad escape digit", R"(["\u12G4"])"},
        {"escape at the end", "[\"ab\\"},
        {"second escape at the end", "[\"a\\n\\"},
        {"short unicode escape at the end", "[\"\\u12"},
        {"string at the very end", "[\"abc\""},
        {"unterminated string", "[\"abc"},
        {"numbers", "[0, -0, 12, -7, 1.5, 1.0, 1.50, 1e3, 2E-2, 1e+2, 123456789012345678901234]"},
        {"loose numbers", "[.5, -.5, 1., -]"},
        {"leading zero", "[01]"},
        {"bad exponent", "[1e]"},
        {"huge number", "[1e400]"},
        {"tiny number", "[1e-400]"},
        {"number at the end", "[12"},
        {"word", "[nul]"},
        {"word at the end", "[null"},
        {"word cut", "[tru"},
        {"bad word", "[fals3]"},
        {"missing value after colon", R"({"a": })"},
        {"comma as value", R"({"a": ,1})"},
        {"trailing comma in object", R"({"a": 1,})"},
        {"trailing comma in array", "[1,]"},
        {"missing comma in array", "[1 2]"},
        {"missing comma at the end", "[1 "},
        {"missing colon", R"({"a" 1})"},
        {"key not a string", "{a: 1}"},
        {"unterminated object", R"({"a": 1)"},
        {"unterminated array", "[1, 2"},
        {"open array", "["},
        {"after comma", "[1,"},
        {"garbage", "{} x"},
        {"blanks after", "{}\n\n"},
        {"two documents", "{}{}"},
        {"wrong bracket", "[1}"},
        {"nul byte", QByteArray("[\"a\0b\"]", 7)},
        {"deep", QByteArray(1024, '[') + QByteArray(1024, ']')},
        {"too deep", QByteArray(1025, '[') + QByteArray(1025, ']')},
    };
    for (const auto& row : rows) {
        expectAsQt(row.text, row.name);
    }
}

// Random damage to a document that uses every construct, each result compared with
// QJsonDocument's.
TEST(JsonTokenizer, AgreesWithQJsonDocumentOnDamagedTexts)
{
    const QByteArray base = QByteArray(R"({"entries": [{"Place": "Стр.12", "Code": 82, "X": 1.5e2,
        "T": "a\"b\\c\u0416\ud83d\ude82", "L": [true, false, null, -0, []], "E": {}}],
        "header": {"Station": "Луговая 李 🚂", "N": -12}})");
    // Besides punctuation that breaks the structure there are UTF-8 pieces: a lone lead byte D0,
    // the first two bytes of a three-byte character, and the bytes C0 and FF, which valid UTF-8
    // does not contain.
    const char* pieces[] = {"{",
                            "}",
                            "[",
                            "]",
                            ":",
                            ",",
                            "\"",
                            "\\",
                            "\\u",
                            "0",
                            "1",
                            "-",
                            ".",
                            "e",
                            "n",
                            "t",
                            "f",
                            " ",
                            "\n",
                            "\xD0",
                            "\xD0\x96",
                            "\xE6\x9D",
                            "\xF0\x9F\x9A\x82",
                            "\xC0",
                            "\xFF",
                            "\xED\xA0\x80",
                            "a"};
    // A fixed seed and plain remainders give the same texts with every standard library, so a
    // failing round can be replayed. The results of the standard distributions are left to the
    // library.
    std::mt19937 random(20241218);
    for (int round = 0; round < 3000; ++round) {
        QByteArray text = base;
        const int changes = 1 + int(random() % 3);
        for (int c = 0; c < changes; ++c) {
            // The + 1 lets a change fall just past the last byte, and keeps the divisor above
            // zero.
            const auto at = qsizetype(random() % quint32(text.size() + 1));
            const char* piece = pieces[random() % std::size(pieces)];
            switch (random() % 3) {
            case 0:
                text.insert(at, piece);
                break;
            case 1:
                text.remove(at, 1 + qsizetype(random() % 3));
                break;
            default:
                text.replace(at, 1, piece);
                break;
            }
        }
        expectAsQt(text, "round " + std::to_string(round) + ": " + text.toStdString());
        // A fatal assertion leaves only expectAsQt(), not the test. Without this check the
        // remaining rounds would run on and bury the first disagreement.
        if (HasFatalFailure()) {
            return;
        }
    }
}
