// Photos beside an act: links that follow the defect, bad pictures, and the pictures in the
// act's document.
#include "common/text/Cp1251.h"
#include "editor/analysis/WorkedOutActs.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/storage/ActPhotos.h"
#include "editor/storage/EntryListOps.h"
#include "editor/word/ActDocumentBuilder.h"
#include "editor/word/DocumentRenderer.h"
#include "editor/word/DocxWriter.h"
#include "editor/word/PhotoPictures.h"
#include "tests/support/DocxText.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPictures.h"

#include <QDir>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

#include <sys/stat.h>
#include <unistd.h>

using namespace dorvant;

namespace {

// Attaches pictures to the defects of an act by position, then checks that they are still found at
// the right defect after the list or the files change. The fixture saves an act of four defects
// and three small pictures in a temporary folder. The tests write links through AttachPhotos and
// RelinkAfterDeletion and read them back through ListPhotos, so the act must be on disk and the
// list passed in must match the links. Two tests check pictures alone, without an act. The last
// ones pass the listing to WriteActDocument and compare its XML, and in one test the PDF, with the
// expected headings, picture rows and page breaks.
DefectEntry defect(const char* place, int code = 5)
{
    DefectEntry e;
    e.Place = cp(place);
    e.PhraseCode = static_cast<quint8>(code);
    e.Deadline = 45000;
    e.ResponsibleIndex = 1;
    e.Station = cp("Луга");
    e.SectionNo = "3";
    return e;
}

// A fresh fixture is made for each test, so no test sees the links or files of another. A failed
// ASSERT in SetUp keeps the test body from running on a half-made folder.
class ActWithPhotos : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        act = dir.filePath(u("ПД-3 15.12.2026.cod"));
        header.InspectionDate = "15.12.2026";
        header.SectionNo = "3";
        header.Station = cp("Луга");
        // Two equal defects at Стр.2: which of them a picture belongs to matters.
        entries = {defect("Стр.1"), defect("Стр.2"), defect("Стр.2"), defect("Стр.3")};
        ASSERT_TRUE(writeAll(dir.filePath(u("a.jpg")), EncodedPicture(64, 48, "jpeg")));
        ASSERT_TRUE(writeAll(dir.filePath(u("b.png")), EncodedPicture(48, 64, "png")));
        ASSERT_TRUE(writeAll(dir.filePath(u("c.jpg")), EncodedPicture(32, 32, "jpeg")));
        QString error;
        // Saved last, and under the path the tests use from here on: the photo folder, with its
        // index, is derived from this path by PhotoFolderOf.
        ASSERT_TRUE(SaveActFile(act, header, entries, error));
    }

    // The pictures of each entry, "file:до|после".
    std::vector<QStringList> links(const QString& path, const EntryList& list) const
    {
        std::vector<QStringList> out;
        // One list comes out per entry, in the order of the list passed in; an entry without
        // pictures gives an empty one, so positions in the result can be compared with positions
        // in the act.
        for (const auto& pictures : ListPhotos(path, list).byEntry) {
            QStringList names;
            for (const PhotoRecord& r : pictures) {
                names << r.file + (r.after ? u(":после") : u(":до"));
            }
            out.push_back(names);
        }
        return out;
    }

    // Removes the folder with the act, the pictures and the photo folder when the fixture is
    // destroyed.
    QTemporaryDir dir;
    QString act;
    ActHeader header;
    EntryList entries;
};

} // namespace

