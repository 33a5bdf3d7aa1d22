/*
 * Checks the binary form of an inspection act byte for byte, and the naming, saving and loading of
 * the files that hold it. The tests build an ActHeader and DefectEntry values, turn them into
 * bytes with WriteActBytes or spell the bytes in hex, and read them back through ReadActBytes,
 * VisitActBytes, LoadActFile or one reused ActFileReader. A failing read must leave the caller's
 * act as it was, so a marker text is planted in the header first. The current folder, the file
 * size limit and folder permissions are changed for a few steps and then put back.
 */
#include "editor/storage/ActFile.h"
#include "common/platform/Registry.h"
#include "common/text/Cp1251.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

using namespace dorvant;

namespace {

// fromHex skips characters that are not hex digits, so the literals can be spaced field by field
// without changing the bytes.
QByteArray hex(const char* text)
{
    return QByteArray::fromHex(text);
}

// Ten empty texts of three bytes each. A text is a little-endian 16-bit size, which is its length
// plus one, then a length byte, then the characters: an empty text is 01 00 00 and "3" is 02 00 01
// 33.
const char* const kEmptyHeader =
    "010000 010000 010000 010000 010000 010000 010000 010000 010000 010000";
// Empty place, code 5, deadline 01.04.2008, responsible 1, not eliminated, empty station,
// section "3".
const char* const kExampleEntry = "010000 05 00000000604EE340 01 0000000000000000 010000 02000133";

// The fields left unset here have to match the zeros and empty texts of kExampleEntry, because the
// struct is compared with what those bytes read back to. Day 39539 is counted from 30.12.1899 and
// is stored as an eight-byte double.
DefectEntry exampleEntry()
{
    DefectEntry entry;
    entry.PhraseCode = 5;
    entry.Deadline = 39539;
    entry.ResponsibleIndex = 1;
    entry.SectionNo = QByteArray("3");
    return entry;
}

} // namespace

// Writing and reading are each checked against the same literal bytes, so a mistake made alike in
// both directions cannot cancel itself out.
TEST(ActFile, WritesTheExampleEntryAsItsTwentyEightBytes)
{
    // The 32-bit count after the header is one less than the number of entries: 00000000 stands
    // for one entry, 01000000 for two, FFFFFFFF (-1) for none.
    const QByteArray expected = hex(kEmptyHeader) + hex("00000000") + hex(kExampleEntry);
    // Place 3 + code 1 + deadline 8 + responsible 1 + elimination 8 + station 3 + section 4 = 28.
    // This guards the literal itself, since fromHex reports no error for a mistyped character.
    ASSERT_EQ(hex(kExampleEntry).size(), 28);
    EXPECT_EQ(WriteActBytes(ActHeader{}, {exampleEntry()}), expected);

    ActContent act;
    QString error;
    ASSERT_TRUE(ReadActBytes(expected, QStringLiteral("a.cod"), act, error)) << error.toStdString();
    ASSERT_EQ(act.entries.size(), 1u);
    EXPECT_EQ(act.entries[0], exampleEntry());
}

