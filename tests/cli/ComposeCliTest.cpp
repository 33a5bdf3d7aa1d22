// dorvant-cli compose: presses of "Далее" from JSON, run as a user would run the program,
// and the same presses through the main window.
#include "common/platform/Clock.h"
#include "common/text/Cp1251.h"
#include "editor/catalogue/Deadlines.h"
#include "editor/shell/RecordingDialogs.h"
#include "editor/shell/TAForm1.h"
#include "editor/storage/ActFile.h"
#include "tests/support/CliRunner.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestWindow.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QSpinBox>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iterator>
#include <memory>

using namespace dorvant;

namespace {

// Typed in lower case: the header's names are normalised, the posts are not.
const char* const kHeader = R"({
    "InspectionDate": "04.03.2010", "SectionNo": "3", "Station": "луговая - озёрная",
    "ForemanName": "петров", "ChairmanName": "иванов", "ChairmanPost": "ПЧ",
    "Member1Name": "сидоров", "Member1Post": "пд", "Member2Name": "", "Member2Post": ""})";

// A turnout with several ticks, the gauge and level values and an additional defect; the
// responsible box is left as the window starts it ("ПД").
const char* const kTurnoutPress = R"({
    "Edit1": "Стр.12", "SpinEdit1": 245, "ComboBox4": "3", "ComboBox41": "4",
    "ticked": ["CheckBox131", "CheckBox134", "CheckBox133", "CheckBox126", "CheckBox127",
               "CheckBox124", "CheckBox261", "CheckBox270"],
    "texts": {"Edit231": "1530", "Edit232": "6", "ComboBox141": "2"},
    "ComboBox_Dop": "заменить знак", "ComboBox_DD": "2 месяца"})";

// A level crossing by kilometre (kept from the turnout press) and picket, with texts.
const char* const kTrackPress = R"({
    "Edit1": "", "ComboBox4": "7", "ComboBox17": "ПЧ",
    "ticked": ["CheckBox71", "CheckBox72", "CheckBox73", "CheckBox76", "CheckBox78",
               "CheckBox79", "CheckBox311", "CheckBox172"],
    "RadioBox72": true,
    "texts": {"ComboBox71": "2.5", "Edit12": "24", "Edit13": "6", "Edit311": "3",
              "ComboBox341": "4"}})";

// A station track; the road sign number stays from the crossing, as the reset keeps it, and
// the radio pair and the base plate count start as the window starts them.
const char* const kStationTrackPress = R"({
    "Edit1": "5", "ticked": ["CheckBox73", "CheckBox77", "CheckBox311", "CheckBox35"],
    "ComboBox_Dop": "убрать мусор.", "ComboBox_DD": "5 дней"})";

// Pastes the header and the presses into one JSON object as they are, without checking them, so a
// test can also build input that is well formed but wrong. No presses give an empty array.
QByteArray input(std::initializer_list<const char*> presses, const char* header = kHeader)
{
    QByteArray json = QByteArray("{\"header\": ") + header + ", \"presses\": [";
    bool first = true;
    for (const char* press : presses) {
        json += (first ? "" : ", ") + QByteArray(press);
        first = false;
    }
    return json + "]}";
}

// Gives each test an empty temporary folder for its inputs and results.
class Compose : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    QString path(const char* name) const { return m_dir.filePath(QString::fromUtf8(name)); }
    // Writes the content and returns the full path, ready to be used as an argument. A second call
    // with the same name replaces the file, which the loops over tables rely on. It returns a
    // value, so it cannot use ASSERT.
    QString file(const char* name, const QByteArray& content) const
    {
        EXPECT_TRUE(writeAll(path(name), content));
        return path(name);
    }

    QTemporaryDir m_dir;
};

// The main window with its acts folder in a temporary home; driven from the same JSON as
// a user would fill it.
class Window
{
public:
    // Builds the window on temporary folders and a fixed clock, then forgets the dialogs recorded
    // during the start, so that dialogs.shown later holds just what the presses caused.
    Window()
    {
        const TestWindowFolders folders(m_home.path());
        form = makeTestWindow(folders, dialogs, m_clock);
        m_actsFolder = folders.acts;
        dialogs.clear();
    }

