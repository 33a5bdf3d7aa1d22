/*
 * Checks the JSON form of an act in both directions. ActToJson and ActFromJson go through a
 * QJsonObject tree, while WriteActJson, ReadActJson and ActJsonToActBytes work on streamed text.
 * The tree is the reference: streamed output must equal it byte for byte, and streamed input must
 * give the same act or the same refusal. sampleAct supplies the common act, and TrickleDevice
 * feeds text in small pieces. Round trips are compared through WriteActBytes, so that they are
 * judged by what an act file would store.
 */
#include "editor/storage/ActJson.h"
#include "common/text/Cp1251.h"
#include "common/text/JsonStream.h"
#include "editor/catalogue/PhraseTable.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace dorvant;

namespace {

// The first entry is open and due on 15.03.2008. The second is due on the day of the inspection,
// has a typed name because its index is 7, and was eliminated on 14.03.2008, two days after its
// deadline.
ActContent sampleAct()
{
    ActContent act;
    act.header.InspectionDate = QByteArray("12.03.2008");
    act.header.SectionNo = QByteArray("3");
    act.header.Station = cp("Луговая");
    act.header.ChairmanName = cp("Петров П.П.");
    DefectEntry entry;
    entry.Place = cp("Стр.12");
    entry.PhraseCode = 82;
    entry.FreeText = cp("1530.");
    entry.Deadline = dayNumber(QDate(2008, 3, 15));
    entry.ResponsibleIndex = 1;
    entry.Station = cp("Луговая");
    entry.SectionNo = QByteArray("3");
    act.entries.push_back(entry);
    // The same variable is changed and pushed again, so the second entry keeps the Place, Station
    // and SectionNo of the first.
    entry.PhraseCode = 0;
    entry.FreeText = cp("Убрать мусор.");
    entry.Deadline = dayNumber(QDate(2008, 3, 12));
    entry.ResponsibleIndex = 7;
    entry.ResponsibleText = cp("Сидоров");
    entry.EliminationDate = dayNumber(QDate(2008, 3, 14));
    act.entries.push_back(entry);
    return act;
}

// The key set as one sorted line, so that a mismatch prints readably.
std::string keysOf(const QJsonObject& object)
{
    return object.keys().join(QLatin1Char(' ')).toStdString();
}
std::string keysOf(std::initializer_list<const char*> names)
{
    QStringList keys;
    for (const char* name : names) {
        keys << QLatin1String(name);
    }
    // QJsonObject::keys() comes sorted, so the expected names are sorted too and can be listed in
    // any order.
    keys.sort();
    return keys.join(QLatin1Char(' ')).toStdString();
}

// Text that does not parse gives an empty object, which ActFromJson then refuses because it has no
// header.
QJsonObject parse(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

TEST(ActJson, ShowsStoredFieldsDisplayTextsAndStatus)
{
    const PhraseTable phrases = PhraseTable::fromCaptionData();
    // Today is 20.03.2008, day 39527. The first entry was due on day 39522 and is not eliminated,
    // so it is overdue.
    const QJsonObject json = ActToJson(sampleAct(), phrases, dayNumber(QDate(2008, 3, 20)));

    const QJsonObject header = json.value(QStringLiteral("header")).toObject();
    EXPECT_EQ(keysOf(header),
              keysOf({"InspectionDate", "SectionNo", "Station", "ForemanName", "ChairmanName",
                      "ChairmanPost", "Member1Name", "Member1Post", "Member2Name", "Member2Post"}));
    EXPECT_EQ(header.value(QStringLiteral("Station")).toString(), QStringLiteral("Луговая"));

    const QJsonArray entries = json.value(QStringLiteral("entries")).toArray();
    ASSERT_EQ(entries.size(), 2);
    const QJsonObject first = entries[0].toObject();
    // The whole key set is compared, so an added key fails here just as a dropped one does.
    EXPECT_EQ(keysOf(first),
              keysOf({"Number", "Place", "PhraseCode", "FreeText", "Deadline", "ResponsibleIndex",
                      "ResponsibleText", "EliminationDate", "Station", "SectionNo", "DefectText",
                      "DeadlineText", "ResponsibleLabel", "EliminationText", "Status"}));
    // Number counts from 1, whereas the messages of ActFromJson count entries from 0.
    EXPECT_EQ(first.value(QStringLiteral("Number")).toInt(), 1);
    EXPECT_EQ(first.value(QStringLiteral("Deadline")).toInt(), 39522);
    EXPECT_EQ(first.value(QStringLiteral("EliminationDate")).toInt(), 0);
    // The place, a dash, the phrase for code 82 and the free text "1530.", with no space put
    // between the last two.
    EXPECT_EQ(first.value(QStringLiteral("DefectText")).toString(),
              QStringLiteral("Стр.12 - В крестовине по боковому Ш-1530."));
    EXPECT_EQ(first.value(QStringLiteral("DeadlineText")).toString(), QStringLiteral("15.03.2008"));
    // The label for index 1 carries the section number. Index 7, in the second entry, shows the
    // typed name instead.
    EXPECT_EQ(first.value(QStringLiteral("ResponsibleLabel")).toString(), QStringLiteral("ПД-3"));
    EXPECT_EQ(first.value(QStringLiteral("EliminationText")).toString(), QString());
    EXPECT_EQ(first.value(QStringLiteral("Status")).toString(), QStringLiteral("Overdue"));

    const QJsonObject second = entries[1].toObject();
    EXPECT_EQ(second.value(QStringLiteral("Number")).toInt(), 2);
    // The deadline falls on the inspection date, 12.03.2008, and such a deadline is shown as a
    // word and not as a date.
    EXPECT_EQ(second.value(QStringLiteral("DeadlineText")).toString(),
              QStringLiteral("немедленно"));
    EXPECT_EQ(second.value(QStringLiteral("ResponsibleLabel")).toString(),
              QStringLiteral("Сидоров"));
    EXPECT_EQ(second.value(QStringLiteral("EliminationText")).toString(),
              QStringLiteral("14.03.2008"));
    // Eliminated on day 39521 against a deadline of 39519, so it is late but no longer overdue.
    EXPECT_EQ(second.value(QStringLiteral("Status")).toString(), QStringLiteral("DoneLate"));

    // Without a valid inspection date there is no deadline text and no status.
    ActContent undated = sampleAct();
    // The dots are there but the digits are not, so this text gives no date.
    undated.header.InspectionDate = QByteArray("  .  .    ");
    const QJsonObject e =
        ActToJson(undated, phrases, 39600).value(QStringLiteral("entries")).toArray()[0].toObject();
    // isNull is true for a JSON null but not for an absent key, so both keys must still be
    // written.
    EXPECT_TRUE(e.value(QStringLiteral("DeadlineText")).isNull());
    EXPECT_TRUE(e.value(QStringLiteral("Status")).isNull());
    EXPECT_EQ(e.value(QStringLiteral("ResponsibleLabel")).toString(), QStringLiteral("ПД-3"));
}

TEST(ActJson, ReadsBackWhatItWroteAndCutsLongTexts)
{
    const ActContent act = sampleAct();
    ActContent back;
    QString error;
    // The tree also holds display keys such as DefectText and Status, so this shows that
    // ActFromJson accepts them and goes by the stored fields.
    ASSERT_TRUE(ActFromJson(ActToJson(act, PhraseTable::fromCaptionData(), 39600), back, error))
        << error.toStdString();
    EXPECT_EQ(WriteActBytes(back.header, back.entries), WriteActBytes(act.header, act.entries));

    // toObject and toArray give copies. Each changed object or array has to be put back into its
    // parent, or the edit would be lost.
    QJsonObject json = ActToJson(act, PhraseTable::fromCaptionData(), 39600);
    QJsonObject header = json.value(QStringLiteral("header")).toObject();
    header.insert(QStringLiteral("Station"), QString(300, QChar(0x0416))); // Ж
    // Code page 1251 has no such character as the last one, so it turns into a question mark.
    header.insert(QStringLiteral("ForemanName"), QStringLiteral("Ли 李"));
    json.insert(QStringLiteral("header"), header);
    QJsonArray entries = json.value(QStringLiteral("entries")).toArray();
    QJsonObject e = entries[0].toObject();
    e.insert(QStringLiteral("Place"), QString(200, QLatin1Char('x')));
    e.insert(QStringLiteral("SectionNo"), QStringLiteral("123"));
    entries[0] = e;
    json.insert(QStringLiteral("entries"), entries);
    ASSERT_TRUE(ActFromJson(json, back, error)) << error.toStdString();
    // Entry texts are cut as they are read in: Place from 200 to 150 bytes, SectionNo from three
    // to two.
    EXPECT_EQ(back.entries[0].Place.text(), QByteArray(150, 'x'));
    EXPECT_EQ(back.entries[0].SectionNo.text(), QByteArray("12"));
    EXPECT_EQ(back.header.ForemanName, cp("Ли ?"));
    // The header keeps the text; the file gets 250 bytes of it.
    ActContent reread;
    ASSERT_TRUE(ReadActBytes(WriteActBytes(back.header, back.entries), QStringLiteral("a.cod"),
                             reread, error));
    EXPECT_EQ(reread.header.Station, cp("Ж").repeated(250));
}

TEST(ActJson, NamesTheFieldThatIsWrong)
{
    // A complete header, so that the rows which pair it with an entry can fail only because of
    // that entry.
    const char* const header =
        R"("header": {"InspectionDate": "12.03.2008", "SectionNo": "3", "Station": "", "ForemanName": "",
           "ChairmanName": "", "ChairmanPost": "", "Member1Name": "", "Member1Post": "",
           "Member2Name": "", "Member2Post": ""})";
    auto withEntry = [&](const char* entry) {
        return QByteArray("{") + header + R"(, "entries": [)" + entry + "]}";
    };
    // 256 is one more than a byte holds. 1.5 has a fraction, while 1e300 is a whole number as a
    // double but far too large for a day, so the range matters before any conversion to an
    // integer. The rows about the two dates use code 1 and index 0, which need no text, so nothing
    // else is missing there. In the row with the number 5 for InspectionDate the other header
    // fields are absent as well, so the first field has to be the one reported.
    const struct
    {
        QByteArray json;
        const char* errorPart;
    } rows[] = {
        {R"({"entries": []})", "header: ожидается объект"},
        {R"({"header": {"InspectionDate": 5}, "entries": []})",
         "header.InspectionDate: ожидается строка"},
        {QByteArray("{") + header + "}", "entries: ожидается массив"},
        {withEntry(R"({"Place": "", "PhraseCode": 256, "Deadline": 0, "ResponsibleIndex": 0,
                      "EliminationDate": 0, "Station": "", "SectionNo": ""})"),
         "entries[0].PhraseCode: ожидается целое число от 0 до 255"},
        {withEntry(R"({"Place": "", "PhraseCode": 0, "Deadline": 0, "ResponsibleIndex": 0,
                      "EliminationDate": 0, "Station": "", "SectionNo": ""})"),
         "entries[0].FreeText: поле отсутствует"},
        {withEntry(R"({"Place": "", "PhraseCode": 1, "Deadline": 1.5, "ResponsibleIndex": 0,
                      "EliminationDate": 0, "Station": "", "SectionNo": ""})"),
         "entries[0].Deadline: ожидается целое число"},
        {withEntry(R"({"Place": "", "PhraseCode": 1, "Deadline": 0, "ResponsibleIndex": 5,
                      "EliminationDate": 0, "Station": "", "SectionNo": ""})"),
         "entries[0].ResponsibleText: поле отсутствует"},
        {withEntry(R"({"Place": "", "PhraseCode": 1, "Deadline": 0, "ResponsibleIndex": 0,
                      "EliminationDate": 1e300, "Station": "", "SectionNo": ""})"),
         "entries[0].EliminationDate: ожидается целое число"},
        {withEntry(R"([1])"), "entries[0]: ожидается объект"},
    };
    for (const auto& row : rows) {
        ActContent act;
        // The marker must survive a refusal even when the header itself was read without trouble,
        // as in the rows with a bad entry.
        act.header.Station = QByteArray("untouched");
        QString error;
        QJsonParseError parseError;
        const QJsonObject json = QJsonDocument::fromJson(row.json, &parseError).object();
        // The text must be well-formed JSON, so that the refusal comes from the field checks and
        // not from the parser.
        ASSERT_EQ(parseError.error, QJsonParseError::NoError) << row.json.constData();
        EXPECT_FALSE(ActFromJson(json, act, error)) << row.errorPart;
        EXPECT_TRUE(error.contains(QString::fromUtf8(row.errorPart)))
            << row.errorPart << " / " << error.toStdString();
        EXPECT_EQ(act.header.Station, QByteArray("untouched"));
    }

    // Codes and indexes that store no text need none.
    ActContent act;
    QString error;
    EXPECT_TRUE(ActFromJson(parse(withEntry(R"({"Place": "", "PhraseCode": 1, "Deadline": 0,
        "ResponsibleIndex": 4, "EliminationDate": 0, "Station": "", "SectionNo": ""})")),
                            act, error))
        << error.toStdString();
}

