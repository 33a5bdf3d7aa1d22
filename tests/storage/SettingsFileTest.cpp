/*
 * Checks that settings are written to and read from a binary layout byte for byte, that a damaged
 * file yields what precedes the damage, and that the initial settings file follows the same
 * layout. The bytes in kSmallFile and the structure from smallData() describe the same settings,
 * and several tests compare one with the other. A text is a little-endian 16-bit size, a length
 * byte and the characters, with the length byte counted in the size. A list starts with the index
 * of its last record, so -1 means empty. AsStored reading leaves texts alone, while the default of
 * ReadSettingsBytes normalises them.
 */
#include "editor/storage/SettingsFile.h"
#include "common/text/Cp1251.h"
#include "editor/storage/InitialSettings.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dorvant;

namespace {

// A small settings file written out byte by byte, with the offset of every field.
const QByteArray kSmallFile = QByteArray::fromHex("01"         // 0   mode: dispatcher
                                                  "030002cbe8" // 1   chairman "Ли"
                                                  "030002cfd7" // 6   post "ПЧ"
                                                  "01000000"   // 11  people: 2 records
                                                  "030002dfed"
                                                  "030002cfc4" // 15  "Ян", "ПД"
                                                  "020001c0"
                                                  "010000"   // 25  "А", ""
                                                  "00000000" // 32  stations: 1 record
                                                  "030002ceec"
                                                  "02000133"
                                                  "030002dee3" // 36  "Ом", "3", "Юг"
                                                  "01000000"   // 50  additional defects: 2 records
                                                  "040003ceea2e"
                                                  "0e00" // 54  "Ок.", 14 days
                                                  "010000"
                                                  "2c01"       // 62  "", 300 days
                                                  "07000000"); // 67  skin 7; 71 bytes in all

// Must stay equal to the content of kSmallFile; a change here also affects the offsets in the
// damage cases and the JSON expectations. The second person has no post and the second defect no
// text, which covers empty texts, and 300 days needs both bytes of its field (2c 01).
SettingsData smallData()
{
    SettingsData d;
    d.ModeByte = 1;
    d.ChairmanName = cp("Ли");
    d.ChairmanPost = cp("ПЧ");
    d.People = {{cp("Ян"), cp("ПД")}, {cp("А"), QByteArray()}};
    d.Stations = {{cp("Ом"), QByteArray("3"), cp("Юг")}};
    d.ExtraDefects = {{cp("Ок."), 14}, {QByteArray(), 300}};
    d.SkinIndex = 7;
    return d;
}

// What a reader keeps of smallData() when the damage lies in `part`: every value before it,
// and the first `people`, `stations`, `defects` records of the lists.
SettingsData keptOf(SettingsPart part, int people = 0, int stations = 0, int defects = 0)
{
    const SettingsData full = smallData();
    SettingsData kept;
    // Relies on SettingsPart being declared in file order. The comparison is strict, so the
    // damaged part itself stays at its default.
    const auto before = [&](SettingsPart p) { return int(p) < int(part); };
    if (before(SettingsPart::Mode)) {
        kept.ModeByte = full.ModeByte;
    }
    if (before(SettingsPart::ChairmanName)) {
        kept.ChairmanName = full.ChairmanName;
    }
    if (before(SettingsPart::ChairmanPost)) {
        kept.ChairmanPost = full.ChairmanPost;
    }
    kept.People.assign(full.People.begin(), full.People.begin() + people);
    kept.Stations.assign(full.Stations.begin(), full.Stations.begin() + stations);
    kept.ExtraDefects.assign(full.ExtraDefects.begin(), full.ExtraDefects.begin() + defects);
    if (before(SettingsPart::Skin)) {
        kept.SkinIndex = full.SkinIndex;
    }
    return kept;
}

// Works on a copy, so kSmallFile stays intact. The patch overwrites as many bytes as it has
// itself, which keeps the later offsets valid as long as it ends inside the array.
QByteArray withBytesAt(QByteArray bytes, int offset, const char* hex)
{
    const QByteArray patch = QByteArray::fromHex(hex);
    bytes.replace(offset, patch.size(), patch);
    return bytes;
}

} // namespace

TEST(SettingsFile, WritesTheLayoutByteForByte)
{
    EXPECT_EQ(WriteSettingsBytes(smallData()).toHex(), kSmallFile.toHex());

    SettingsData read;
    const SettingsReadResult result =
        ReadSettingsBytes(kSmallFile, read, SettingsReading::AsStored);
    EXPECT_TRUE(result.sound()) << result.error.toStdString();
    EXPECT_EQ(read, smallData());
}

