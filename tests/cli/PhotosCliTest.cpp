// attach, photos and document with pictures, as a user runs them.
#include "common/text/Cp1251.h"
#include "editor/storage/ActFile.h"
#include "editor/storage/ActPhotos.h"
#include "tests/support/CliRunner.h"
#include "tests/support/DocxText.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPictures.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dorvant;

TEST(PhotosCli, AttachListAndPutIntoTheDocument)
{
    QTemporaryDir dir;
    const QString act = dir.filePath(u("ПД-3 15.12.2026.cod"));
    ActHeader header;
    header.InspectionDate = "15.12.2026";
    header.SectionNo = "3";
    header.Station = cp("Луга");
    header.ForemanName = cp("Петров");
    header.ChairmanName = cp("Иванов");
    header.ChairmanPost = cp("ПЧ");
    header.Member1Name = cp("Сидоров");
    header.Member1Post = cp("ПЧЗ");
    EntryList entries(3);
    for (int i = 0; i < 3; ++i) {
        entries[i].Place = cp("Стр.") + QByteArray::number(i + 1);
        entries[i].PhraseCode = 5;
        entries[i].Deadline = 46000;
        entries[i].ResponsibleIndex = 1;
        entries[i].Station = header.Station;
        entries[i].SectionNo = "3";
    }
    QString error;
    ASSERT_TRUE(SaveActFile(act, header, entries, error));
    const QString good = dir.filePath(u("good.jpg"));
    const QString letter = dir.filePath(u("letter.jpg"));
    ASSERT_TRUE(WritePicture(good, EncodedPicture(80, 60, "jpeg")));
    ASSERT_TRUE(writeAll(letter, "not a picture"));

    const struct
    {
        QStringList args;
        int exitCode;
        const char* says;
    } refusals[] = {
        {{u("attach"), act, u("2"), good, letter}, 1, "letter.jpg"},
        {{u("attach"), act, u("4"), good}, 1, "4"},
        {{u("attach"), act, u("x"), good}, 1, "x"},
        {{u("attach"), act, u("2")}, 1, "attach"},
    };
    for (const auto& r : refusals) {
        const CliRun run = cli(r.args);
        EXPECT_EQ(run.exitCode, r.exitCode) << r.args.join(u(" ")).toStdString();
        EXPECT_TRUE(run.err.contains(u(r.says))) << run.err.toStdString();
        EXPECT_FALSE(QFileInfo::exists(PhotoFolderOf(act))) << "nothing attached";
    }

    ASSERT_EQ(cli({u("attach"), act, u("2"), good}).exitCode, 0);
    ASSERT_EQ(cli({u("attach"), act, u("3"), good, u("--after")}).exitCode, 0);
    const CliRun listed = cli({u("photos"), act, u("--json")});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    const QJsonObject json = QJsonDocument::fromJson(listed.out.toUtf8()).object();
    EXPECT_EQ(json[u("Act")].toString(), u("ПД-3 15.12.2026.cod"));
    EXPECT_EQ(json[u("Folder")].toString(), u("ПД-3 15.12.2026.фото"));
    const QJsonArray defects = json[u("Defects")].toArray();
    ASSERT_EQ(defects.size(), 2);
    EXPECT_EQ(defects[0].toObject()[u("Number")].toInt(), 2);
    EXPECT_EQ(defects[0].toObject()[u("Before")].toArray(), QJsonArray{u("good.jpg")});
    EXPECT_EQ(defects[1].toObject()[u("Number")].toInt(), 3);
    EXPECT_EQ(defects[1].toObject()[u("After")].toArray(), QJsonArray{u("good (2).jpg")});
    EXPECT_TRUE(json[u("Unlinked")].toArray().isEmpty());
    EXPECT_TRUE(json[u("Missing")].toArray().isEmpty());

    const QString document = dir.filePath(u("act.doc"));
    const CliRun written = cli({u("document"), act, u("-o"), document});
    ASSERT_EQ(written.exitCode, 0) << written.err.toStdString();
    EXPECT_EQ(QString::fromUtf8(docx_text::documentXml(document)).count(u("<pic:pic>")), 2);
}

TEST(PhotosCli, TwoAttachesAtOnceKeepEveryLink)
{
    QTemporaryDir dir;
    const QString act = dir.filePath(u("a.cod"));
    ActHeader header;
    header.InspectionDate = "15.12.2026";
    header.SectionNo = "3";
    EntryList entries(2);
    for (int i = 0; i < 2; ++i) {
        entries[i].Place = cp("Стр.") + QByteArray::number(i + 1);
        entries[i].PhraseCode = 5;
        entries[i].Deadline = 46000;
        entries[i].SectionNo = "3";
    }
    QString error;
    ASSERT_TRUE(SaveActFile(act, header, entries, error));
    const QString first = dir.filePath(u("first.jpg"));
    const QString second = dir.filePath(u("second.jpg"));
    ASSERT_TRUE(WritePicture(first, EncodedPicture(60, 40, "jpeg")));
    ASSERT_TRUE(WritePicture(second, EncodedPicture(40, 60, "jpeg")));

    constexpr int kRounds = 10;
    for (int round = 0; round < kRounds; ++round) {
        QProcess one;
        QProcess two;
        one.start(QStringLiteral(DORVANT_CLI), {u("attach"), act, u("1"), first});
        two.start(QStringLiteral(DORVANT_CLI), {u("attach"), act, u("2"), second});
        ASSERT_TRUE(one.waitForFinished(30000) && two.waitForFinished(30000));
        EXPECT_EQ(one.exitCode(), 0) << one.readAllStandardError().toStdString();
        EXPECT_EQ(two.exitCode(), 0) << two.readAllStandardError().toStdString();
    }
    const PhotoListing listing = ListPhotos(act, entries);
    EXPECT_EQ(listing.byEntry[0].size(), std::size_t(kRounds));
    EXPECT_EQ(listing.byEntry[1].size(), std::size_t(kRounds));
    EXPECT_TRUE(listing.unlinked.isEmpty()) << listing.unlinked.join(u", ").toStdString();
    EXPECT_TRUE(listing.missing.isEmpty());
}