    // Fills the header fields by their names in the JSON; a name that is absent gives an empty
    // text. The whole header is then handed to the form at once instead of being typed box by box.
    void typeHeader(const QJsonObject& json)
    {
        ActHeader header;
        for (int i = 0; i < ActHeader::FieldCount; ++i) {
            header.field(i) =
                toCp1251(json.value(QLatin1String(ActHeader::fieldName(i))).toString());
        }
        form->ShowHeader(header);
    }

    // Fills what the press gives and presses "Следующее место".
    void press(const QJsonObject& json)
    {
        // QJsonObject goes through its keys in sorted order, not in the order in which the press
        // was written. Capitals sort before small letters, so the place boxes are filled first,
        // then "texts" and last "ticked".
        for (auto it = json.begin(); it != json.end(); ++it) {
            const QString& key = it.key();
            if (key == QLatin1String("SpinEdit1")) {
                control<QSpinBox>(key)->setValue(it.value().toInt());
            } else if (key == QLatin1String("ticked")) {
                for (const QJsonValue& name : it.value().toArray()) {
                    auto* box = control<QAbstractButton>(name.toString());
                    // A click toggles, so a box that was already on would be turned off; the check
                    // after it makes sure that it ended up ticked.
                    box->click();
                    EXPECT_TRUE(box->isChecked()) << name.toString().toStdString();
                }
            } else if (key == QLatin1String("RadioBox72")) {
                // A radio button cannot be switched off by clicking it, so false is given by
                // clicking the other button of the pair.
                control<QAbstractButton>(it.value().toBool() ? QStringLiteral("RadioBox72")
                                                             : QStringLiteral("RadioBox71"))
                    ->click();
            } else if (key == QLatin1String("texts")) {
                const QJsonObject texts = it.value().toObject();
                for (auto text = texts.begin(); text != texts.end(); ++text) {
                    type(text.key(), text.value().toString());
                }
            } else {
                // Any other key is taken as the name of a text box.
                type(key, it.value().toString());
            }
        }
        // Comes after all the fields are filled, since this click composes the entries from what
        // the form holds and prepares it for the next place.
        control<QAbstractButton>(QStringLiteral("Dalee"))->click();
    }

    // "Сохранить" writes the act into the acts folder; its path.
    QString save()
    {
        // Goes through the form's own save command, which chooses the file name; the file is then
        // found by looking into the acts folder.
        form->Soh_menClick();
        const QStringList files =
            QDir(m_actsFolder).entryList({QStringLiteral("*.cod")}, QDir::Files);
        // Just one act is expected. With none or several the result is an empty path, which the
        // caller asserts against.
        return files.size() == 1 ? m_actsFolder + QLatin1Char('/') + files.first() : QString();
    }

    RecordingDialogs dialogs;
    std::unique_ptr<TAForm1> form;

private:
    // Finds a control by its object name and type, and a name the form does not have is reported
    // as a failure together with that name.
    template <typename T> T* control(const QString& name)
    {
        T* found = form->findChild<T*>(name);
        EXPECT_NE(found, nullptr) << name.toStdString();
        return found;
    }
    void type(const QString& name, const QString& text)
    {
        // Tried as a combo box first, where the text goes into the editable part and need not be
        // one of the list's items; otherwise the name must be a line edit.
        if (auto* box = form->findChild<QComboBox*>(name)) {
            box->setEditText(text);
        } else {
            control<QLineEdit>(name)->setText(text);
        }
    }

    QTemporaryDir m_home;
    QString m_actsFolder;
    // The same day that the command line gets through --today, so both ways of composing work with
    // one date.
    FixedClock m_clock{QDateTime(QDate(2010, 3, 5), QTime(9, 0))};
};

// The inspection date of kHeader, from which the expected deadlines are counted.
const DayNumber I = dayNumber(QDate(2010, 3, 4));

// The deadline as the act shows it, moved off days that are not worked. due(3) is Sunday 7 March
// 2010, then Monday the 8th is a holiday, so the text is that of the 9th; due(5) is the 9th as
// well.
QString due(int days)
{
    return shortDateText(WorkdayDeadline(I, days));
}

} // namespace