// FreeText is stored only for codes 0 and 82..93, ResponsibleText only for index 5 and up;
// what is not stored reads back empty.
TEST(ActFile, StoresConditionalTextsOnlyWhereTheyBelong)
{
    // The rows stand on both sides of each limit: 81 and 94 around the range 82..93, index 4 next
    // to 5. A stored text comes right after the code or index it depends on, so a reader needs
    // that byte before it can tell where the next field begins.
    const struct
    {
        // An int, so that a failure message prints the code as a number; a quint8 would be
        // streamed as a character.
        int code;
        int responsible;
        const char* bytes;
        const char* freeTextBack;
        const char* responsibleTextBack;
    } rows[] = {
        {0, 1, "010000 00 03000261 62 000000000000F03F 01 0000000000000000 010000 02000133", "ab",
         ""},
        {81, 1, "010000 51 000000000000F03F 01 0000000000000000 010000 02000133", "", ""},
        {82, 1, "010000 52 0300026162 000000000000F03F 01 0000000000000000 010000 02000133", "ab",
         ""},
        {93, 1, "010000 5D 0300026162 000000000000F03F 01 0000000000000000 010000 02000133", "ab",
         ""},
        {94, 1, "010000 5E 000000000000F03F 01 0000000000000000 010000 02000133", "", ""},
        {5, 4, "010000 05 000000000000F03F 04 0000000000000000 010000 02000133", "", ""},
        {5, 5, "010000 05 000000000000F03F 05 0300026364 0000000000000000 010000 02000133", "",
         "cd"},
    };
    for (const auto& row : rows) {
        DefectEntry entry;
        entry.PhraseCode = static_cast<quint8>(row.code);
        // Both texts are set in every row, so it is the writer that has to leave out the ones the
        // code or index does not use.
        entry.FreeText = QByteArray("ab");
        entry.Deadline = 1; // 31.12.1899: the double 1.0
        entry.ResponsibleIndex = static_cast<quint8>(row.responsible);
        entry.ResponsibleText = QByteArray("cd");
        entry.SectionNo = QByteArray("3");
        const QByteArray file = hex(kEmptyHeader) + hex("00000000") + hex(row.bytes);
        EXPECT_EQ(WriteActBytes(ActHeader{}, {entry}).toHex(' '), file.toHex(' '))
            << "code " << row.code << " index " << row.responsible;

        ActContent act;
        QString error;
        ASSERT_TRUE(ReadActBytes(file, QStringLiteral("a.cod"), act, error)) << error.toStdString();
        ASSERT_EQ(act.entries.size(), 1u);
        EXPECT_EQ(act.entries[0].FreeText.text(), QByteArray(row.freeTextBack)) << row.code;
        EXPECT_EQ(act.entries[0].ResponsibleText.text(), QByteArray(row.responsibleTextBack));
        EXPECT_EQ(act.entries[0].PhraseCode, row.code);
        EXPECT_EQ(act.entries[0].ResponsibleIndex, row.responsible);
    }
}

TEST(ActFile, HeaderTextsAreCutTo250Bytes)
{
    ActHeader header;
    header.InspectionDate = cp("ПЧ");
    // 300 bytes is over the limit and 250 exactly on it. Both texts end up with the length byte FA
    // (250) and the size FB 00 (251).
    header.Station = QByteArray(300, 'a');
    header.Member2Post = QByteArray(250, 'b');
    // CF D7 is "ПЧ" in code page 1251. After the station come six empty names and posts, then
    // Member2Post as the last header field, then the count of an act without entries.
    const QByteArray expected = hex("030002CFD7") + hex("010000") + hex("FB00FA") +
                                QByteArray(250, 'a') +
                                hex("010000 010000 010000 010000 010000 010000") + hex("FB00FA") +
                                QByteArray(250, 'b') + hex("FFFFFFFF");
    EXPECT_EQ(WriteActBytes(header, {}).toHex(' '), expected.toHex(' '));

    ActContent act;
    QString error;
    ASSERT_TRUE(ReadActBytes(expected, QStringLiteral("a.cod"), act, error));
    EXPECT_EQ(act.header.Station, QByteArray(250, 'a'));
    EXPECT_EQ(act.header.InspectionDate, cp("ПЧ"));
    EXPECT_TRUE(act.entries.empty());
}

namespace {

// Entries whose free texts and responsible's names come and go from one to the next.
QByteArray variedAct()
{
    // The first entry stores a free text and a name, the second neither, the third a free text
    // again because its code is 87. A reader that reuses one entry object and does not clear it
    // would show leftovers here.
    ActHeader header;
    header.InspectionDate = QByteArray("12.03.2008");
    EntryList entries(4);
    entries[0].PhraseCode = 0;
    entries[0].FreeText = cp("Убрать мусор.");
    entries[0].ResponsibleIndex = 6;
    entries[0].ResponsibleText = cp("Сидоров");
    entries[1].PhraseCode = 5;
    entries[1].ResponsibleIndex = 2;
    entries[2].PhraseCode = 87;
    entries[2].FreeText = cp("6 мм.");
    entries[2].EliminationDate = 39530;
    entries[3].Place = cp("Стр.1");
    return WriteActBytes(header, entries);
}

} // namespace