TEST_F(ActWithPhotos, LinksFollowTheDefectThroughSortingDeletionSavingAndArchiving)
{
    QString error;
    // The index counts from zero, so 2 is the second Стр.2. The flag before the error is the
    // "after" mark: false reads back as "до", true as "после".
    ASSERT_TRUE(AttachPhotos(act, entries, 2, {dir.filePath(u("a.jpg"))}, false, error));
    ASSERT_TRUE(AttachPhotos(act, entries, 2, {dir.filePath(u("b.png"))}, true, error));
    ASSERT_TRUE(AttachPhotos(act, entries, 3, {dir.filePath(u("c.jpg"))}, false, error));
    // Copied, never moved.
    EXPECT_TRUE(QFile::exists(dir.filePath(u("a.jpg"))));
    // Entry 1 has the same fields as entry 2 and must still come out empty. Matching by the fields
    // alone could not tell the two apart.
    const std::vector<QStringList> attached = {
        {}, {}, {u("a.jpg:до"), u("b.png:после")}, {u("c.jpg:до")}};
    EXPECT_EQ(links(act, entries), attached);

    // Sorted by place, descending: Стр.3 first, the second Стр.2 stays after the first.
    EntryList sorted = {entries[3], entries[1], entries[2], entries[0]};
    // Nothing on disk has changed since the pictures were attached: the same links are read
    // against a reordered list, and the result follows the new positions.
    EXPECT_EQ(links(act, sorted), (std::vector<QStringList>{
                                      {u("c.jpg:до")}, {}, {u("a.jpg:до"), u("b.png:после")}, {}}));

    // The first Стр.2 deleted: the pictures stay with the second, now the only one.
    ASSERT_TRUE(RelinkAfterDeletion(act, entries, 1, error));
    // The relinking above took the list with the defect still in it, and its index there; only
    // then is the entry erased. The old entries 2 and 3 become 1 and 2, and their pictures must
    // move up with them.
    EntryList shorter = entries;
    shorter.erase(shorter.begin() + 1);
    EXPECT_EQ(links(act, shorter),
              (std::vector<QStringList>{{}, {u("a.jpg:до"), u("b.png:после")}, {u("c.jpg:до")}}));

    // Saved and loaded; then worked out into an archive whose name is taken by another act.
    ASSERT_TRUE(SaveActFile(act, header, shorter, error));
    ActContent loaded;
    ASSERT_EQ(LoadActFile(act, loaded, error), ActLoadResult::Loaded);
    // at() throws if the listing is too short, where an index in brackets would read past its end.
    EXPECT_EQ(links(act, loaded.entries).at(1).size(), 2);
    ASSERT_TRUE(QDir().mkpath(WorkedOutFolder(dir.path())));
    // Takes the act's name in the archive beforehand, which forces the move to choose the "(2)"
    // name checked below.
    ASSERT_TRUE(writeAll(WorkedOutFolder(dir.path()) + u("/ПД-3 15.12.2026.cod"), "other"));
    QString archivedName;
    ASSERT_TRUE(MoveWorkedOutAct(dir.path(), u("ПД-3 15.12.2026.cod"), error, &archivedName));
    const QString archived = WorkedOutFolder(dir.path()) + u("/") + archivedName;
    EXPECT_EQ(archivedName, u("ПД-3 15.12.2026 (2).cod"));
    // The photo folder must follow the act to its new name, not its old one: gone from the old
    // place, present beside "(2)", and with the same links when listed from there.
    EXPECT_FALSE(QFileInfo::exists(PhotoFolderOf(act)));
    EXPECT_TRUE(QFileInfo(PhotoFolderOf(archived)).isDir());
    EXPECT_EQ(links(archived, loaded.entries),
              (std::vector<QStringList>{{}, {u("a.jpg:до"), u("b.png:после")}, {u("c.jpg:до")}}));
}