TEST_F(Compose, PressesBecomeTheEntriesOfOneAct)
{
    // Three presses in one run, because the later ones depend on what the form keeps or resets
    // after the earlier ones.
    const QString in = file("in.json", input({kTurnoutPress, kTrackPress, kStationTrackPress}));
    const CliRun run = cli(
        {QStringLiteral("compose"), in, QStringLiteral("--today"), QStringLiteral("05.03.2010")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    const QJsonObject act = QJsonDocument::fromJson(run.out.toUtf8()).object();

    const QJsonObject header = act.value(QStringLiteral("header")).toObject();
    const struct
    {
        const char* field;
        const char* text;
    } headerRows[] = {
        {"InspectionDate", "04.03.2010"}, {"SectionNo", "3"},
        {"Station", "Луговая - Озёрная"}, {"ForemanName", "Петров"},
        {"ChairmanName", "Иванов"},       {"ChairmanPost", "ПЧ"},
        {"Member1Name", "Сидоров"},       {"Member1Post", "пд"},
    };
    // The names and both parts of the station get their capitals, while the post "пд" stays in
    // lower case.
    for (const auto& row : headerRows) {
        EXPECT_EQ(header.value(QLatin1String(row.field)).toString(), u(row.text)) << row.field;
    }

    // Built from the place text, the kilometre and the two pickets of the press. The second press
    // gives no kilometre and keeps 245 from the first; the third gives just a track number.
    const QString turnout = u("Стр.12 (245 км 3-4 пк)");
    const QString crossing = u("Переезд 245 км 7 пк");
    const QString track = u("245 км 7 пк");
    const QString station = u("5 путь");
    // The turnout press makes the first ten entries, the crossing and track press the next eight,
    // and the station track the last five, 23 in all. The responsible is 4 in the second press
    // alone, which chose "ПЧ"; the third does not choose and is back at 1.
    const struct
    {
        int code;
        QString deadline;
        QString place;
        int responsible;
        const char* freeText; // nullptr: a catalogue phrase
    } rows[] = {
        {1, due(21), turnout, 1, nullptr},
        {4, due(30), turnout, 1, nullptr},
        {38, due(5), turnout, 1, nullptr},
        {19, due(7), turnout, 1, nullptr},
        {79, due(1), turnout, 1, nullptr},
        {66, due(30), turnout, 1, nullptr},
        {81, due(5), turnout, 1, nullptr},
        {82, due(5), turnout, 1, "1530."},
        {87, due(10), turnout, 1, "6 мм."},
        {0, due(60), turnout, 1, "Заменить знак."},
        {96, due(7), crossing, 4, nullptr},
        {0, due(30), crossing, 4, "Установить дорожные знак(и) 2.5"},
        {0, due(14), crossing, 4, "Заменить плиту(ы) наружного и внутреннего настила."},
        {92, due(5), track, 4, "24."},
        {93, due(5), track, 4, "6 мм."},
        {0, due(5), track, 4, "Заменить 3 подкладки."},
        {107, due(60), track, 4, nullptr},
        {0, due(3), track, 4, "Устранить куст из 4 шпал."},
        {0, due(30), station, 1, "Установить дорожные знак(и) 2.5"},
        {0, due(14), station, 1, "Уложить контррельс(ы) по типовому."},
        {0, due(5), station, 1, "Заменить 1 сломанную подкладку."},
        {119, due(7), station, 1, nullptr},
        {0, due(7), station, 1, "Убрать мусор."},
    };
    const QJsonArray entries = act.value(QStringLiteral("entries")).toArray();
    // Stops the test on a different count, as rows is indexed by the entry's position below.
    ASSERT_EQ(entries.size(), static_cast<qsizetype>(std::size(rows)));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const QJsonObject entry = entries[i].toObject();
        const auto& row = rows[i];
        const std::string what = "entry " + std::to_string(i + 1);
        EXPECT_EQ(entry.value(QStringLiteral("Number")).toInt(), i + 1) << what;
        EXPECT_EQ(entry.value(QStringLiteral("PhraseCode")).toInt(), row.code) << what;
        EXPECT_EQ(entry.value(QStringLiteral("DeadlineText")).toString(), row.deadline) << what;
        EXPECT_EQ(entry.value(QStringLiteral("Place")).toString(), row.place) << what;
        EXPECT_EQ(entry.value(QStringLiteral("ResponsibleIndex")).toInt(), row.responsible) << what;
        EXPECT_EQ(entry.value(QStringLiteral("Station")).toString(), u("Луговая - Озёрная"))
            << what;
        EXPECT_EQ(entry.value(QStringLiteral("SectionNo")).toString(), QStringLiteral("3")) << what;
        EXPECT_EQ(entry.value(QStringLiteral("EliminationDate")).toInt(), 0) << what;
        // Rows with a catalogue phrase leave the free text unchecked. Typed text comes out with a
        // capital and one full stop: "заменить знак" becomes "Заменить знак.", and "убрать мусор."
        // gets no second stop.
        if (row.freeText != nullptr) {
            EXPECT_EQ(entry.value(QStringLiteral("FreeText")).toString(), u(row.freeText)) << what;
        }
    }
    // The status rules ran for the given today: the cluster of four is due on the 9th.
    EXPECT_EQ(entries[17].toObject().value(QStringLiteral("Status")).toString(),
              QStringLiteral("NotDone"));
}

// The same composition typed into the editor and saved there, and run through
// dorvant-cli compose -o, gives the same act file byte for byte.
TEST_F(Compose, WindowAndCommandLineWriteTheSameActFile)
{
    // One JSON text feeds both ways, so a difference between the two files can come only from how
    // they are composed or saved.
    const QByteArray json = input({kTurnoutPress, kTrackPress, kStationTrackPress});
    const CliRun run =
        cli({QStringLiteral("compose"), file("in.json", json), QStringLiteral("-o"),
             path("cli.cod"), QStringLiteral("--today"), QStringLiteral("05.03.2010")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // With -o the act goes to the file and nothing is printed.
    EXPECT_TRUE(run.out.isEmpty());

    Window window;
    const QJsonObject object = QJsonDocument::fromJson(json).object();
    window.typeHeader(object.value(QStringLiteral("header")).toObject());
    // The presses go through one window in their order, since the kilometre and the sign number
    // carry over from one to the next.
    for (const QJsonValue& press : object.value(QStringLiteral("presses")).toArray()) {
        window.press(press.toObject());
    }
    // A press that was refused would have shown a message, so an empty list means that all three
    // were accepted.
    EXPECT_TRUE(window.dialogs.shown.empty());
    ASSERT_EQ(window.form->entries().size(), 23u);
    const QString saved = window.save();
    ASSERT_FALSE(saved.isEmpty());

    const QByteArray fromCli = readAll(path("cli.cod"));
    // Two empty readings would be equal, so the first file must be shown to hold something before
    // the comparison.
    ASSERT_FALSE(fromCli.isEmpty());
    EXPECT_EQ(fromCli.toHex(' '), readAll(saved).toHex(' '));
}

// Without -o the act is printed as the file that -o writes holds it: a free text left in
// memory for a catalogue phrase (the base plate count before code 119) is not stored, and a
// header text is cut to the 250 bytes the file keeps.
TEST_F(Compose, PrintsTheActAsItsFileHoldsIt)
{
    // The section number is 300 characters long, 50 more than the file keeps, so printing the act
    // straight from memory would show a longer text than the file gives back.
    const QByteArray header = QByteArray(R"({
        "InspectionDate": "04.03.2010", "SectionNo": ")") +
                              QByteArray(300, '3') + R"(", "Station": "луговая",
        "ForemanName": "петров", "ChairmanName": "иванов", "ChairmanPost": "ПЧ",
        "Member1Name": "сидоров", "Member1Post": "пд", "Member2Name": "", "Member2Post": ""})";
    // The station track press follows the turnout because it is the one that ends with code 119,
    // the phrase with a leftover free text.
    const QString in =
        file("in.json", input({kTurnoutPress, kStationTrackPress}, header.constData()));
    const QString today = QStringLiteral("05.03.2010");

    // The same input is printed directly, then written and shown from the file. All three runs get
    // the same today, since the statuses in the output depend on it.
    const CliRun printed = cli({QStringLiteral("compose"), in, QStringLiteral("--today"), today});
    ASSERT_EQ(printed.exitCode, 0) << printed.err.toStdString();
    CliRun run = cli({QStringLiteral("compose"), in, QStringLiteral("--today"), today,
                      QStringLiteral("-o"), path("act.cod")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    run = cli({QStringLiteral("show"), path("act.cod"), QStringLiteral("--json"),
               QStringLiteral("--today"), today});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(printed.out.toStdString(), run.out.toStdString());
}

// A press whose check fails stops the run with its message; what the presses before it
// composed stays in the act file, and nothing else is written.
TEST_F(Compose, FailingPressStopsWithItsMessageAndKeepsTheEarlierPresses)
{
    // The range runs from picket 4 to picket 4, which the check refuses.
    const char* const equalPickets = R"({"Edit1": "3", "ComboBox4": "4", "ComboBox41": "4"})";
    // A good press follows the bad one, to show that the run stops there and does not skip to the
    // next.
    const QString in =
        file("in.json", input({kTurnoutPress, kTrackPress, equalPickets, kStationTrackPress}));
    // The reference run has just the two presses that stand before the failing one; its file is
    // what the stopped run must leave.
    const QString before = file("before.json", input({kTurnoutPress, kTrackPress}));

    CliRun run = cli({QStringLiteral("compose"), before, QStringLiteral("-o"), path("two.cod")});
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();

    run = cli({QStringLiteral("compose"), in, QStringLiteral("-o"), path("out.cod")});
    // The exit code is 1 although a file was written, so a caller must not take the presence of
    // the file for success.
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_TRUE(run.err.contains(u("Равные пикеты."))) << run.err.toStdString();
    // Presses are counted from zero in messages, so the third one is presses[2]; the message also
    // names the box at fault.
    EXPECT_TRUE(run.err.contains(QStringLiteral("presses[2]"))) << run.err.toStdString();
    EXPECT_TRUE(run.err.contains(QStringLiteral("ComboBox41"))) << run.err.toStdString();
    EXPECT_EQ(readAll(path("out.cod")).toHex(' '), readAll(path("two.cod")).toHex(' '));
    ActContent act;
    QString error;
    ASSERT_EQ(LoadActFile(path("out.cod"), act, error), ActLoadResult::Loaded)
        << error.toStdString();
    // Ten entries from the turnout and eight from the crossing and track.
    EXPECT_EQ(act.entries.size(), 18u);

    // Without -o the act is printed only when every press composed.
    run = cli({QStringLiteral("compose"), in});
    EXPECT_EQ(run.exitCode, 1);
    // Two presses did compose, but a partial act on stdout could be mistaken for the whole one, so
    // nothing is printed.
    EXPECT_TRUE(run.out.isEmpty());
    EXPECT_TRUE(run.err.contains(u("Равные пикеты.")));

    // A first press that fails leaves nothing to keep: a file already there stays.
    const struct
    {
        QByteArray json;
        const char* message;
    } firstFails[] = {
        // Every field missing: the place edit holds "Стр." and no picket is given.
        {input({"{}"}), "Отсутствует место недостатков."},
        {input({R"({"Edit1": "5", "ComboBox_Dop": "x"})"}),
         "Не указан срок исполнения для дополнительного пункта."},
        {input({R"({"Edit1": "5"})"}, R"({"InspectionDate": "04.03.2010"})"),
         "Не указаны станция/перегон проверки или ПД."},
        {input({R"({"Edit1": "5"})"},
               R"({"InspectionDate": "31.02.2010", "SectionNo": "3", "Station": "Луга",
                   "ForemanName": "Петров"})"),
         "31.02.2010"},
    };
    for (const auto& row : firstFails) {
        // The file is set afresh for each row with bytes that are no act, so any write to it, even
        // of an act without entries, would be seen.
        ASSERT_TRUE(writeAll(path("kept.cod"), QByteArray("kept")));
        run = cli({QStringLiteral("compose"), file("first.json", row.json), QStringLiteral("-o"),
                   path("kept.cod")});
        EXPECT_EQ(run.exitCode, 1) << row.message;
        EXPECT_TRUE(run.err.contains(u(row.message))) << run.err.toStdString();
        EXPECT_EQ(readAll(path("kept.cod")), QByteArray("kept")) << row.message;
    }
}

// Input that cannot be read as presses is refused whole, with the field named; nothing runs
// and nothing is written.
TEST_F(Compose, BadInputNamesTheField)
{
    // The first part is the path of the faulty field, with positions counted from zero, and the
    // second is mostly what was expected there: presses[1].ticked[1] is the second name in the
    // second press. Rows about the header have no presses, so nothing else can be at fault.
    const struct
    {
        QByteArray json;
        const char* errorParts[2];
    } rows[] = {
        {input({kTurnoutPress, R"({"Edit1": "5", "ticked": ["CheckBox35", "CheckBox999"]})"}),
         {"presses[1].ticked[1]", "CheckBox999"}},
        {input({R"({"ticked": ["RadioBox72"]})"}), {"presses[0].ticked[0]", "RadioBox72"}},
        {input({R"({"ticked": "CheckBox35"})"}), {"presses[0].ticked", "массив"}},
        {input({R"({"Edit1": "5", "Ticked": ["CheckBox35"]})"}),
         {"presses[0].Ticked", "неизвестное поле"}},
        {input({R"({"SpinEdit1": "245"})"}), {"presses[0].SpinEdit1", "целое число"}},
        {input({R"({"SpinEdit1": 1000})"}), {"presses[0].SpinEdit1", "от 0 до 999"}},
        {input({R"({"Edit1": 5})"}), {"presses[0].Edit1", "строка"}},
        {input({R"({"RadioBox72": "да"})"}), {"presses[0].RadioBox72", "true или false"}},
        {input({R"({"texts": {"Edit311": 3}})"}), {"presses[0].texts.Edit311", "строка"}},
        {input({R"({"texts": {"Edit14": "3"}})"}), {"presses[0].texts.Edit14", "нет поля"}},
        {input({"[]"}), {"presses[0]", "объект"}},
        {input({}, R"({"Stantion": "Луга"})"), {"header.Stantion", "неизвестное поле"}},
        {input({}, R"({"SectionNo": 3})"), {"header.SectionNo", "строка"}},
        {QByteArray(R"({"presses": []})"), {"header", "поле отсутствует"}},
        {QByteArray(R"({"header": {}, "press": []})"), {"press", "неизвестное поле"}},
        {QByteArray(R"({"header": {}, "presses": )"), {"in.json", "не является JSON"}},
    };
    for (const auto& row : rows) {
        // The input is written under the same name for every row, which is why the last row, whose
        // text is no JSON and has no field to name, expects "in.json" in its message.
        const CliRun run = cli({QStringLiteral("compose"), file("in.json", row.json),
                                QStringLiteral("-o"), path("out.cod")});
        const std::string what = row.json.toStdString();
        EXPECT_EQ(run.exitCode, 1) << what;
        EXPECT_TRUE(run.out.isEmpty()) << what;
        for (const char* part : row.errorParts) {
            EXPECT_TRUE(run.err.contains(u(part))) << what << ": " << run.err.toStdString();
        }
        // In the first row a good press stands before the bad one, and still no file appears: the
        // input is checked whole before any press runs, unlike a press that fails while composing.
        EXPECT_FALSE(QFile::exists(path("out.cod"))) << what;
    }

    // Faults in the arguments themselves: a date that does not exist, --today without its value, a
    // file that is not there and no file at all. The input used with --today is valid, so the
    // message must come from the option.
    const struct
    {
        QStringList args;
        const char* errorPart;
    } argRows[] = {
        {{"compose", file("ok.json", input({})), "--today", "30.02.2010"}, "30.02.2010"},
        {{"compose", file("ok.json", input({})), "--today"}, "--today"},
        {{"compose", path("none.json")}, "none.json"},
        {{"compose"}, "не указан файл"},
    };
    for (const auto& row : argRows) {
        const CliRun run = cli(row.args);
        EXPECT_EQ(run.exitCode, 1) << row.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(run.err.contains(u(row.errorPart))) << run.err.toStdString();
    }

    const CliRun help = cli({QStringLiteral("compose"), QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("dorvant-cli compose")));
}
