// A disk that refuses bytes (full, or over a quota) never turns a save into a reported
// success: the old file stays byte for byte, no temporary file is left, the failure is
// told. Simulated with a file size limit, which holds even for root.
#include "common/platform/AtomicSave.h"
#include "common/platform/Registry.h"
#include "common/platform/ShellLink.h"
#include "common/text/Cp1251.h"
#include "common/text/JsonStream.h"
#include "editor/catalogue/DayOffCalendar.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/storage/ActFile.h"
#include "editor/storage/ActJson.h"
#include "editor/storage/InitialSettings.h"
#include "editor/storage/SettingsFile.h"
#include "editor/word/DocumentModel.h"
#include "editor/word/DocumentRenderer.h"
#include "editor/word/DocxWriter.h"
#include "editor/word/RegisterWorkbook.h"
#include "tests/support/CliRunner.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <set>
#include <sys/resource.h>

using namespace dorvant;

namespace {

constexpr rlim_t kLimit = 64; // bytes: below every file written here

// Runs `work` with writes beyond `limit` bytes of a file refused (EFBIG instead of a
// signal). A write that crosses the limit is cut short at it, as on a disk that fills up
// in the middle of a write.
template <typename Work> auto withFullDisk(Work work, rlim_t limit = kLimit)
{
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    // By default SIGXFSZ ends the process. Both the ignored signal and the limit pass on to child
    // processes, so a command started by `work` meets the same full disk.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    // Only the soft limit is lowered. The hard one stays as it was, since a process without
    // privileges could not raise it again afterwards.
    struct rlimit limited = old;
    limited.rlim_cur = limit;
    setrlimit(RLIMIT_FSIZE, &limited);
    // The limit holds for every file this process writes, so `work` should do the save and nothing
    // else; the result is kept and checked once the limit is lifted. `work` has to return a value.
    auto result = work();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    return result;
}

// An act with one entry, whose deadline 39539 is 1 April 2008.
ActContent smallAct()
{
    ActContent act;
    act.header.InspectionDate = "12.03.2008";
    act.header.SectionNo = "3";
    act.header.Station = cp("Луга");
    act.header.ForemanName = cp("Петров П.П.");
    act.header.ChairmanName = cp("Иванов И.И.");
    act.header.Member1Name = cp("Сидоров С.С.");
    DefectEntry entry;
    entry.Place = cp("Стр.12");
    entry.PhraseCode = 5;
    entry.Deadline = 39539;
    entry.ResponsibleIndex = 1;
    entry.Station = cp("Луга");
    entry.SectionNo = QByteArray("3");
    act.entries.push_back(entry);
    return act;
}

ActContent largeAct(int entries)
{
    ActContent act = smallAct();
    // A copy, not a reference: the clear() below destroys the entry it is taken from.
    const DefectEntry entry = act.entries.front();
    act.entries.clear();
    for (int i = 0; i < entries; ++i) {
        DefectEntry e = entry;
        // Phrase codes run from 1 to 81 and start over: i = 80 gives 81, i = 81 gives 1. With the
        // numbered place this makes the entries differ from one another.
        e.PhraseCode = 1 + i % 81;
        e.Place = cp("Стр.") + QByteArray::number(i);
        act.entries.push_back(e);
    }
    return act;
}

// Four hundred numbered sentences in a single paragraph, so that the document and the PDF have a
// body of some length to be cut in.
DocumentModel longDocument()
{
    DocumentModel model;
    QString text;
    for (int i = 0; i < 400; ++i) {
        text += QStringLiteral("Заменить негодные брусья в крестовинном блоке стрелки %1. ").arg(i);
    }
    // Relies on a new DocumentModel starting with a Paragraph as its first block; std::get throws
    // on any other kind.
    std::get<Paragraph>(model.blocks[0]).insertText(0, text, TextFormat{});
    return model;
}

// Hidden entries are listed because the temporary file of a save begins with a dot; without that
// flag one left behind would go unnoticed.
QStringList folderEntries(const QString& path)
{
    return QDir(path).entryList(QDir::Files | QDir::Dirs | QDir::Hidden | QDir::System |
                                QDir::NoDotAndDotDot);
}

} // namespace

