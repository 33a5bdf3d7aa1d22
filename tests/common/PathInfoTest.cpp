/*
 * Builds a temporary folder with a file, a subfolder, a FIFO, symbolic links and a hard link, then
 * checks what LookAtPath() reports for their paths. A table covers type, size and errno value; the
 * checks after it cover the modification time and the device and node numbers that tell whether
 * two names are the same file.
 */
#include "common/platform/PathInfo.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace dorvant;

namespace {

QByteArray native(const QTemporaryDir& dir, const char* name)
{
    return QFile::encodeName(dir.filePath(QString::fromUtf8(name)));
}

} // namespace

// Each kind of path a scan meets, links followed, with the size and the time to the
// nanosecond that sync compares.
TEST(PathInfo, SaysWhatAPathIs)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile file(dir.filePath(QStringLiteral("акт.cod")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write("12345"), 5);
    // The file is closed before its times are set: closing writes out buffered bytes, which would
    // move the modification time again.
    file.close();
    // The first entry is the access time, the second the modification time checked below.
    const timespec times[2] = {{1700000000, 123456789}, {1700000000, 123456789}};
    ASSERT_EQ(::utimensat(AT_FDCWD, native(dir, "акт.cod").constData(), times, 0), 0);
    ASSERT_EQ(::mkdir(native(dir, "папка").constData(), 0700), 0);
    ASSERT_EQ(::mkfifo(native(dir, "канал").constData(), 0600), 0);
    ASSERT_EQ(::symlink("акт.cod", native(dir, "ссылка").constData()), 0);
    // Targets are relative to the link's own folder. Nothing named нет is created there, so the
    // link exists but following it gives ENOENT.
    ASSERT_EQ(::symlink("нет", native(dir, "битая").constData()), 0);
    ASSERT_EQ(::link(native(dir, "акт.cod").constData(), native(dir, "вторая").constData()), 0);

    const struct
    {
        const char* name;
        PathInfo::Type type;
        qint64 size;
        int error;
    } rows[] = {
        {"акт.cod", PathInfo::Regular, 5, 0},
        {"ссылка", PathInfo::Regular, 5, 0},
        {"папка", PathInfo::Folder, -1, 0},
        {"канал", PathInfo::Other, 0, 0},
        {"битая", PathInfo::Other, 0, ENOENT},
        {"нет такого", PathInfo::Other, 0, ENOENT},
        {"акт.cod/внутри", PathInfo::Other, 0, ENOTDIR},
    };
    const PathInfo act = LookAtPath(native(dir, "акт.cod"));
    for (const auto& row : rows) {
        const PathInfo info = LookAtPath(native(dir, row.name));
        EXPECT_EQ(info.error, row.error) << row.name;
        EXPECT_EQ(info.ok(), row.error == 0) << row.name;
        if (!info.ok()) {
            continue;
        }
        EXPECT_EQ(info.type, row.type) << row.name;
        // A folder's size depends on the file system, so its row has -1 and the size is not
        // compared.
        if (row.size >= 0) {
            EXPECT_EQ(info.size, row.size) << row.name;
        }
    }
    EXPECT_EQ(act.modifiedNs, 1700000000123456789);
    // One file under two names is one file; another file is not.
    const PathInfo hardLink = LookAtPath(native(dir, "вторая"));
    const PathInfo folder = LookAtPath(native(dir, "папка"));
    EXPECT_EQ(hardLink.device, act.device);
    EXPECT_EQ(hardLink.node, act.node);
    EXPECT_NE(folder.node, act.node);
}