// A damaged file is rejected whole, with the file and the place of the damage named.
TEST(ActFile, RejectsDamagedFilesWhole)
{
    // Header with the date 12.03.2008 (40 bytes), count 1 (two entries), two example entries.
    const QByteArray header = hex("0B000A") + QByteArray("12.03.2008") +
                              hex("010000 010000 010000 010000 010000 010000 010000 010000 010000");
    // 13 bytes for the date and nine empty texts of 3 bytes. The offsets in the rows rest on this
    // sum: the count is at 40, the first entry at 44, the second at 72, the end at 100.
    ASSERT_EQ(header.size(), 40);
    const QByteArray good = header + hex("01000000") + hex(kExampleEntry) + hex(kExampleEntry);
    ASSERT_EQ(good.size(), 100);

    // Overwrites bytes in a copy of the good file and keeps its length, so the offsets of the
    // other fields still hold.
    auto patched = [&](int offset, const char* bytes) {
        QByteArray copy = good;
        const QByteArray patch = hex(bytes);
        copy.replace(offset, patch.size(), patch);
        return copy;
    };
    // A cut is reported where the unreadable field starts: 20 bytes leave one byte of the size at
    // 19, 42 leave half of the count at 40, 96 end right before the last section number. With 72
    // bytes, 28 remain after the count; the shortest record takes 27, so two cannot fit and the
    // count is refused. FFFFFF7F is 2147483647, and adding one must give 2147483648 without
    // wrapping. A size of 252 is one more than 250 characters need. The bytes ending in F87F are a
    // NaN.
    const struct
    {
        const char* what;
        QByteArray bytes;
        // The message must contain both parts. A negative count means no entries, -7 as well as
        // -1, so those two rows load; with an entry behind the -7, its 28 bytes are reported as
        // left over.
        const char* errorParts[2]; // empty when the file must load
        size_t entries;
    } rows[] = {
        {"empty file", QByteArray(), {"обрывается на байте 0", "дата проверки"}, 0},
        {"cut in the header", good.left(20), {"обрывается на байте 19", "ФИО ПД"}, 0},
        {"cut before the count", good.left(42), {"обрывается на байте 40", "число записей"}, 0},
        {"cut in the last entry",
         good.left(96),
         {"запись 2 из 2", "обрывается на байте 96 (номер околотка)"},
         0},
        {"count the rest cannot hold", good.left(72), {"число записей 2", "28 байт"}, 0},
        {"huge count", patched(40, "FFFFFF7F"), {"число записей 2147483648", "на байте 40"}, 0},
        {"header size 252", patched(0, "FC00"), {"252", "дата проверки"}, 0},
        {"entry size 252", patched(44, "FC00"), {"запись 1 из 2", "252"}, 0},
        {"deadline not a number",
         patched(48, "000000000000F87F"),
         {"запись 1 из 2", "недопустимая дата на байте 48 (срок)"},
         0},
        {"count -1", header + hex("FFFFFFFF"), {nullptr, nullptr}, 0},
        {"count -7", header + hex("F9FFFFFF"), {nullptr, nullptr}, 0},
        {"count -7 with bytes after it",
         header + hex("F9FFFFFF") + hex(kExampleEntry),
         {"после последней записи", "28"},
         0},
        {"bytes after the last entry", good + hex("0000"), {"после последней записи", "2"}, 0},
        {"the good file", good, {nullptr, nullptr}, 2},
        {"texts in one entry and none in the next", variedAct(), {nullptr, nullptr}, 4},
    };
    for (const auto& row : rows) {
        ActContent act;
        // A reader that filled in the header before it came upon the damage would overwrite this
        // marker.
        act.header.Station = QByteArray("untouched");
        QString error;
        const bool ok = ReadActBytes(row.bytes, QStringLiteral("ПД-3 12.03.2008.cod"), act, error);

        // Entry by entry: the same entries and the same verdict, and nothing handed over from
        // a damaged file.
        ActHeader visitedHeader;
        // The same marker as in act, so that the two headers can be compared whether the file
        // loads or not.
        visitedHeader.Station = QByteArray("untouched");
        EntryList visited;
        QString visitError;
        // In the row cut at byte 96 the first entry is intact, yet the visitor must not receive
        // it. The bytes therefore have to be checked to the end before the first call of the
        // visitor.
        EXPECT_EQ(VisitActBytes(
                      row.bytes, QStringLiteral("ПД-3 12.03.2008.cod"), visitedHeader,
                      [&](const DefectEntry& entry) { visited.push_back(entry); }, visitError),
                  ok)
            << row.what;
        EXPECT_EQ(visitError, error) << row.what;
        EXPECT_EQ(visitedHeader, act.header) << row.what;
        EXPECT_EQ(visited, act.entries) << row.what;

        if (row.errorParts[0] == nullptr) {
            ASSERT_TRUE(ok) << row.what << ": " << error.toStdString();
            // Each row that loads has this date: the shared header and variedAct both set it.
            EXPECT_EQ(act.header.InspectionDate, QByteArray("12.03.2008")) << row.what;
            EXPECT_EQ(act.entries.size(), row.entries) << row.what;
            continue;
        }
        EXPECT_FALSE(ok) << row.what;
        EXPECT_EQ(act.header.Station, QByteArray("untouched")) << row.what;
        EXPECT_TRUE(act.entries.empty()) << row.what;
        EXPECT_TRUE(error.contains(QStringLiteral("«ПД-3 12.03.2008.cod» повреждён")))
            << error.toStdString();
        for (const char* part : row.errorParts) {
            EXPECT_TRUE(error.contains(QString::fromUtf8(part)))
                << row.what << ": " << error.toStdString();
        }
    }
}