// Every writer of the programs against a disk that fills up at several points through the
// file: the save fails, says so naming the file, and leaves the old file and nothing else;
// with room for exactly the whole file it goes through.
TEST(FullDisk, EveryWriterWritesEveryByteOrFails)
{
    const ActContent act = largeAct(1500);
    const PhraseTable phrases = PhraseTable::fromCaptionData();
    const DocumentModel document = longDocument();
    DefectRegister reg;
    for (int i = 0; i < 300; ++i) {
        RegisterRowsOf(QStringLiteral("ПД-3 12.03.2008.cod"), smallAct(), phrases, 39539, reg.rows);
        // Numbers the row just made, so the call above must leave at least one row in the
        // register.
        reg.rows.back().number = i + 1;
    }
    DayOffCalendar calendar;
    // Every other day, 45000 to 45398: 200 days.
    for (int d = 0; d < 200; ++d) {
        calendar.daysOff.insert(45000 + d * 2);
    }
    // One row for each writer. `save` gets the path and the error text, so that the loop below can
    // treat all of them alike.
    const struct
    {
        const char* name;
        const char* file;
        std::function<bool(const QString&, QString&)> save;
        qint64 slack = 0; // how much the size may differ between two saves
    } writers[] = {
        {"act", "act.cod",
         [&](const QString& path, QString& error) {
             return SaveActFile(path, act.header, act.entries, error);
         }},
        {"settings", "Nastr.ini",
         [](const QString& path, QString& error) {
             return SaveSettingsFile(path, InitialSettingsData(), error);
         }},
        {"act json", "act.json",
         [&](const QString& path, QString& error) {
             // Unlike the writers that take a path, this one streams into the open temporary file,
             // so the caller has to carry a failed write over to the commit.
             AtomicSave file(path);
             if (!file.open(error)) {
                 return false;
             }
             bool written = false;
             {
                 // The inner scope ends the stream before the file it writes to is committed.
                 JsonStream json(file.device());
                 WriteActJson(json, act, phrases, 39539);
                 written = json.flush();
             }
             // commit() is called even when the flush failed: given false, it drops the temporary
             // file, sets the error and returns false. Returning early would leave the error
             // without a message.
             return file.commit(error, written);
         }},
        {"document", "act.doc",
         [&](const QString& path, QString& error) { return WriteDocx(document, path, error); }},
        {"pdf", "act.pdf",
         [&](const QString& path, QString& error) { return ExportPdf(document, path, error); }},
        {"register", "reg.xlsx",
         [&](const QString& path, QString& error) {
             return WriteRegisterWorkbook(reg, {}, path, error);
         },
         // the time of writing is compressed in the book
         256},
        {"calendar", "Праздники.txt",
         [&](const QString& path, QString& error) {
             return SaveWholeFile(path, WriteDayOffCalendar(calendar), error);
         }},
        {"desktop entry", "Тивранда 1.2.desktop",
         [](const QString& path, QString& error) {
             // Asked for as the shortcut "X.lnk", written as "X.desktop".
             return CreateShellLink(path.chopped(8) + u(".lnk"),
                                    {u("Тивранда 1.2"), u("Редактор актов"),
                                     u("/opt/Тивранда 1.2/Dorvant 1.2"), u("/opt/Тивранда 1.2"),
                                     QString(), QString()},
                                    error);
         }},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QString::fromUtf8(w.file));
        QString error;
        // A first save with no limit tells the full size, from which the limits below are worked
        // out.
        ASSERT_TRUE(w.save(path, error)) << error.toStdString();
        const qint64 size = QFileInfo(path).size();
        // For a writer without slack this puts the limits 1 and 100 inside the file, so the loop
        // below cannot pass with nothing tried.
        ASSERT_GT(size, 150);

        const QByteArray old("old");
        // The set drops limits that coincide. A file of 300 bytes gives 1, 100, 150 and 299, with
        // 300 / 3 falling together with 100, and the three larger ones are skipped. The last limit
        // refuses just the final byte when there is no slack.
        for (const qint64 limit :
             std::set<qint64>{1, 100, 4096, 16384, 65536, size / 3, size / 2, size - 1 - w.slack}) {
            // A save may come out smaller than the measured one by the slack, so it could fit
            // within such a limit and rightly succeed.
            if (limit >= size - w.slack) {
                continue;
            }
            SCOPED_TRACE(limit);
            // Written before the limit is set: under a limit of 1 even these three bytes would be
            // refused.
            ASSERT_TRUE(writeAll(path, old));
            // Cleared so that the path looked for below comes from this save and not from an
            // earlier one.
            error.clear();
            const bool saved =
                withFullDisk([&] { return w.save(path, error); }, static_cast<rlim_t>(limit));
            EXPECT_FALSE(saved);
            EXPECT_TRUE(error.contains(QDir::toNativeSeparators(path))) << error.toStdString();
            EXPECT_EQ(readAll(path), old);
            // The target alone is left: the temporary file has to go even though writing it
            // failed.
            EXPECT_EQ(folderEntries(dir.path()), QStringList{QString::fromUtf8(w.file)});
        }
        error.clear();
        // A limit equal to the size still admits the last byte. A writer that needed more room
        // than its finished file, if only for a while, would fail here.
        EXPECT_TRUE(
            withFullDisk([&] { return w.save(path, error); }, static_cast<rlim_t>(size + w.slack)))
            << error.toStdString();
        // With a slack of 0 this asks for exactly the same size.
        EXPECT_NEAR(QFileInfo(path).size(), size, w.slack);
        EXPECT_EQ(folderEntries(dir.path()), QStringList{QString::fromUtf8(w.file)});
    }
}