TEST_F(ActWithPhotos, UnlinkedMissingAndADamagedIndexAreToldAndNothingIsLost)
{
    QString error;
    ASSERT_TRUE(AttachPhotos(act, entries, 0, {dir.filePath(u("a.jpg"))}, false, error));
    ASSERT_TRUE(AttachPhotos(act, entries, 3, {dir.filePath(u("c.jpg"))}, false, error));
    const QDir photos(PhotoFolderOf(act));
    // One rename gives both findings: the index still names c.jpg, which is now missing, while
    // renamed.jpg lies in the folder with no link to it.
    ASSERT_TRUE(QFile::rename(photos.filePath(u("c.jpg")), photos.filePath(u("renamed.jpg"))));
    PhotoListing listing = ListPhotos(act, entries);
    EXPECT_EQ(listing.missing, QStringList{u("c.jpg")});
    EXPECT_EQ(listing.unlinked, QStringList{u("renamed.jpg")});

    // The defect of a.jpg deleted, its picture kept: unlinked, still in the folder.
    ASSERT_TRUE(RelinkAfterDeletion(act, entries, 0, error));
    EntryList shorter(entries.begin() + 1, entries.end());
    listing = ListPhotos(act, shorter);
    // Only asks that a.jpg is among them, since renamed.jpg is still unlinked from the step
    // before.
    EXPECT_TRUE(listing.unlinked.contains(u("a.jpg")));

    ASSERT_TRUE(writeAll(photos.filePath(PhotoIndexName), "{ damaged by hand"));
    listing = ListPhotos(act, shorter);
    EXPECT_TRUE(listing.problem.contains(PhotoIndexName)) << listing.problem.toStdString();
    // With the index unreadable no link is known, so both pictures left in the folder are told as
    // unlinked, and the index itself is not listed as a picture.
    EXPECT_EQ(listing.unlinked, (QStringList{u("a.jpg"), u("renamed.jpg")}));
    // Nothing is attached over a damaged index, and the act itself is untouched.
    const QByteArray before = readAll(act);
    EXPECT_FALSE(AttachPhotos(act, shorter, 0, {dir.filePath(u("b.png"))}, false, error));
    EXPECT_EQ(readAll(act), before);
}

// Each row is a file name, its bytes and a piece of the expected message. The name also tells the
// lambda below which files need more than plain bytes.
TEST(PhotoPictures, BadPicturesAreRefusedWithTheReason)
{
    QTemporaryDir dir;
    const struct
    {
        const char* name;
        QByteArray bytes;
        const char* reason; // nullptr: a good picture
    } rows[] = {
        {"good.jpg", EncodedPicture(40, 30, "jpeg"), nullptr},
        {"good.png", EncodedPicture(40, 30, "png"), nullptr},
        {"text.jpg", QByteArray("a letter, not a picture"), "не рисунок"},
        {"cut.jpg", EncodedPicture(400, 300, "jpeg").left(200), "повреждён"},
        {"phone.heic", HeicHeader(), "HEIC"},
        {"empty.jpg", QByteArray(), "не рисунок"},
        {"detail cut.jpg", CutJpeg(), "повреждён"},
        {"huge.jpg", HugeJpeg(), "слишком большой"},
        // Made below: a pipe (never opened for reading), a device, a sparse giant.
        {"pipe.jpg", {}, "именованный канал"},
        {"zero.jpg", {}, "устройство"},
        {"padded.jpg", {}, "больше 100 МБ"},
    };
    const auto make = [&](const char* name, const QByteArray& bytes) {
        // mkfifo and symlink take a byte path, so the name is converted to the encoding the file
        // system uses.
        const QByteArray path = QFile::encodeName(dir.filePath(u(name)));
        if (qstrcmp(name, "pipe.jpg") == 0) {
            // Opening a pipe for reading waits until someone writes to it. Nobody does here, so a
            // check that opened the file would hang the test instead of failing it.
            return ::mkfifo(path.constData(), 0644) == 0;
        }
        if (qstrcmp(name, "zero.jpg") == 0) {
            // The name ends like a picture, but the link leads to a device that can be read
            // without end; a check that read up to the end of the file would never return.
            return ::symlink("/dev/zero", path.constData()) == 0;
        }
        QFile file(dir.filePath(u(name)));
        if (qstrcmp(name, "padded.jpg") == 0) {
            // Starts with a whole, valid JPEG and is then stretched to 600 * 1024 * 1024 =
            // 629145600 bytes, so the size is what must get it refused. The stretch writes no
            // data, which keeps the test quick where the file system supports sparse files.
            return file.open(QIODevice::WriteOnly) &&
                   file.write(EncodedPicture(40, 30, "jpeg")) > 0 && file.resize(qint64(600) << 20);
        }
        return writeAll(dir.filePath(u(name)), bytes);
    };
    for (const auto& row : rows) {
        const QString path = dir.filePath(u(row.name));
        ASSERT_TRUE(make(row.name, row.bytes)) << row.name;
        QString problem;
        // A row without a reason must pass and any other must fail; the message is looked at only
        // for the refused ones.
        EXPECT_EQ(CheckPicture(path, problem), row.reason == nullptr) << row.name;
        if (row.reason) {
            EXPECT_TRUE(problem.contains(u(row.reason)))
                << row.name << ": " << problem.toStdString();
            // The message must name the file too, so that one bad picture among several can be
            // found.
            EXPECT_TRUE(problem.contains(u(row.name))) << row.name;
        }
    }
    QString problem;
    EXPECT_FALSE(CheckPicture(dir.filePath(u("absent.jpg")), problem));
}