// The streamed JSON is laid out as QJsonDocument lays out the same values, also for texts
// that need escapes, and shows no text a record cannot store.
TEST(ActJson, StreamsAsQJsonDocumentWritesAndShowsOnlyStoredTexts)
{
    ActContent act = sampleAct();
    // Quotes, a backslash, control characters, letters outside ASCII and 0x98, the one byte that
    // code page 1251 leaves undefined.
    act.header.ForemanName = QByteArray("\"q\" \\ \x01\x1A\t\r\n") + cp("Ёж №") + '\x98';
    act.header.Member2Post = QByteArray(300, 'p');
    // The third entry keeps texts that its code and index do not store. Both outputs have to show
    // them as empty.
    DefectEntry stale = act.entries[0];
    stale.PhraseCode = 1; // a catalogue phrase: no free text
    stale.FreeText = cp("осталось от прошлого нажатия");
    stale.ResponsibleIndex = 2; // a post: no name
    stale.ResponsibleText = cp("Сидоров");
    stale.Place = QByteArray("\x7F\x1F<&>/");
    act.entries.push_back(stale);

    const PhraseTable phrases = PhraseTable::fromCaptionData();
    // The second date has no digits, so the null DeadlineText and Status are streamed and compared
    // as well.
    for (const QByteArray& date : {QByteArray("12.03.2008"), QByteArray("  .  .    ")}) {
        act.header.InspectionDate = date;
        QByteArray streamed;
        {
            // The inner block ends the life of the JsonStream before its output is compared.
            JsonStream json(streamed);
            WriteActJson(json, act, phrases, 39600);
        }
        const QJsonObject tree = ActToJson(act, phrases, 39600);
        // The texts must match in indentation, escapes and key order. QJsonObject sorts its keys,
        // so WriteActJson has to write them in sorted order too.
        EXPECT_EQ(streamed, QJsonDocument(tree).toJson(QJsonDocument::Indented)) << date.data();

        const QJsonObject last = tree.value(QStringLiteral("entries")).toArray()[2].toObject();
        EXPECT_EQ(last.value(QStringLiteral("FreeText")).toString(), QString());
        EXPECT_EQ(last.value(QStringLiteral("ResponsibleText")).toString(), QString());
        EXPECT_EQ(last.value(QStringLiteral("ResponsibleLabel")).toString(), QStringLiteral("ПЧУ"));
        // The control characters and 0x98 must arrive in the tree just as fromCp1251 decodes them.
        EXPECT_EQ(tree.value(QStringLiteral("header"))
                      .toObject()
                      .value(QStringLiteral("ForemanName"))
                      .toString(),
                  fromCp1251(act.header.ForemanName));
    }
}