// The least content of each writer, against one low limit: here the save that fails is the first
// one made to that path, and the same save is then repeated with room.
TEST(FullDisk, EveryWriterKeepsTheOldFileAndSaysSo)
{
    const ActContent act = smallAct();
    const struct
    {
        const char* name;
        const char* file;
        std::function<bool(const QString&, QString&)> save;
    } writers[] = {
        {"act", "act.cod",
         [&](const QString& path, QString& error) {
             return SaveActFile(path, act.header, act.entries, error);
         }},
        {"settings", "Nastr.ini",
         [](const QString& path, QString& error) {
             return SaveSettingsFile(path, InitialSettingsData(), error);
         }},
        {"document", "act.doc",
         [](const QString& path, QString& error) {
             return WriteDocx(DocumentModel(), path, error);
         }},
        {"pdf", "act.pdf",
         [](const QString& path, QString& error) {
             return ExportPdf(DocumentModel(), path, error);
         }},
        {"register", "reg.xlsx",
         [](const QString& path, QString& error) {
             return WriteRegisterWorkbook(DefectRegister{}, {}, path, error);
         }},
        {"any file", "act.json",
         [](const QString& path, QString& error) {
             // 200 bytes, well over the 64 of kLimit.
             return SaveWholeFile(path, QByteArray(200, '{'), error);
         }},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.name);
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString path = dir.filePath(QString::fromLatin1(w.file));
        const QByteArray old("old");
        ASSERT_TRUE(writeAll(path, old));

        QString error;
        // No limit is passed, so kLimit applies.
        const bool saved = withFullDisk([&] { return w.save(path, error); });
        EXPECT_FALSE(saved);
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        EXPECT_EQ(readAll(path), old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QString::fromLatin1(w.file)});

        // With room again the same save goes through.
        EXPECT_TRUE(w.save(path, error)) << error.toStdString();
        // Shows that the file is larger than the limit, so the failure above did come from the
        // missing room.
        EXPECT_GT(readAll(path).size(), qsizetype(kLimit));
    }
}

// The command line reports such a failure with exit status 1.
TEST(FullDisk, TheCommandLineFailsWithStatusOne)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString act = dir.filePath(QStringLiteral("act.cod"));
    QString error;
    ASSERT_TRUE(SaveActFile(act, smallAct().header, smallAct().entries, error));
    const QString json = dir.filePath(QStringLiteral("act.json"));
    // Made while there is still room, since the conversion back to .cod below takes this JSON as
    // its input.
    ASSERT_EQ(cli({QStringLiteral("convert"), act, json}).exitCode, 0);

    // In `args` the target stands as a bare file name. The loop puts the full path in its place,
    // so both spellings must match exactly.
    const struct
    {
        const char* name;
        QStringList args;
        const char* target;
    } runs[] = {
        {"convert to json",
         {QStringLiteral("convert"), act, QStringLiteral("out.json")},
         "out.json"},
        {"convert to cod", {QStringLiteral("convert"), json, QStringLiteral("out.cod")}, "out.cod"},
        {"settings initial",
         {QStringLiteral("settings"), QStringLiteral("initial"), QStringLiteral("-o"),
          QStringLiteral("Nastr.ini")},
         "Nastr.ini"},
        {"document",
         {QStringLiteral("document"), act, QStringLiteral("-o"), QStringLiteral("out.doc")},
         "out.doc"},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        const QString target = dir.filePath(QString::fromLatin1(r.target));
        // Each command finds an older file under the target's name, which it would replace if it
        // succeeded.
        ASSERT_TRUE(writeAll(target, QByteArray("old")));
        QStringList args = r.args;
        for (QString& arg : args) {
            if (arg == QString::fromLatin1(r.target)) {
                arg = target;
            }
        }
        // The command runs as a process of its own and takes over the limit and the ignored signal
        // from this one.
        const CliRun run = withFullDisk([&] { return cli(args); });
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(target)) << run.err.toStdString();
        EXPECT_EQ(readAll(target), QByteArray("old"));
    }
}