// One reader over many files reads each as a reader of its own would: nothing of the act
// before shows through (texts present in one entry and absent in the next, fewer or more
// entries), and what a caller kept of an earlier act does not change.
TEST(ActFile, AReaderOfManyFilesReadsEachAsAlone)
{
    QTemporaryDir tmp;
    ActHeader header;
    header.InspectionDate = QByteArray("01.03.2008");
    header.Member2Post = cp("Мастер");
    DefectEntry full = exampleEntry();
    full.Place = QByteArray(150, 'p');
    // Code 0 and index 5 cause both optional texts to be stored, so one entry takes up to 153 + 1
    // + 253 + 8 + 1 + 153 + 8 + 10 + 4 = 591 bytes, and 5000 of them come to nearly three
    // megabytes.
    full.PhraseCode = 0;
    full.FreeText = QByteArray(250, 'f');
    full.ResponsibleIndex = 5;
    full.ResponsibleText = QByteArray(150, 'r');
    full.Station = cp("Луговая");
    full.EliminationDate = 39530;
    const QByteArray five = WriteActBytes(header, EntryList(5, full));
    // The order matters: long texts come before short or absent ones, and a damaged and an empty
    // act follow full ones. The loaded counts run 5, 4, 1, then 0, 7, 5000, 4, 5. Cutting three
    // bytes leaves a single byte of the last section number (02 00 01 33), which makes that file a
    // damaged one.
    const QByteArray files[] = {
        five,
        variedAct(),
        WriteActBytes(ActHeader{}, {exampleEntry()}),
        five.left(five.size() - 3),
        hex(kEmptyHeader) + hex("FFFFFFFF"),
        WriteActBytes(header, EntryList(7, exampleEntry())),
        // Megabytes: read by its head first, and not kept for the acts after it.
        WriteActBytes(header, EntryList(5000, full)),
        variedAct(),
        five,
    };
    ActFileReader reader;
    ActContent first;
    for (std::size_t i = 0; i < std::size(files); ++i) {
        SCOPED_TRACE(i);
        const QString path = tmp.filePath(QStringLiteral("%1.cod").arg(i));
        ASSERT_TRUE(writeAll(path, files[i]));
        ActContent alone;
        QString aloneError;
        // LoadActFile into a fresh ActContent is the reference for what the shared reader has to
        // give.
        const ActLoadResult expected = LoadActFile(path, alone, aloneError);
        QString error;
        // The path goes in twice, as the file system's encoded bytes and as a QString. The message
        // has to equal the one from LoadActFile, which gets the QString alone.
        ASSERT_EQ(reader.load(QFile::encodeName(path), path, error), expected);
        EXPECT_EQ(error, aloneError);
        if (expected == ActLoadResult::Loaded) {
            EXPECT_EQ(reader.act().header, alone.header);
            EXPECT_EQ(reader.act().entries, alone.entries);
        }
        // This copy is looked at again after the later loads, so it would show if it still shared
        // storage with the reader.
        if (i == 0) {
            first = reader.act();
        }
    }
    EXPECT_EQ(first.header, header);
    EXPECT_EQ(first.entries, EntryList(5, full));
}

