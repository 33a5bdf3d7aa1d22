// attach, photos, document and register over photo folders that hold what they should not.
#include "common/text/Cp1251.h"
#include "editor/storage/ActFile.h"
#include "editor/storage/ActPhotos.h"
#include "tests/support/CliRunner.h"
#include "tests/support/DocxText.h"
#include "tests/support/HostilePhotoFolder.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dorvant;

namespace {

// The two entries differ only in Place, and both carry the station and section of the header.
// Every case attaches to this act, so two entries are enough for the photo folder to belong to one
// of several.
ActContent actWithCommission()
{
    ActContent act;
    act.header.InspectionDate = "15.12.2026";
    act.header.SectionNo = "3";
    act.header.Station = cp("Луга");
    act.header.ForemanName = cp("Петров");
    act.header.ChairmanName = cp("Иванов");
    act.header.ChairmanPost = cp("ПЧ");
    act.header.Member1Name = cp("Сидоров");
    act.header.Member1Post = cp("ПЧЗ");
    // i + 1 gives the places "Стр.1" and "Стр.2".
    for (int i = 0; i < 2; ++i) {
        DefectEntry e;
        e.Place = cp("Стр.") + QByteArray::number(i + 1);
        e.PhraseCode = 5;
        e.Deadline = 46000;
        e.ResponsibleIndex = 1;
        e.Station = act.header.Station;
        e.SectionNo = "3";
        act.entries.push_back(e);
    }
    return act;
}

// A run that must end within seconds, whatever the folder holds.
CliRun timedCli(const QStringList& args, const char* what)
{
    QElapsedTimer timer;
    timer.start();
    const CliRun run = cli(args);
    // The time is read after cli() has returned, so this catches a slow run, while exit code -1 is
    // taken as one that did not end by itself. Both checks are non-fatal, so the caller still gets
    // the run and goes on with its own checks.
    EXPECT_LT(timer.elapsed(), 20000) << what << ": " << args.first().toStdString();
    EXPECT_NE(run.exitCode, -1) << what << ": " << args.first().toStdString() << " hung";
    return run;
}

} // namespace

TEST(HostilePhotoFolders, EveryCommandEndsSaysWhyAndStaysInsideTheFolder)
{
    QTemporaryDir root;
    const QString acts = root.filePath(u("acts"));
    const QString outside = root.filePath(u("outside"));
    const QString act = acts + u("/ПД-3 15.12.2026.cod");
    ASSERT_TRUE(QDir().mkpath(acts) && QDir().mkpath(root.filePath(u("src"))));
    const ActContent content = actWithCommission();
    QString error;
    ASSERT_TRUE(SaveActFile(act, content.header, content.entries, error));
    // The two pictures differ in shape, 60 by 40 and 40 by 60. The first is attached while the
    // folder is still ordinary, the second through the command once the case has spoilt it.
    const QString good = root.filePath(u("src/good.jpg"));
    const QString planted = root.filePath(u("src/planted.jpg"));
    ASSERT_TRUE(WritePicture(good, EncodedPicture(60, 40, "jpeg")));
    ASSERT_TRUE(WritePicture(planted, EncodedPicture(40, 60, "jpeg")));
    const QString document = root.filePath(u("act.doc"));
    const QString book = root.filePath(u("register.xlsx"));

    for (const hostile_photos::Case& c : hostile_photos::Cases()) {
        SCOPED_TRACE(c.what);
        // The order matters: clear what the previous case left, make the outside folder, attach
        // good.jpg to a sound photo folder, and only then let the case spoil it.
        hostile_photos::Reset(act, outside);
        ASSERT_TRUE(hostile_photos::MakeOutside(outside));
        ASSERT_TRUE(AttachPhotos(act, content.entries, 0, {good}, false, error))
            << error.toStdString();
        ASSERT_TRUE(c.make(act, outside));
        // Taken after c.make, which is handed the outside folder too and may fill it. What the
        // four commands below do is then the sole cause of a difference.
        const auto before = hostile_photos::Snapshot(outside);
        // Checks the reason only for the stages named in c.reports. A case with just the Listing
        // bit is checked after photos and register but not after attach; a case without a reason
        // is not checked here at all.
        const auto says = [&](const CliRun& run, unsigned when, const QString& more = {}) {
            if (c.reason && (c.reports & when)) {
                EXPECT_TRUE((run.err + run.out + more).contains(u(c.reason)))
                    << run.err.toStdString() << run.out.toStdString();
            }
        };

        const CliRun attached = timedCli({u("attach"), act, u("1"), planted}, c.what);
        EXPECT_EQ(attached.exitCode, (c.reports & hostile_photos::Attach) ? 1 : 0)
            << attached.err.toStdString();
        says(attached, hostile_photos::Attach);

        const CliRun listed = timedCli({u("photos"), act, u("--json")}, c.what);
        EXPECT_EQ(listed.exitCode, 0) << listed.err.toStdString();
        EXPECT_FALSE(QJsonDocument::fromJson(listed.out.toUtf8()).isNull());
        says(listed, hostile_photos::Listing);

        // Without this a document left by the previous case could be read as the result of this
        // one.
        QFile::remove(document);
        const CliRun written = timedCli({u("document"), act, u("-o"), document}, c.what);
        EXPECT_EQ(written.exitCode, 0) << written.err.toStdString();
        const QString xml = QString::fromUtf8(docx_text::documentXml(document));
        // The reason may stand in the document itself instead of the program's output, so its XML
        // is searched as well.
        says(written, hostile_photos::Decoding, xml);
        // Only the pictures of the folder: nothing from outside is embedded.
        EXPECT_EQ(xml.count(u("<pic:pic>")), (c.reports & hostile_photos::Attach) ? 0 : 2);

        const CliRun registered = timedCli({u("register"), acts, u("-o"), book}, c.what);
        EXPECT_EQ(registered.exitCode, 0) << registered.err.toStdString();
        says(registered, hostile_photos::Listing);

        // Nothing outside may be added, changed or removed by any of the four commands; an attach
        // that wrote there would leave planted.jpg.
        EXPECT_EQ(hostile_photos::Snapshot(outside), before);
        EXPECT_FALSE(QFileInfo::exists(outside + u("/planted.jpg")));
    }
    // Clears the last case before QTemporaryDir removes the root at the end of the scope.
    hostile_photos::Reset(act, outside);
}