// The reported case: an act whose JSON is written in pieces of 64 KiB, the disk filling up
// inside the first piece, at its end, or later.
TEST(FullDisk, ConvertToJsonFailsWhereverTheDiskFillsUp)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString act = dir.filePath(QStringLiteral("big.cod"));
    const QString json = dir.filePath(QStringLiteral("out.json"));
    const ActContent big = largeAct(2000);
    QString error;
    ASSERT_TRUE(SaveActFile(act, big.header, big.entries, error));
    ASSERT_EQ(cli({QStringLiteral("convert"), act, json}).exitCode, 0);
    const QByteArray whole = readAll(json);
    const qint64 size = whole.size();
    // More than three pieces, so half the size lies beyond the first piece, and a failure there is
    // met only by a later write.
    ASSERT_GT(size, 3 * 65536);

    // 65536 ends exactly with the first piece, 65537 lets in one byte of the second, and size - 1
    // refuses only the last byte of all. Checking just the first write, or none after it, would
    // miss the later cases.
    for (const qint64 limit :
         {qint64(4096), qint64(16384), qint64(65536), qint64(65537), size / 2, size - 1}) {
        SCOPED_TRACE(limit);
        ASSERT_TRUE(writeAll(json, QByteArray("old")));
        const CliRun run = withFullDisk(
            [&] {
                return cli({QStringLiteral("convert"), act, json});
            },
            static_cast<rlim_t>(limit));
        EXPECT_EQ(run.exitCode, 1);
        EXPECT_TRUE(run.err.contains(json)) << run.err.toStdString();
        EXPECT_EQ(readAll(json), QByteArray("old"));
        EXPECT_EQ(folderEntries(dir.path()),
                  (QStringList{QStringLiteral("big.cod"), QStringLiteral("out.json")}));
    }
    // Room for exactly the whole file. The result must equal the first conversion byte for byte,
    // so the JSON may hold nothing that changes from run to run.
    const CliRun run = withFullDisk(
        [&] {
            return cli({QStringLiteral("convert"), act, json});
        },
        static_cast<rlim_t>(size));
    EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
    EXPECT_EQ(readAll(json), whole);
}

// The registry's INI files (the installer's uninstall entry, the documents folder): a value
// that does not reach the disk whole is a failure and the file stays as it was.
TEST(FullDisk, RegistryValuesAreWrittenWholeOrNotAtAll)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The registry keeps its files in the temporary folder, so the settings of whoever runs the
    // test are not touched.
    Registry registry(dir.path());
    const QString key =
        QStringLiteral("Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Dorvant 1.2");
    const QString program = u("/home/пользователь/.local/share/Тивранда 1.2/Uninstall_Dorvant 1.2");
    // This first value creates the file; its bytes are what each refused write below has to leave
    // behind.
    ASSERT_TRUE(registry.writeText(RegistryHive::CurrentUser, key, QStringLiteral("DisplayName"),
                                   u("Тивранда 1.2")));
    const QString path = registry.filePath(RegistryHive::CurrentUser);
    const QByteArray before = readAll(path);
    ASSERT_FALSE(before.isEmpty());

    // The last limit has room for the old content and 20 bytes more, which is too little for the
    // new name and its path: the write fails within the added value, not in what was there before.
    for (const rlim_t limit : {rlim_t(1), rlim_t(before.size() / 2), rlim_t(before.size() + 20)}) {
        SCOPED_TRACE(limit);
        EXPECT_FALSE(withFullDisk(
            [&] {
                return registry.writeText(RegistryHive::CurrentUser, key,
                                          QStringLiteral("UninstallString"), program);
            },
            limit));
        EXPECT_EQ(readAll(path), before);
        // Nothing but the INI file itself may remain in the folder.
        EXPECT_EQ(folderEntries(dir.path()), QStringList{QFileInfo(path).fileName()});
    }
    EXPECT_TRUE(registry.writeText(RegistryHive::CurrentUser, key,
                                   QStringLiteral("UninstallString"), program));
    // Both values are read back: the new one is whole, and adding it has not cost the one written
    // first.
    EXPECT_EQ(registry.readText(RegistryHive::CurrentUser, key, QStringLiteral("UninstallString")),
              program);
    EXPECT_EQ(registry.readText(RegistryHive::CurrentUser, key, QStringLiteral("DisplayName")),
              u("Тивранда 1.2"));
}