namespace {

// Hands out its text a few bytes per read, so that every piece boundary falls somewhere
// inside a key, a string, an escape or a number.
class TrickleDevice : public QIODevice
{
public:
    // Unbuffered keeps QIODevice from reading ahead into a buffer of its own, so the small pieces
    // pass to the reader as readData gives them.
    TrickleDevice(const QByteArray& text, qint64 step) : m_text(text), m_step(step)
    {
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        // Gives at most m_step bytes and stops at the end of the text, where the size is 0.
        // QIODevice moves pos() on after a read because the device is not sequential.
        const qint64 size = std::min({maxSize, m_step, m_text.size() - pos()});
        std::memcpy(data, m_text.constData() + pos(), static_cast<size_t>(size));
        return size;
    }
    // QIODevice requires this override. -1 is its error value, and the device is open for reading
    // only.
    qint64 writeData(const char*, qint64) override { return -1; }
    // For a device that is not sequential, QIODevice derives bytesAvailable() and atEnd() from
    // size() and pos(), so this has to be the full length.
    qint64 size() const override { return m_text.size(); }

private:
    QByteArray m_text;
    qint64 m_step;
};

} // namespace

// Reading a JSON text piece by piece gives what the document tree gives: the same act, or a
// refusal with the message that names the field.
TEST(ActJson, ReadsTextAsTheDocumentTreeReadsIt)
{
    ActContent tricky = sampleAct();
    tricky.header.ForemanName = QByteArray("\"q\" \\ \x01\x1A\t\r\n/") + cp("Ёж №") + '\x98';
    // 300 characters, more than the 250 bytes an act file takes, so the JSON carries a text that
    // is cut only when the act is written as bytes.
    tricky.header.Member2Post = cp("ж").repeated(300);
    tricky.entries[0].Place = QByteArray("\x7F\x1F<&>") + cp("«Стр.»");
    // Adds forty copies of the first two entries in turn. Station holds its eight characters 0 to
    // 19 times, so the text becomes long and its strings vary from empty to 152 characters.
    for (int i = 0; i < 40; ++i) {
        tricky.entries.push_back(tricky.entries[static_cast<size_t>(i % 2)]);
        tricky.entries.back().Station = cp("Луговая ").repeated(i % 20);
    }
    QByteArray written;
    {
        JsonStream json(written);
        WriteActJson(json, tricky, PhraseTable::fromCaptionData(), 39600);
    }
    const QByteArray header =
        R"("header": {"InspectionDate": "12.03.2008", "SectionNo": "3", "Station": "", "ForemanName": "",
           "ChairmanName": "", "ChairmanPost": "", "Member1Name": "", "Member1Post": "",
           "Member2Name": "", "Member2Post": ""})";
    auto withEntry = [&](const char* entry) {
        return "{" + header + R"(, "entries": [)" + entry + "]}";
    };
    // Code 87 and index 5 put both optional texts to use. The rows made with changed() start from
    // this entry and replace one piece of it.
    const QByteArray entry = R"({"Place": "a", "PhraseCode": 87, "FreeText": "6 мм.",
        "Deadline": 39522, "ResponsibleIndex": 5, "ResponsibleText": "Сидоров",
        "EliminationDate": 0, "Station": "b", "SectionNo": "3"})";
    // QByteArray::replace changes every occurrence, so the piece to replace has to occur exactly
    // once. If it did not occur, the row would merely repeat the plain entry.
    auto changed = [&](const char* from, const char* to) {
        QByteArray text = entry;
        return withEntry(text.replace(from, to).constData());
    };

    // The rows carry no expected result. It is worked out below with QJsonDocument and
    // ActFromJson, so a new row needs just a name and a text. An act file starts with its header,
    // so the row with the entries first shows that the order of the keys in the text does not
    // decide the order of the bytes.
    const struct
    {
        const char* name;
        QByteArray text;
    } rows[] = {
        {"as written", written},
        {"one entry", withEntry(entry.constData())},
        {"no entries", withEntry("")},
        {"entries first, blanks around",
         "\r\n\t {\"entries\" :[ " + entry + " ] ,\n" + header + " }\n\n"},
        {"escapes", changed("\"a\"", R"("\u0416\"\\\/\b\f\n\r\t\u00e9\ud83d\ude82\u0000")")},
        {"a character beyond the code page", changed("\"a\"", "\"李 🚂\"")},
        {"a lone surrogate", changed("\"a\"", R"("\ud800x")")},
        {"a non-character", changed("\"a\"", "\"\xEF\xBF\xBF\"")},
        {"a whole number with a fraction", changed("39522", "39522.0")},
        {"an exponent", changed("39522", "3.9522e4")},
        {"a fraction", changed("39522", "39522.5")},
        {"a number out of range", changed("39522", "1e300")},
        {"a code out of range", changed("87", "256")},
        {"a negative code", changed("87", "-1")},
        {"a free text the code does not use", changed("87", "1")},
        {"an unused free text that is not a text", changed("\"6 мм.\"", "5")},
        {"a used free text that is not a text", changed("\"6 мм.\"", "null")},
        {"a missing field", changed(R"("SectionNo": "3")", R"("Other": "3")")},
        {"an unknown key", changed(R"("Place": "a")", R"("Place": "a", "Note": [1])")},
        {"a repeated key", changed(R"("Place": "a")", R"("Place": "a", "Place": "c")")},
        {"a shown text", changed(R"("Place": "a")", R"("Place": "a", "Status": null)")},
        {"a place that is a number", changed("\"a\"", "7")},
        {"a trailing comma", changed("\"3\"}", "\"3\",}")},
        {"text after the end", withEntry(entry.constData()) + "x"},
        {"cut short", withEntry(entry.constData()).chopped(3)},
        {"a bare array", "[" + entry + "]"},
        {"no header", R"({"entries": [])"},
        {"a header field missing", withEntry("").replace(R"("Member2Post": "")", "")},
        {"invalid UTF-8", changed("\"a\"", "\"\xC0\xAF\"")},
        {"a raw control character", changed("\"a\"", "\"\x01\"")},
        {"empty", ""},
    };
    for (const auto& row : rows) {
        QJsonParseError parseError;
        const QJsonDocument document = QJsonDocument::fromJson(row.text, &parseError);
        ActContent expected;
        QString expectedError;
        // For text that is not JSON, or whose top level is not an object, ActFromJson is not run
        // and expectedError stays empty.
        const bool expectedOk = parseError.error == QJsonParseError::NoError &&
                                document.isObject() &&
                                ActFromJson(document.object(), expected, expectedError);
        // A step of 2^30 offers the whole text at once, 7 cuts it at shifting places, and 1 splits
        // every escape and every multi-byte letter.
        for (const qint64 step : {qint64(1) << 30, qint64(7), qint64(1)}) {
            TrickleDevice device(row.text, step);
            ActContent got;
            QString error;
            const bool ok = ReadActJson(device, QStringLiteral("in.json"), got, error);
            ASSERT_EQ(ok, expectedOk) << row.name << " / " << error.toStdString();
            // Straight into the act file's bytes: the same file, or the same message.
            TrickleDevice again(row.text, step);
            QByteArray bytes;
            QString bytesError;
            EXPECT_EQ(ActJsonToActBytes(again, QStringLiteral("in.json"), bytes, bytesError), ok)
                << row.name;
            EXPECT_EQ(bytesError, error) << row.name;
            if (ok) {
                EXPECT_EQ(got.header, expected.header) << row.name;
                EXPECT_EQ(got.entries, expected.entries) << row.name;
                EXPECT_EQ(bytes, WriteActBytes(expected.header, expected.entries)) << row.name;
            } else {
                EXPECT_TRUE(error.startsWith(QStringLiteral("Файл «in.json»")))
                    << error.toStdString();
                // Refusals by the parser are compared by verdict and file name, not by wording. A
                // field error must end with the very message the tree gave, after the part that
                // names the file.
                if (!expectedError.isEmpty()) {
                    EXPECT_TRUE(error.endsWith(expectedError)) << error.toStdString();
                }
            }
        }
    }
    // The loop measures ReadActJson against the tree. This last step measures it against the act
    // that was written, so a mistake shared by both readers would show here.
    TrickleDevice device(written, 1 << 30);
    ActContent got;
    QString error;
    ASSERT_TRUE(ReadActJson(device, QStringLiteral("in.json"), got, error));
    EXPECT_EQ(WriteActBytes(got.header, got.entries), WriteActBytes(tricky.header, tricky.entries));
}