TEST(SettingsFile, EmptyListsAndCutChairman)
{
    SettingsData d;
    d.ModeByte = 0;
    d.ChairmanName = QByteArray(300, 'x'); // the chairman's texts are cut to 250 bytes
    d.SkinIndex = -2;
    // 0xFB is 251, the 250 characters plus the length byte, and 0xFA is 250. Then come the empty
    // post with size 1 and length 0, three lists whose last index is -1, and the skin -2 in two's
    // complement.
    const QByteArray expected = QByteArray::fromHex("00fb00fa") + QByteArray(250, 'x') +
                                QByteArray::fromHex("010000"
                                                    "ffffffff"
                                                    "ffffffff"
                                                    "ffffffff"
                                                    "feffffff");
    EXPECT_EQ(WriteSettingsBytes(d).toHex(), expected.toHex());
}

TEST(SettingsFile, RoundTripKeepsEveryValue)
{
    SettingsData d;
    d.ModeByte = 2; // any value but 1 is act editing
    d.ChairmanName = cp("Петров П.П.");
    d.ChairmanPost = cp("пч");
    // The long texts here and below fill their fields exactly: 100 and 10 bytes for a person, 3
    // for a section, 250 for a station or a defect. One more byte would be cut and the comparison
    // would fail.
    d.People = {{QByteArray(100, 'n'), QByteArray(10, 'p')}, {QByteArray(), QByteArray(" ")}};
    // The equal stations both survive, because neither writing nor reading removes repeats;
    // CleanLearnedLists() does that separately.
    d.Stations = {{cp("Сидоров"), QByteArray("123"), QByteArray(250, 's')},
                  {cp("Сидоров"), QByteArray("123"), QByteArray(250, 's')}};
    // 65535 is the largest value that the two bytes of the days field can hold.
    d.ExtraDefects = {{QByteArray(250, 'd'), 65535}, {cp("Навести порядок."), 0}};
    d.SkinIndex = 123456;

    SettingsData read;
    EXPECT_TRUE(ReadSettingsBytes(WriteSettingsBytes(d), read, SettingsReading::AsStored).sound());
    EXPECT_EQ(read, d);
    EXPECT_FALSE(read.dispatcherMode());
}

// Names, stations and defect texts get a capital first letter and the chairman's name loses its
// leading blanks, while posts stay as stored. Later words keep their case, so озёрная after the
// dash stays small. Reading adds no full stop to a defect, unlike LearnExtraDefect().
TEST(SettingsFile, ReadingNormalisesAsTheEditorDoes)
{
    SettingsData stored;
    stored.ChairmanName = cp("  иванов");
    stored.ChairmanPost = cp("пч");
    stored.People = {{cp("петров"), cp("пчз")}};
    stored.Stations = {{cp("сидоров"), QByteArray("12"), cp("луговая - озёрная")}};
    stored.ExtraDefects = {{cp("навести порядок"), 3}};
    QByteArray bytes = WriteSettingsBytes(stored);

    SettingsData read;
    ASSERT_TRUE(ReadSettingsBytes(bytes, read).sound());
    EXPECT_EQ(read.ChairmanName, cp("Иванов"));
    EXPECT_EQ(read.ChairmanPost, cp("пч"));
    EXPECT_EQ(read.People, PeopleList({{cp("Петров"), cp("пчз")}}));
    EXPECT_EQ(read.Stations,
              StationList({{cp("Сидоров"), QByteArray("12"), cp("Луговая - озёрная")}}));
    EXPECT_EQ(read.ExtraDefects, ExtraDefectList({{cp("Навести порядок"), 3}}));
}

TEST(SettingsFile, ALongStoredNameIsCapitalisedThenCut)
{
    // A foreign file may hold a name longer than the record keeps: leading blanks go first.
    const QByteArray stored = "   " + QByteArray(150, 'a');
    // The blanks must go before the cut: cutting to 100 first would take 3 blanks and 97 letters
    // and leave a name of 97.
    const PersonRecord person = NormalisedPerson(stored, QByteArray(20, 'p'));
    EXPECT_EQ(person.Name.text(), "A" + QByteArray(99, 'a'));
    EXPECT_EQ(person.Post.text(), QByteArray(10, 'p'));
}