TEST(ActFile, FileNameStaysInItsFolder)
{
    // Slashes and backslashes become underscores while dots stay: "../../etc" turns into
    // ".._.._etc", a single name component instead of a way up. An empty section leaves nothing
    // after the dash.
    const struct
    {
        const char* section;
        const char* date;
        const char* name;
    } rows[] = {
        {"3", "12.03.2008", "ПД-3 12.03.2008.cod"},     {"", "12.03.2008", "ПД- 12.03.2008.cod"},
        {"1/2", "12.03.2008", "ПД-1_2 12.03.2008.cod"}, {"..", "../../etc", "ПД-.. .._.._etc.cod"},
        {"4\\", "12.03.2008", "ПД-4_ 12.03.2008.cod"},
    };
    for (const auto& row : rows) {
        ActHeader header;
        header.SectionNo = cp(row.section);
        header.InspectionDate = cp(row.date);
        const QString name = ActFileName(header);
        EXPECT_EQ(name, QString::fromUtf8(row.name));
        // absolutePath works on the text of the path and needs no such file to exist. A separator
        // left in the name would make the result another folder.
        EXPECT_EQ(QFileInfo(QStringLiteral("/acts/") + name).absolutePath(),
                  QStringLiteral("/acts"));
    }
}

TEST(ActFile, ActsFolderComesFromTheDocumentsValue)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // The registry is kept under the temporary folder, so it goes away together with the test's
    // other files.
    Registry registry(tmp.filePath(QStringLiteral("registry")));
    // ASSERT_TRUE can be used only in a function that returns void, so this lambda must not return
    // a value.
    auto setPersonal = [&](const QString& value) {
        ASSERT_TRUE(registry.writeText(RegistryHive::CurrentUser, ShellFoldersKey,
                                       QStringLiteral("Personal"), value));
    };
    ASSERT_TRUE(QDir(tmp.path()).mkdir(QStringLiteral("docs")));
    const QString docs = tmp.filePath(QStringLiteral("docs"));
    QString error;

    // Naming the folder makes nothing; the first save makes it.
    setPersonal(docs);
    EXPECT_EQ(ActsFolder(registry), docs + QStringLiteral("/Тивранда"));
    EXPECT_FALSE(QFileInfo::exists(docs + QStringLiteral("/Тивранда")));
    EXPECT_TRUE(MakeActsFolder(ActsFolder(registry), error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(docs + QStringLiteral("/Тивранда")).isDir());

    // A slash at the end of the value must not be doubled in the result.
    setPersonal(docs + QLatin1Char('/'));
    EXPECT_EQ(ActsFolder(registry), docs + QStringLiteral("/Тивранда"));

    // A fresh account has no documents folder yet: every missing level is made.
    const QString deep = tmp.filePath(QStringLiteral("absent/docs"));
    // Three levels are missing here: absent, docs and the acts folder itself.
    setPersonal(deep);
    EXPECT_EQ(ActsFolder(registry), deep + QStringLiteral("/Тивранда"));
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("absent"))));
    EXPECT_TRUE(MakeActsFolder(ActsFolder(registry), error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(deep + QStringLiteral("/Тивранда")).isDir());

    // A level that is a file: told, naming the folder.
    ASSERT_TRUE(writeAll(tmp.filePath(QStringLiteral("file")), "not a folder"));
    // The parent is an ordinary file, so no folder can be made below it.
    const QString blocked = tmp.filePath(QStringLiteral("file/Тивранда"));
    EXPECT_FALSE(MakeActsFolder(blocked, error));
    EXPECT_TRUE(error.contains(blocked)) << error.toStdString();

    // An empty value stands for the relative folder net/Тивранда.
    const QString previous = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(tmp.path()));
    setPersonal(QString());
    EXPECT_EQ(ActsFolder(registry), QStringLiteral("net/Тивранда"));
    EXPECT_TRUE(MakeActsFolder(ActsFolder(registry), error)) << error.toStdString();
    EXPECT_TRUE(QFileInfo(tmp.filePath(QStringLiteral("net/Тивранда"))).isDir());
    QDir::setCurrent(previous);
}

