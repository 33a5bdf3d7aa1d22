// A disk that refuses bytes (full, or over a quota) never turns a save into a reported
// success: the old file stays byte for byte, no temporary file is left, the failure is
// told. Simulated with a file size limit, which holds even for root.
#include "common/platform/AtomicSave.h"
#include "common/text/Cp1251.h"
#include "editor/storage/ActFile.h"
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

#include <csignal>
#include <functional>
#include <sys/resource.h>

using namespace dorvant;

namespace {

constexpr rlim_t kLimit = 64; // bytes: below every file written here

// Runs `work` with writes beyond kLimit bytes refused (EFBIG instead of a signal).
template <typename Work> auto withFullDisk(Work work)
{
    struct rlimit old;
    getrlimit(RLIMIT_FSIZE, &old);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit limited = old;
    limited.rlim_cur = kLimit;
    setrlimit(RLIMIT_FSIZE, &limited);
    auto result = work();
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    return result;
}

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

} // namespace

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
        const bool saved = withFullDisk([&] { return w.save(path, error); });
        EXPECT_FALSE(saved);
        EXPECT_TRUE(error.contains(path)) << error.toStdString();
        EXPECT_EQ(readAll(path), old);
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden),
                  QStringList{QString::fromLatin1(w.file)});

        // With room again the same save goes through.
        EXPECT_TRUE(w.save(path, error)) << error.toStdString();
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
    ASSERT_EQ(cli({QStringLiteral("convert"), act, json}).exitCode, 0);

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
        ASSERT_TRUE(writeAll(target, QByteArray("old")));
        QStringList args = r.args;
        for (QString& arg : args) {
            if (arg == QString::fromLatin1(r.target)) {
                arg = target;
            }
        }
        const CliRun run = withFullDisk([&] { return cli(args); });
        EXPECT_EQ(run.exitCode, 1) << run.err.toStdString();
        EXPECT_TRUE(run.err.contains(target)) << run.err.toStdString();
        EXPECT_EQ(readAll(target), QByteArray("old"));
    }
}