// The patch fc00 is a size of 252, one above the 251 that a text of 250 characters needs, and also
// more than the bytes left in the file. The patch 030005 claims 5 characters in a field with room
// for 2. The patch ffffff7f is a last index of 2147483647, so the count itself would not fit a
// 32-bit int; the two defects present are still kept, and the damage is reported in the defects,
// not in the skin.
TEST(SettingsFile, DamagedFileKeepsWhatWasReadBeforeTheDamage)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        SettingsPart damagedAt;
        SettingsData kept;
    };
    // Each left(n) cuts at an offset noted in kSmallFile. After left(22) the first person's name
    // is complete but the post is not, and no person is kept: a record is kept whole or not at
    // all. The first person ends at 25, so left(27) keeps one. With left(61) one of the two day
    // bytes is missing, and the first defect is lost.
    const Case cases[] = {
        {"empty file", QByteArray(), SettingsPart::Mode, keptOf(SettingsPart::Mode)},
        {"ends after the mode", kSmallFile.left(1), SettingsPart::ChairmanName,
         keptOf(SettingsPart::ChairmanName)},
        {"ends inside the chairman", kSmallFile.left(4), SettingsPart::ChairmanName,
         keptOf(SettingsPart::ChairmanName)},
        {"ends inside the post", kSmallFile.left(8), SettingsPart::ChairmanPost,
         keptOf(SettingsPart::ChairmanPost)},
        {"ends inside the people count", kSmallFile.left(13), SettingsPart::People,
         keptOf(SettingsPart::People)},
        {"ends inside the first person", kSmallFile.left(22), SettingsPart::People,
         keptOf(SettingsPart::People)},
        {"ends inside the second person", kSmallFile.left(27), SettingsPart::People,
         keptOf(SettingsPart::People, 1)},
        {"ends before the station count", kSmallFile.left(32), SettingsPart::Stations,
         keptOf(SettingsPart::Stations, 2)},
        {"ends inside the station", kSmallFile.left(47), SettingsPart::Stations,
         keptOf(SettingsPart::Stations, 2)},
        {"ends before the defect count", kSmallFile.left(50), SettingsPart::ExtraDefects,
         keptOf(SettingsPart::ExtraDefects, 2, 1)},
        {"ends inside the first defect's days", kSmallFile.left(61), SettingsPart::ExtraDefects,
         keptOf(SettingsPart::ExtraDefects, 2, 1)},
        {"ends inside the second defect", kSmallFile.left(65), SettingsPart::ExtraDefects,
         keptOf(SettingsPart::ExtraDefects, 2, 1, 1)},
        {"ends before the skin", kSmallFile.left(67), SettingsPart::Skin,
         keptOf(SettingsPart::Skin, 2, 1, 2)},
        {"ends inside the skin", kSmallFile.left(70), SettingsPart::Skin,
         keptOf(SettingsPart::Skin, 2, 1, 2)},
        {"size 252 in the chairman", withBytesAt(kSmallFile, 1, "fc00"), SettingsPart::ChairmanName,
         keptOf(SettingsPart::ChairmanName)},
        {"size 252 in the second person's post", withBytesAt(kSmallFile, 29, "fc00"),
         SettingsPart::People, keptOf(SettingsPart::People, 1)},
        {"size 252 in the section", withBytesAt(kSmallFile, 41, "fc00"), SettingsPart::Stations,
         keptOf(SettingsPart::Stations, 2)},
        {"size 252 in the second defect", withBytesAt(kSmallFile, 62, "fc00"),
         SettingsPart::ExtraDefects, keptOf(SettingsPart::ExtraDefects, 2, 1, 1)},
        {"length byte beyond its size", withBytesAt(kSmallFile, 6, "030005"),
         SettingsPart::ChairmanPost, keptOf(SettingsPart::ChairmanPost)},
        {"a count far beyond the data", withBytesAt(kSmallFile.left(67), 50, "ffffff7f"),
         SettingsPart::ExtraDefects, keptOf(SettingsPart::ExtraDefects, 2, 1, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts from defaults, which is what keptOf() expects in the parts after the damage.
        SettingsData read;
        const SettingsReadResult result =
            ReadSettingsBytes(c.bytes, read, SettingsReading::AsStored);
        EXPECT_EQ(result.damagedAt, c.damagedAt);
        EXPECT_FALSE(result.error.isEmpty());
        EXPECT_EQ(read, c.kept);

        // The next save writes a sound file of what was kept.
        SettingsData again;
        EXPECT_TRUE(
            ReadSettingsBytes(WriteSettingsBytes(read), again, SettingsReading::AsStored).sound());
        EXPECT_EQ(again, c.kept);
    }
}

// The initial settings file depends on this: its content ends at byte 556 and 84 zeros follow.
TEST(SettingsFile, BytesAfterTheSkinAreIgnored)
{
    SettingsData read;
    EXPECT_TRUE(
        ReadSettingsBytes(kSmallFile + QByteArray(20, '\0'), read, SettingsReading::AsStored)
            .sound());
    EXPECT_EQ(read, smallData());
}

TEST(SettingsFile, LoadAndSaveFiles)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Nastr.ini"));

    // Starts filled, so a failed open that cleared the data would show in the comparison.
    SettingsData untouched = smallData();
    const SettingsLoad missing = LoadSettingsFile(path, untouched);
    EXPECT_EQ(missing.result, SettingsLoadResult::CannotOpen);
    EXPECT_EQ(untouched, smallData());

    QString error;
    ASSERT_TRUE(SaveSettingsFile(path, smallData(), error)) << error.toStdString();
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll().toHex(), kSmallFile.toHex());
    // Closed because open() fails on a QFile that is already open, and the same object is opened
    // for writing below.
    file.close();

    SettingsData loaded;
    // Holds with or without normalising, because the texts of smallData() already begin with a
    // capital and have no leading blanks.
    EXPECT_EQ(LoadSettingsFile(path, loaded).result, SettingsLoadResult::Loaded);
    EXPECT_EQ(loaded, smallData());

    // WriteOnly truncates the file, so just the 27 bytes remain: one whole person, and a second
    // that stops after its size.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(kSmallFile.left(27));
    file.close();
    SettingsData partial;
    const SettingsLoad damaged = LoadSettingsFile(path, partial, SettingsReading::AsStored);
    EXPECT_EQ(damaged.result, SettingsLoadResult::Damaged);
    EXPECT_EQ(damaged.damagedAt, SettingsPart::People);
    EXPECT_TRUE(damaged.error.contains(QStringLiteral("Nastr.ini"))) << damaged.error.toStdString();
    EXPECT_EQ(partial, keptOf(SettingsPart::People, 1));

    // A file that cannot be created reports the system's reason and the file's name.
    const QString blocked = dir.filePath(QStringLiteral("no-such-folder/Nastr.ini"));
    EXPECT_FALSE(SaveSettingsFile(blocked, smallData(), error));
    EXPECT_TRUE(error.contains(QStringLiteral("no-such-folder"))) << error.toStdString();
}