// Two stations inspected by one section on one day: the second act gets its own file.
TEST(ActFile, ANewActNeverTakesTheNameOfAnother)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    ActHeader header;
    header.SectionNo = "3";
    header.InspectionDate = "12.03.2008";
    const struct
    {
        std::vector<const char*> existing;
        const char* expected;
    } cases[] = {
        {{}, "ПД-3 12.03.2008.cod"},
        {{"ПД-3 12.03.2008.cod"}, "ПД-3 12.03.2008 (2).cod"},
        {{"ПД-3 12.03.2008.cod", "ПД-3 12.03.2008 (2).cod"}, "ПД-3 12.03.2008 (3).cod"},
        // A gap is filled; the document of an act does not hold its name.
        {{"ПД-3 12.03.2008.cod", "ПД-3 12.03.2008 (3).cod"}, "ПД-3 12.03.2008 (2).cod"},
        {{"ПД-3 12.03.2008.doc"}, "ПД-3 12.03.2008.cod"},
    };
    for (const auto& c : cases) {
        // A new folder for each case keeps the files of one from taking names in the next.
        // QTemporaryDir replaces XXXXXX with characters that make the name unique.
        QTemporaryDir folder(tmp.filePath(QStringLiteral("acts-XXXXXX")));
        for (const char* name : c.existing) {
            QFile file(folder.filePath(QString::fromUtf8(name)));
            // Opening for writing creates the file. It stays empty, since what counts here is that
            // the name exists.
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        }
        // The plain name comes first, then (2), (3) and so on, up to the first that is free.
        EXPECT_EQ(FreeActPath(folder.path(), header),
                  folder.filePath(QString::fromUtf8(c.expected)))
            << c.expected;
    }
}

// A section or date too long for a file name: the name is cut to fit, keeps its extension,
// and two such acts still get two files.
TEST(ActFile, LongNamesAreCutToFitAndStayDistinct)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    // The letter 0x0416 is one byte in code page 1251 but two in UTF-8, so 150 of them make 300
    // bytes of file name. The "1" in the last case shifts the letters by one byte: whether a byte
    // limit among them is odd or even, it falls inside a letter in one of the two Cyrillic cases.
    const struct
    {
        const char* name;
        QByteArray section;
    } cases[] = {
        {"300 digits", QByteArray(300, '3')},
        {"150 Cyrillic letters (300 bytes)", cp(QString(150, QChar(0x0416)).toUtf8().constData())},
        {"odd room for two-byte letters",
         QByteArray("1") + cp(QString(200, QChar(0x0416)).toUtf8().constData())},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder(tmp.filePath(QStringLiteral("acts-XXXXXX")));
        ActHeader header;
        header.SectionNo = c.section;
        header.InspectionDate = "12.03.2008";
        EntryList entries(1);
        QStringList saved;
        // The first act must be saved before the second path is asked for, because a name is taken
        // only once its file exists. Saving also proves that the file system accepts the name.
        for (int copy = 0; copy < 2; ++copy) {
            const QString path = FreeActPath(folder.path(), header);
            QString error;
            ASSERT_TRUE(SaveActFile(path, header, entries, error)) << error.toStdString();
            saved << QFileInfo(path).fileName();
        }
        ASSERT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 2);
        for (const QString& name : saved) {
            // Linux file systems commonly allow 255 bytes for one name, counted in bytes and not
            // in letters. The lower bound of 240 shows that the cut is not much deeper than
            // needed.
            EXPECT_LE(name.toUtf8().size(), 255);
            EXPECT_GT(name.toUtf8().size(), 240);
            EXPECT_TRUE(name.startsWith(QStringLiteral("ПД-")));
            EXPECT_TRUE(name.endsWith(QStringLiteral(".cod")));
            // Half of a two-byte letter would decode to the replacement character.
            EXPECT_FALSE(name.contains(QChar::ReplacementCharacter));
        }
        // The number has to survive the cut, or the second act would get the path of the first.
        EXPECT_TRUE(saved[1].endsWith(QStringLiteral(" (2).cod")));
    }
}

