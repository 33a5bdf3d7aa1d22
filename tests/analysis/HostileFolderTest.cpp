// Folder scans over a folder that holds more than acts: each bad file is reported once with
// its reason, and only the good acts are counted.
#include "tests/support/HostileFolder.h"
#include "common/platform/FileReading.h"
#include "editor/analysis/ActScan.h"
#include "editor/analysis/DefectRegister.h"
#include "editor/catalogue/PhraseTable.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>

using namespace dorvant;

namespace {

// Stands in for the system's open(): "locked.cod" cannot be opened, as for a user without
// the right to read it (a test run as root reads everything).
int refuseLocked(const char* path, int flags)
{
    if (std::strstr(path, "locked.cod")) {
        errno = EACCES;
        return -1;
    }
    return ::open(path, flags);
}

struct Verdict
{
    int entries = 0;
    std::vector<DamagedAct> damaged;
};

class HostileFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = dir.path();
        ASSERT_TRUE(MakeHostileFolder(folder));
        const ActContent good = HostileGoodAct("Луга");
        QString error;
        ASSERT_TRUE(SaveActFile(folder + u("/locked.cod"), good.header, good.entries, error));
        // The tree scans enter sub-folders: the same kinds of trouble in the archive.
        ASSERT_TRUE(MakeHostileFolder(folder + u("/Отработанные")));
        RegularFileReader::setOpenFunction(refuseLocked);
    }
    void TearDown() override { RegularFileReader::setOpenFunction(nullptr); }

    // Every bad file once, with its reason, in scan order; `prefixes` are the folders.
    void expectReported(const std::vector<DamagedAct>& damaged, const QStringList& prefixes)
    {
        std::vector<std::pair<QString, QString>> expected;
        for (const QString& prefix : prefixes) {
            std::vector<HostileFile> bad = HostileFiles();
            bad.insert(bad.begin() + 1, {"locked.cod", "нет прав на чтение"});
            for (const HostileFile& file : bad) {
                if (prefix != folder && QByteArray(file.name) == "locked.cod") {
                    continue; // only the acts folder has it
                }
                expected.emplace_back(prefix + u("/") + u(file.name), u(file.reason));
            }
        }
        ASSERT_EQ(damaged.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(damaged[i].path, expected[i].first);
            EXPECT_TRUE(damaged[i].error.contains(expected[i].second))
                << damaged[i].error.toStdString();
            EXPECT_TRUE(damaged[i].error.contains(QFileInfo(expected[i].first).fileName()))
                << damaged[i].error.toStdString();
        }
    }

    QTemporaryDir dir;
    QString folder;
};

} // namespace

TEST_F(HostileFolder, EveryScanReportsEachBadFileOnceAndCountsOnlyTheGoodActs)
{
    const QString archive = folder + u("/Отработанные");
    {
        EntryList list;
        std::vector<DayNumber> dates;
        const ScanResult scan = ScanActs(folder, list, dates, 45100);
        // a.cod, b.cod and the Windows-named act; the folder named y.cod is no file.
        EXPECT_EQ(scan.counts.total, 9);
        EXPECT_FALSE(scan.acts.contains(folder + u("/y.cod")));
        EXPECT_TRUE(scan.acts.contains(folder + u("/") + HostileWindowsName()));
        expectReported(scan.damaged, {folder});
    }
    {
        EntryList list;
        const TreeScanResult scan = ScanActTree(folder, list);
        EXPECT_EQ(list.size(), 18u);
        expectReported(scan.damaged, {folder, archive});
    }
    {
        int rows = 0;
        const std::vector<DamagedAct> damaged =
            ReadRegister(folder, PhraseTable::fromCaptionData(), 45100,
                         [&](const std::vector<RegisterRow>& read, const ActContent&) {
                             rows += static_cast<int>(read.size());
                         });
        EXPECT_EQ(rows, 18);
        expectReported(damaged, {folder, archive});
    }
}

TEST(ActFileReading, DamagedOrForeignFilesAreRefusedBeforeTheyCostMemory)
{
    QTemporaryDir dir;
    const ActContent good = HostileGoodAct("Луга");
    const QByteArray bytes = WriteActBytes(good.header, good.entries);
    const struct
    {
        const char* what;
        QByteArray bytes;
        qint64 sparseSize;  // a file of this size with `bytes` at its start
        const char* reason; // nullptr: it loads
    } rows[] = {
        {"a good act", bytes, 0, nullptr},
        {"zero bytes that parse as an act of one entry", QByteArray(50, '\0'), 0, "нулевые байты"},
        {"one byte after the last record", bytes + QByteArray(1, 'x'), 0, "лишние байты: 1"},
        {"a good act followed by a hole of 1 GB", bytes, qint64(1) << 30, "после последней записи"},
        {"a hole of 1 GB", QByteArray(), qint64(1) << 30, "нулевые байты"},
        // Small enough to be read in one go: judged all the same.
        {"a good act followed by a hole of 100 KB", bytes, 100 << 10, "после последней записи"},
        {"a hole of 100 KB", QByteArray(), 100 << 10, "нулевые байты"},
    };
    for (const auto& row : rows) {
        const QString path = dir.filePath(u("act.cod"));
        ASSERT_TRUE(writeAll(path, row.bytes));
        if (row.sparseSize > 0) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite) && file.resize(row.sparseSize));
        }
        ActContent act;
        QString error;
        const ActLoadResult result = LoadActFile(path, act, error);
        if (!row.reason) {
            EXPECT_EQ(result, ActLoadResult::Loaded) << row.what << error.toStdString();
            continue;
        }
        EXPECT_EQ(result, ActLoadResult::Damaged) << row.what;
        EXPECT_TRUE(error.contains(u(row.reason))) << row.what << ": " << error.toStdString();
    }
}
