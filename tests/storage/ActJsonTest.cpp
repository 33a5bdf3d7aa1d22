#include "editor/storage/ActJson.h"
#include "common/text/Cp1251.h"
#include "editor/catalogue/PhraseTable.h"

#include <QJsonArray>
#include <QJsonDocument>

#include <gtest/gtest.h>

using namespace dorvant;

namespace {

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
    keys.sort();
    return keys.join(QLatin1Char(' ')).toStdString();
}

QJsonObject parse(const QByteArray& json)
{
    return QJsonDocument::fromJson(json).object();
}

} // namespace

TEST(ActJson, ShowsStoredFieldsDisplayTextsAndStatus)
{
    const PhraseTable phrases = PhraseTable::fromCaptionData();
    const QJsonObject json = ActToJson(sampleAct(), phrases, dayNumber(QDate(2008, 3, 20)));

    const QJsonObject header = json.value(QStringLiteral("header")).toObject();
    EXPECT_EQ(keysOf(header),
              keysOf({"InspectionDate", "SectionNo", "Station", "ForemanName", "ChairmanName",
                      "ChairmanPost", "Member1Name", "Member1Post", "Member2Name", "Member2Post"}));
    EXPECT_EQ(header.value(QStringLiteral("Station")).toString(), QStringLiteral("Луговая"));

    const QJsonArray entries = json.value(QStringLiteral("entries")).toArray();
    ASSERT_EQ(entries.size(), 2);
    const QJsonObject first = entries[0].toObject();
    EXPECT_EQ(keysOf(first),
              keysOf({"Number", "Place", "PhraseCode", "FreeText", "Deadline", "ResponsibleIndex",
                      "ResponsibleText", "EliminationDate", "Station", "SectionNo", "DefectText",
                      "DeadlineText", "ResponsibleLabel", "EliminationText", "Status"}));
    EXPECT_EQ(first.value(QStringLiteral("Number")).toInt(), 1);
    EXPECT_EQ(first.value(QStringLiteral("Deadline")).toInt(), 39522);
    EXPECT_EQ(first.value(QStringLiteral("EliminationDate")).toInt(), 0);
    EXPECT_EQ(first.value(QStringLiteral("DefectText")).toString(),
              QStringLiteral("Стр.12 - В крестовине по боковому Ш-1530."));
    EXPECT_EQ(first.value(QStringLiteral("DeadlineText")).toString(), QStringLiteral("15.03.2008"));
    EXPECT_EQ(first.value(QStringLiteral("ResponsibleLabel")).toString(), QStringLiteral("ПД-3"));
    EXPECT_EQ(first.value(QStringLiteral("EliminationText")).toString(), QString());
    EXPECT_EQ(first.value(QStringLiteral("Status")).toString(), QStringLiteral("Overdue"));

    const QJsonObject second = entries[1].toObject();
    EXPECT_EQ(second.value(QStringLiteral("Number")).toInt(), 2);
    EXPECT_EQ(second.value(QStringLiteral("DeadlineText")).toString(),
              QStringLiteral("немедленно"));
    EXPECT_EQ(second.value(QStringLiteral("ResponsibleLabel")).toString(),
              QStringLiteral("Сидоров"));
    EXPECT_EQ(second.value(QStringLiteral("EliminationText")).toString(),
              QStringLiteral("14.03.2008"));
    EXPECT_EQ(second.value(QStringLiteral("Status")).toString(), QStringLiteral("DoneLate"));

    // Without a valid inspection date there is no deadline text and no status.
    ActContent undated = sampleAct();
    undated.header.InspectionDate = QByteArray("  .  .    ");
    const QJsonObject e =
        ActToJson(undated, phrases, 39600).value(QStringLiteral("entries")).toArray()[0].toObject();
    EXPECT_TRUE(e.value(QStringLiteral("DeadlineText")).isNull());
    EXPECT_TRUE(e.value(QStringLiteral("Status")).isNull());
    EXPECT_EQ(e.value(QStringLiteral("ResponsibleLabel")).toString(), QStringLiteral("ПД-3"));
}

TEST(ActJson, ReadsBackWhatItWroteAndCutsLongTexts)
{
    const ActContent act = sampleAct();
    ActContent back;
    QString error;
    ASSERT_TRUE(ActFromJson(ActToJson(act, PhraseTable::fromCaptionData(), 39600), back, error))
        << error.toStdString();
    EXPECT_EQ(WriteActBytes(back.header, back.entries), WriteActBytes(act.header, act.entries));

    QJsonObject json = ActToJson(act, PhraseTable::fromCaptionData(), 39600);
    QJsonObject header = json.value(QStringLiteral("header")).toObject();
    header.insert(QStringLiteral("Station"), QString(300, QChar(0x0416))); // Ж
    header.insert(QStringLiteral("ForemanName"), QStringLiteral("Ли 李"));
    json.insert(QStringLiteral("header"), header);
    QJsonArray entries = json.value(QStringLiteral("entries")).toArray();
    QJsonObject e = entries[0].toObject();
    e.insert(QStringLiteral("Place"), QString(200, QLatin1Char('x')));
    e.insert(QStringLiteral("SectionNo"), QStringLiteral("123"));
    entries[0] = e;
    json.insert(QStringLiteral("entries"), entries);
    ASSERT_TRUE(ActFromJson(json, back, error)) << error.toStdString();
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
    const char* const header =
        R"("header": {"InspectionDate": "12.03.2008", "SectionNo": "3", "Station": "", "ForemanName": "",
           "ChairmanName": "", "ChairmanPost": "", "Member1Name": "", "Member1Post": "",
           "Member2Name": "", "Member2Post": ""})";
    auto withEntry = [&](const char* entry) {
        return QByteArray("{") + header + R"(, "entries": [)" + entry + "]}";
    };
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
        act.header.Station = QByteArray("untouched");
        QString error;
        QJsonParseError parseError;
        const QJsonObject json = QJsonDocument::fromJson(row.json, &parseError).object();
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