TEST(SettingsFile, JsonOfTheStoredValues)
{
    const QJsonObject json = SettingsToJson(smallData());
    // toInt() returns 0 for a JSON true, so the mode has to be written as a number.
    EXPECT_EQ(json.value(QStringLiteral("DispatcherMode")).toInt(), 1);
    EXPECT_EQ(json.value(QStringLiteral("ChairmanName")).toString(), QStringLiteral("Ли"));
    EXPECT_EQ(json.value(QStringLiteral("ChairmanPost")).toString(), QStringLiteral("ПЧ"));
    const QJsonArray people = json.value(QStringLiteral("People")).toArray();
    ASSERT_EQ(people.size(), 2);
    EXPECT_EQ(people[0].toObject().value(QStringLiteral("Name")).toString(), QStringLiteral("Ян"));
    EXPECT_EQ(people[0].toObject().value(QStringLiteral("Post")).toString(), QStringLiteral("ПД"));
    const QJsonObject station = json.value(QStringLiteral("Stations")).toArray().at(0).toObject();
    EXPECT_EQ(station.value(QStringLiteral("Foreman")).toString(), QStringLiteral("Ом"));
    EXPECT_EQ(station.value(QStringLiteral("Section")).toString(), QStringLiteral("3"));
    EXPECT_EQ(station.value(QStringLiteral("Station")).toString(), QStringLiteral("Юг"));
    const QJsonArray defects = json.value(QStringLiteral("ExtraDefects")).toArray();
    ASSERT_EQ(defects.size(), 2);
    EXPECT_EQ(defects[0].toObject().value(QStringLiteral("Text")).toString(),
              QStringLiteral("Ок."));
    EXPECT_EQ(defects[1].toObject().value(QStringLiteral("Days")).toInt(), 300);
    EXPECT_EQ(json.value(QStringLiteral("SkinIndex")).toInt(), 7);
    // With the checks above this rules out an extra key: one for the mode, two for the chairman,
    // three lists and the skin.
    EXPECT_EQ(json.size(), 7);
}