TEST(PhotoPictures, APhotoGoesInUprightScaledAndReencoded)
{
    QTemporaryDir dir;
    const struct
    {
        const char* what;
        QByteArray bytes;
        bool tallerThanWide;
    } rows[] = {
        {"a wide photo taken with the camera turned", TurnedJpeg(400, 200), true},
        {"a large wide PNG", EncodedPicture(3000, 2000, "png"), false},
    };
    for (const auto& row : rows) {
        // The name has no extension, so the format has to be recognised from the content. Both
        // rows write to this same path in turn.
        const QString path = dir.filePath(u("photo"));
        ASSERT_TRUE(writeAll(path, row.bytes));
        QString problem;
        // The two numbers are the largest width and height the picture may take in the document,
        // checked below apart from its size in pixels.
        const PicturePtr picture = PreparePhoto(path, 200, 300, problem);
        ASSERT_TRUE(picture) << row.what << problem.toStdString();
        QImage decoded;
        // Decoding strictly as JPEG proves the re-encoding: the second row went in as a PNG.
        ASSERT_TRUE(decoded.loadFromData(picture->bytes, "jpeg")) << row.what;
        EXPECT_LE(std::max(decoded.width(), decoded.height()), DocumentPhotoPixels) << row.what;
        // The turned photo is stored 400 by 200 but must come out taller than wide, in its pixels
        // here and in its size on the page below. Checking only one would let a stretched picture
        // through.
        EXPECT_EQ(decoded.height() > decoded.width(), row.tallerThanWide) << row.what;
        EXPECT_EQ(picture->height > picture->width, row.tallerThanWide) << row.what;
        // The small excess allows for rounding in floating-point scaling.
        EXPECT_LE(picture->width, 200.001) << row.what;
        EXPECT_LE(picture->height, 300.001) << row.what;
    }
}