TEST(ActFile, SaveReplacesTheWholeFileAndLoadReadsItBack)
{
    QTemporaryDir tmp;
    const QString path = tmp.filePath(QStringLiteral("ПД-3 12.03.2008.cod"));
    ActHeader header;
    header.InspectionDate = QByteArray("12.03.2008");
    header.Station = cp("Луговая");
    EntryList entries(3, exampleEntry());
    entries[2].PhraseCode = 0;
    entries[2].FreeText = cp("Убрать мусор.");

    QString error;
    ASSERT_TRUE(SaveActFile(path, header, entries, error)) << error.toStdString();
    EXPECT_EQ(readAll(path), WriteActBytes(header, entries));
    ActContent act;
    ASSERT_EQ(LoadActFile(path, act, error), ActLoadResult::Loaded) << error.toStdString();
    EXPECT_EQ(act.header, header);
    EXPECT_EQ(act.entries, entries);

    // Three entries shrink to one, so the file has to become shorter. Bytes left over from the
    // longer act would fail the comparison.
    entries.resize(1);
    ASSERT_TRUE(SaveActFile(path, header, entries, error));
    EXPECT_EQ(readAll(path), WriteActBytes(header, entries));

    // A missing file and a damaged one give different results, but both messages name the full
    // path.
    EXPECT_EQ(LoadActFile(tmp.filePath(QStringLiteral("нет.cod")), act, error),
              ActLoadResult::CannotOpen);
    EXPECT_TRUE(error.contains(tmp.filePath(QStringLiteral("нет.cod"))));

    const QString broken = tmp.filePath(QStringLiteral("broken.cod"));
    // Seven bytes hold two empty texts and one byte of the third text's size, so the damage lies
    // in the header.
    ASSERT_TRUE(writeAll(broken, hex(kEmptyHeader).left(7)));
    act.header.Station = QByteArray("untouched");
    EXPECT_EQ(LoadActFile(broken, act, error), ActLoadResult::Damaged);
    EXPECT_TRUE(error.contains(broken));
    EXPECT_EQ(act.header.Station, QByteArray("untouched"));
}

// A save that fails leaves the previous file exactly as it was.
TEST(ActFile, FailedSaveKeepsTheOldFile)
{
    QTemporaryDir tmp;
    ActHeader header;
    header.InspectionDate = QByteArray("12.03.2008");
    // The small act takes 40 + 4 + 28 = 72 bytes and the big one 40 + 4 + 2000 * 28 = 56044, so
    // the limit of 4096 set below stops the big one part of the way through.
    const EntryList small{exampleEntry()};
    const EntryList big(2000, exampleEntry());

    // Into a folder that does not exist: nothing is created.
    QString error;
    // Saving makes no folders; that is left to MakeActsFolder.
    const QString missing = tmp.filePath(QStringLiteral("missing/a.cod"));
    EXPECT_FALSE(SaveActFile(missing, header, small, error));
    EXPECT_TRUE(error.contains(missing)) << error.toStdString();
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath(QStringLiteral("missing"))));

    const QString path = tmp.filePath(QStringLiteral("a.cod"));
    ASSERT_TRUE(SaveActFile(path, header, small, error));
    const QByteArray before = readAll(path);

    // The disk refuses the bytes half-way (a file size limit holds even for root).
    {
        struct rlimit old;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        // Writing past RLIMIT_FSIZE raises SIGXFSZ, which ends the process by default. Once the
        // signal is ignored, the write fails with an error instead, and SaveActFile can report it.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = old;
        // Only the soft limit is lowered, because a process without privileges cannot raise its
        // hard limit again.
        limited.rlim_cur = 4096;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        error.clear();
        // The result is kept and checked after the limit and the handler are back, since the limit
        // applies to every file the process writes, a test log included.
        const bool saved = SaveActFile(path, header, big, error);
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(saved);
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        EXPECT_EQ(readAll(path), before);
        // What the failed save had begun to write must not stay beside the old file.
        EXPECT_EQ(QDir(tmp.path()).entryList(QDir::Files), QStringList{QStringLiteral("a.cod")});
    }

    // A folder the user may not write into (root may write anywhere).
    if (geteuid() != 0) {
        // Without the write bit no file can be created or renamed in the folder. The execute bit
        // stays, so that a.cod can still be reached by its path.
        ASSERT_TRUE(
            QFile::setPermissions(tmp.path(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        EXPECT_FALSE(SaveActFile(path, header, big, error));
        // The write bit comes back because QTemporaryDir needs it to delete what the folder holds.
        QFile::setPermissions(tmp.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ExeOwner);
        EXPECT_EQ(readAll(path), before);
    }
}