TEST(InitialSettings, The640ByteFileTheInstallerCarries)
{
    // The part before the first defect takes 1 + 3 + 3 + 4 + 4 + 4 = 19 bytes, and its last four,
    // 0e000000, are the last index 14 of 15 defects.
    const QByteArray bytes = InitialSettingsBytes();
    ASSERT_EQ(bytes.size(), 640);
    // mode 0, two empty chairman texts, no people, no stations, 15 additional defects
    EXPECT_EQ(bytes.left(19).toHex(), QByteArray::fromHex("00"
                                                          "010000"
                                                          "010000"
                                                          "ffffffff"
                                                          "ffffffff"
                                                          "0e000000")
                                          .toHex());
    // The first defect: size 49, length 48, "В хвосте ...", 7 days.
    EXPECT_EQ(bytes.mid(19, 3).toHex(), QByteArray("310030"));
    // The text follows the 3 bytes of size and length at 19, and its 48 bytes put the days at 22 +
    // 48 = 70, where 0700 is 7 in little-endian order.
    EXPECT_EQ(bytes.mid(22, 48), cp("В хвосте крестовины установить типовые накладки."));
    EXPECT_EQ(bytes.mid(70, 2).toHex(), QByteArray("0700"));
    // 556 bytes of content: the skin field ends there, zeros follow.
    EXPECT_EQ(bytes.mid(552, 4).toHex(), QByteArray("ffffffff"));
    EXPECT_EQ(bytes.mid(556), QByteArray(84, '\0'));

    SettingsData read;
    ASSERT_TRUE(ReadSettingsBytes(bytes, read, SettingsReading::AsStored).sound());
    EXPECT_FALSE(read.dispatcherMode());
    EXPECT_TRUE(read.ChairmanName.isEmpty());
    EXPECT_TRUE(read.ChairmanPost.isEmpty());
    EXPECT_TRUE(read.People.empty());
    EXPECT_TRUE(read.Stations.empty());
    // The stored bytes ffffffff read as -1, but the check asks for no more than a value outside 0
    // to 26.
    EXPECT_TRUE(read.SkinIndex < 0 || read.SkinIndex > 26) << read.SkinIndex;
    // Listed in file order, which is not alphabetical; reading does not sort.
    const ExtraDefectList expected = {
        {cp("В хвосте крестовины установить типовые накладки."), 7},
        {cp("Очистить полярный изостык от стружки."), 3},
        {cp("Шестидырные накладки закрепить на шесть болтов."), 7},
        {cp("Навести порядок."), 3},
        {cp("Наплавить усовик."), 7},
        {cp("Закрепить станину."), 3},
        {cp("Отрегулировать указатель направления движения."), 3},
        {cp("Наплавить сердечник крестовины."), 7},
        {cp("Отрегулировать стрелочную закладку."), 3},
        {cp("Произвести подрезку балласта."), 14},
        {cp("Убрать регулировочные карточки."), 7},
        {cp("Пополнить балластом."), 21},
        {cp("Отсутствует плечо балластной призмы."), 30},
        {cp("Перешить по ординатам."), 3},
        {cp("Угол в переводной кривой."), 3},
    };
    EXPECT_EQ(read.ExtraDefects, expected);
}

TEST(InitialSettings, TheBuildWritesTheSameFile)
{
    // Both files must already be in the build directory when the test runs; a file that cannot be
    // opened ends the test at once.
    for (const char* relative : {"Nastr.ini", "editor/Nastr.ini"}) {
        QFile file(QDir(QStringLiteral(DORVANT_BUILD_DIR)).filePath(QString::fromUtf8(relative)));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << relative;
        if (QLatin1String(relative) == QLatin1String("Nastr.ini")) {
            EXPECT_EQ(file.readAll(), InitialSettingsBytes());
        } else {
            // The editor's own copy may since hold what it learned; it is a sound file.
            SettingsData read;
            EXPECT_TRUE(ReadSettingsBytes(file.readAll(), read).sound());
        }
    }
}