TEST_F(ActWithPhotos, TheDocumentHoldsEachPictureOnceAndAnActWithoutPhotosIsUnchanged)
{
    const PhraseTable phrases = PhraseTable::fromCaptionData();
    // Each call starts a new WordApp, so nothing of one document carries over into the next.
    const auto build = [&](const PhotoAppendix* photos, const QString& out) {
        WordApp app;
        NoProgress progress;
        const ActDocumentResult result =
            WriteActDocument(app, header, entries, phrases, out, false, progress, {}, photos);
        EXPECT_EQ(result.outcome, ActDocumentOutcome::Built) << result.message.toStdString();
    };
    // No photos: exactly the document of an act that never had any.
    build(nullptr, dir.filePath(u("plain.doc")));
    // Not a null pointer but an appendix with an empty list for each entry, as an act gives when
    // nothing was ever attached. Both ways must lead to the same document.
    PhotoAppendix none;
    none.folder = PhotoFolderOf(act);
    none.byEntry = ListPhotos(act, entries).byEntry;
    none.prepare = PreparePhoto;
    build(&none, dir.filePath(u("none.doc")));
    EXPECT_EQ(docx_text::documentXml(dir.filePath(u("plain.doc"))),
              docx_text::documentXml(dir.filePath(u("none.doc"))));
    // The relationships are compared as well, because a picture added to them but never placed
    // would not show in the document's own XML.
    EXPECT_EQ(docx_text::zipEntry(dir.filePath(u("plain.doc")), "word/_rels/document.xml.rels"),
              docx_text::zipEntry(dir.filePath(u("none.doc")), "word/_rels/document.xml.rels"));

    QString error;
    ASSERT_TRUE(AttachPhotos(act, entries, 1, {dir.filePath(u("a.jpg")), dir.filePath(u("b.png"))},
                             false, error));
    ASSERT_TRUE(AttachPhotos(act, entries, 3, {dir.filePath(u("c.jpg"))}, true, error));
    QFile::remove(QDir(PhotoFolderOf(act)).filePath(u("c.jpg"))); // gone since
    // The copy keeps the folder and the prepare function; only the lists are replaced.
    PhotoAppendix photos = none;
    photos.byEntry = ListPhotos(act, entries).byEntry;
    PhotoRecord gone;
    gone.file = u("c.jpg");
    gone.after = true;
    // Entry 3 is set by hand, whatever the listing made of the removed file, so the builder is
    // sure to meet a record whose picture is gone.
    photos.byEntry[3] = {gone};
    const QString withPhotos = dir.filePath(u("photos.doc"));
    build(&photos, withPhotos);

    const QString xml = QString::fromUtf8(docx_text::documentXml(withPhotos));
    const QString rels =
        QString::fromUtf8(docx_text::zipEntry(withPhotos, "word/_rels/document.xml.rels"));
    // The x in the raw string's delimiter is needed: the pattern itself contains a bracket
    // followed by a quote, which would end a plain raw string early.
    const QRegularExpression embed(u(R"x(r:embed="(rId\d+)")x"));
    QStringList embedded;
    for (auto it = embed.globalMatch(xml); it.hasNext();) {
        embedded << it.next().captured(1);
    }
    // Exactly two: the missing c.jpg must not leave an embedded picture behind. The numbers start
    // at 3, hence the i + 2 below: image1.jpeg is rId3 and image2.jpeg, made from b.png, is rId4.
    ASSERT_EQ(embedded, (QStringList{u("rId3"), u("rId4")}));
    for (int i = 1; i <= 2; ++i) {
        const QString part = u("media/image%1.jpeg").arg(i);
        EXPECT_TRUE(rels.contains(
            u(R"(Id="rId%1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/image" Target="%2")")
                .arg(i + 2)
                .arg(part)))
            << rels.toStdString();
        EXPECT_FALSE(
            docx_text::zipEntry(withPhotos, ("word/" + part).toUtf8().constData()).isEmpty());
    }
    // Sizes in EMU, the same in the frame and the picture.
    const QRegularExpression extent(u(R"x(<wp:extent cx="(\d+)" cy="(\d+)"/>)x"));
    const auto first = extent.match(xml);
    ASSERT_TRUE(first.hasMatch());
    // A point is 12700 EMU, so the picture must be wider than 50 points; a size written in points
    // or pixels by mistake would fall far short.
    EXPECT_GT(first.captured(1).toLong(), 12700 * 50);
    EXPECT_TRUE(
        xml.contains(u(R"(<a:ext cx="%1" cy="%2"/>)").arg(first.captured(1), first.captured(2))));
    EXPECT_TRUE(xml.contains(u("Фотографии")));
    // Headings count defects from one, so entry 1 is "п. 2.".
    EXPECT_TRUE(xml.contains(u("п. 2. ")));
    EXPECT_TRUE(xml.contains(u("фото не найдено: c.jpg")));
    EXPECT_TRUE(xml.contains(u("после")));
}

namespace {

// The text of one page of a PDF as poppler reads it.
QString pdfPageText(const QString& pdf, int page)
{
    QProcess poppler;
    // The same number as first and last page limits the output to that page, and the final dash
    // sends the text to standard output.
    poppler.start(u("pdftotext"), {u("-layout"), u("-f"), QString::number(page), u("-l"),
                                   QString::number(page), pdf, u("-")});
    // Also fails when the program could not be started. EXPECT is used because ASSERT cannot stand
    // in a function that returns a value.
    EXPECT_TRUE(poppler.waitForFinished(60000) && poppler.exitCode() == 0)
        << "pdftotext (poppler-utils): " << poppler.errorString().toStdString();
    return QString::fromUtf8(poppler.readAllStandardOutput());
}

} // namespace

// The photo pages break where the builder says, in the .docx as in our PDF: each heading on the
// page of its first row of pictures, and every page that goes on with a defect's pictures
// headed by the defect again with "(продолжение)". Upright pictures: three rows to a page.
TEST_F(ActWithPhotos, EachDefectsHeadingStandsWithItsPicturesOnEveryPageTheyFill)
{
    ASSERT_TRUE(writeAll(dir.filePath(u("upright.jpg")), EncodedPicture(60, 80, "jpeg")));
    const PhraseTable phrases = PhraseTable::fromCaptionData();
    // Pictures stand two to a row, so 3 make two rows and 20 make ten: 3 + 3 + 3 + 1 over pages 2
    // to 5. With 6 and 1, the first defect's three rows fill page 2, and the heading of defect 4
    // goes to page 3 with its row rather than ending page 2 alone.
    const struct
    {
        const char* what;
        std::vector<int> pictures; // per entry
        // Per page from the second: "Ф" the appendix's title, "N" the heading of defect N,
        // "N+" its continuation, "r" a row of pictures.
        const char* pages;
    } cases[] = {
        {"one row", {2, 0, 0, 0}, "2[Ф 1 r]"},
        {"two rows", {0, 3, 0, 0}, "2[Ф 2 r r]"},
        {"many rows", {20, 0, 0, 0}, "2[Ф 1 r r r] 3[1+ r r r] 4[1+ r r r] 5[1+ r]"},
        {"two defects, the second goes on", {4, 0, 4, 0}, "2[Ф 1 r r 3 r] 3[3+ r]"},
        {"a heading that would be left alone moves", {6, 0, 0, 1}, "2[Ф 1 r r r] 3[4 r]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case has its own act file and so its own photo folder; pictures of one case cannot
        // be counted in the next.
        const QString path = dir.filePath(u("ПД-3 %1.cod").arg(QString::fromUtf8(c.what)));
        QString error;
        ASSERT_TRUE(SaveActFile(path, header, entries, error));
        for (std::size_t i = 0; i < c.pictures.size(); ++i) {
            if (c.pictures[i] > 0) {
                // The same source picture repeated: each repeat must become a picture of its own,
                // or the rows would come out too few.
                const QStringList files(c.pictures[i], dir.filePath(u("upright.jpg")));
                ASSERT_TRUE(AttachPhotos(path, entries, static_cast<int>(i), files, false, error))
                    << error.toStdString();
            }
        }
        WordApp app;
        NoProgress progress;
        // Read from the act's photo folder, so it has to come after all the attaching above.
        const PhotoAppendix photos = PhotoAppendixOf(path, entries);
        const QString docx = path + u(".doc");
        ASSERT_EQ(
            WriteActDocument(app, header, entries, phrases, docx, false, progress, {}, &photos)
                .outcome,
            ActDocumentOutcome::Built);

        // Where our renderer puts each heading and row, as the PDF export draws it.
        const QString pdfPath = path + u(".pdf");
        std::vector<PagePlace> places;
        int pages = 0;
        {
            // The inner block ends the writer and closes the file before ExportPdf writes to the
            // same path further down; the places and the page count are copied out first.
            QFile file(pdfPath);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            QPdfWriter pdf(&file);
            pdf.setResolution(PdfResolution);
            pdf.setPageLayout(
                QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF()));
            DocumentRenderer renderer(*app.document);
            ASSERT_TRUE(renderer.render(pdf, error)) << error.toStdString();
            places = renderer.places();
            pages = renderer.pageCount();
        }
        // The lazy .*? leaves "(продолжение)" to the second group. A greedy one would swallow it,
        // and every continuation would look like a first heading.
        const QRegularExpression headingText(u(R"(^п\. (\d+)\. .*?( \(продолжение\))?$)"));
        QString layout;
        int page = 0;
        // Until the title "Фотографии" is met, the act's own tables and numbered paragraphs must
        // not be taken for rows and headings of the appendix.
        bool appendix = false;
        std::map<int, QStringList> headingsOnPage; // as the PDF's own text must show them
        for (const PagePlace& place : places) {
            const Block& block = app.document->blocks[static_cast<std::size_t>(place.block)];
            QString item;
            if (const auto* p = std::get_if<Paragraph>(&block)) {
                if (p->text() == u("Фотографии")) {
                    appendix = true;
                    item = u("Ф");
                } else if (const auto m = headingText.match(p->text()); m.hasMatch() && appendix) {
                    item = m.captured(1) + (m.captured(2).isEmpty() ? u("") : u("+"));
                    headingsOnPage[place.page] << p->text();
                }
            } else if (appendix) {
                // After the title, a place whose block is not a paragraph counts as one row of
                // pictures.
                item = u("r");
            }
            if (item.isEmpty()) {
                continue;
            }
            if (place.page != page) {
                // Closes the page before, if there was one, and opens the next. Title, heading 1
                // and a row on page 2, then a row on page 3, give "2[Ф 1 r] 3[r".
                layout += (page ? u("] ") : u("")) + QString::number(place.page) + u("[");
                page = place.page;
            } else {
                layout += u(" ");
            }
            layout += item;
        }
        layout += u("]");
        EXPECT_EQ(layout.toStdString(), c.pages);

        // The PDF itself: the continuation headings on exactly the pages that go on.
        ASSERT_TRUE(ExportPdf(*app.document, pdfPath, error)) << error.toStdString();
        // Starts at 2 because the act itself takes page 1; the variable page now holds the last
        // page with anything of the appendix on it.
        for (int p = 2; p <= page; ++p) {
            const QString text = pdfPageText(pdfPath, p);
            int continued = 0;
            for (const QString& heading : headingsOnPage[p]) {
                // Runs of blanks and line breaks are reduced to one space on both sides, since the
                // extracted layout may pad or wrap a heading.
                EXPECT_TRUE(text.simplified().contains(heading.simplified()))
                    << "page " << p << ": " << heading.toStdString() << "\n"
                    << text.toStdString();
                continued += heading.endsWith(u(" (продолжение)")) ? 1 : 0;
            }
            // Counting catches a continuation drawn on a page where the renderer's places have
            // none.
            EXPECT_EQ(text.count(u("(продолжение)")), continued) << "page " << p;
        }
        EXPECT_EQ(pages, page) << "no page after the last photos";

        // The .docx breaks at the same places: one page break a page, the same headings.
        const QString xml = QString::fromUtf8(docx_text::documentXml(docx));
        // A page break stands between two pages, so five pages have four.
        EXPECT_EQ(xml.count(u(R"(<w:br w:type="page"/>)")), page - 1);
        int continuations = 0;
        for (const auto& [p, headings] : headingsOnPage) {
            for (const QString& heading : headings) {
                // The brackets around the heading require it to be the whole text of one run, not
                // part of a longer one.
                EXPECT_TRUE(xml.contains(u(">") + heading + u("<"))) << heading.toStdString();
                continuations += heading.endsWith(u(" (продолжение)")) ? 1 : 0;
            }
        }
        EXPECT_EQ(xml.count(u("(продолжение)")), continuations);
        // Each page break opens the paragraph of a page's first heading.
        const QRegularExpression breakThen(u(
            R"(<w:br w:type="page"/></w:r><w:r>(?:<w:rPr>.*?</w:rPr>)?<w:t(?: [^>]*)?>([^<]*)<)"));
        QStringList opened;
        for (auto it = breakThen.globalMatch(xml); it.hasNext();) {
            opened << it.next().captured(1);
        }
        // Page 2 opens with the appendix's title, each later page with its first heading. A page
        // without a heading gives an empty string here, which fails the comparison.
        QStringList firsts{u("Фотографии")};
        for (int p = 3; p <= page; ++p) {
            firsts << headingsOnPage[p].value(0);
        }
        EXPECT_EQ(opened, firsts);
    }
}
