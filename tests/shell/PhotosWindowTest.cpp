// Photos of defects as a user handles them in the window: files dropped onto a row,
// "Фото…", the thumbnails and their removal.
#include "common/text/Cp1251.h"
#include "editor/shell/RecordingDialogs.h"
#include "editor/shell/TAForm1.h"
#include "editor/storage/ActPhotos.h"
#include "tests/support/DocxText.h"
#include "tests/support/HostilePhotoFolder.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestPictures.h"
#include "tests/support/TestWindow.h"
#include "tests/support/UserActions.h"

#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTimer>
#include <QUrl>

#include <gtest/gtest.h>

using namespace dorvant;
using Kind = RecordingDialogs::Kind;

namespace {

class PhotosWindow : public ::testing::Test, protected EditorSession
{
protected:
    void SetUp() override
    {
        start();
        user->type("DateEdit1", QStringLiteral("12032008"));
        user->type("ComboBoxNO", QStringLiteral("3"));
        user->type("ComboBox2", u("Луга"));
        user->type("Edit6", u("Петров"));
        user->compose(u("Стр.12"), {"CheckBox131"});
        user->compose(u("Стр.14"), {"CheckBox131"});
        for (const char* name : {"one.jpg", "two.png"}) {
            ASSERT_TRUE(WritePicture(home.filePath(u(name)),
                                     EncodedPicture(60, 40, name[4] == 'j' ? "jpeg" : "png")));
        }
        ASSERT_TRUE(writeAll(home.filePath(u("letter.jpg")), "not a picture"));
        // The list with its photo strip: "Просмотр".
        user->key(Qt::Key_L, Qt::ControlModifier);
        ASSERT_TRUE(list()->isVisible());
    }

    QTableView* list() { return user->control<QTableView>("ListView1"); }
    QListWidget* strip() { return user->control<QListWidget>("PhotoStrip"); }
    QPoint rowCentre(int row)
    {
        return list()->visualRect(list()->model()->index(row, 2)).center();
    }
    void clickRow(int row)
    {
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier, rowCentre(row));
    }
    // What a file manager sends when files are dragged onto a row and let go.
    bool drop(int row, const QStringList& files)
    {
        QMimeData data;
        QList<QUrl> urls;
        for (const QString& file : files) {
            urls << QUrl::fromLocalFile(file);
        }
        data.setUrls(urls);
        QWidget* target = list()->viewport();
        QDragEnterEvent enter(rowCentre(row), Qt::CopyAction, &data, Qt::LeftButton,
                              Qt::NoModifier);
        QCoreApplication::sendEvent(target, &enter);
        if (!enter.isAccepted()) {
            return false;
        }
        QDropEvent dropped(QPointF(rowCentre(row)), Qt::CopyAction, &data, Qt::LeftButton,
                           Qt::NoModifier);
        QCoreApplication::sendEvent(target, &dropped);
        return dropped.isAccepted();
    }
    QStringList thumbnails()
    {
        QStringList texts;
        for (int i = 0; i < strip()->count(); ++i) {
            texts << strip()->item(i)->text();
        }
        return texts;
    }
};

} // namespace

TEST_F(PhotosWindow, FilesDroppedOnARowBecomeItsThumbnails)
{
    ASSERT_TRUE(drop(1, {home.filePath(u("one.jpg")), home.filePath(u("two.png"))}));
    // The act got its file first: photos live beside it.
    const QString act = form->state().CurrentFilePath;
    ASSERT_FALSE(act.isEmpty());
    EXPECT_EQ(thumbnails(), (QStringList{u("до"), u("до")}));
    EXPECT_FALSE(strip()->item(0)->icon().isNull());
    EXPECT_EQ(ListPhotos(act, form->entries()).byEntry[1].size(), 2u);

    // The other row has none; back on the first, they are there again.
    clickRow(0);
    EXPECT_TRUE(thumbnails().isEmpty());
    clickRow(1);
    EXPECT_EQ(strip()->count(), 2);

    // A double click opens one large.
    const QRect first = strip()->visualItemRect(strip()->item(0));
    UserActions::doubleClick(strip()->viewport(), first.center());
    ASSERT_EQ(dialogs.count(Kind::Url), 1);
    EXPECT_TRUE(dialogs.texts(Kind::Url).front().endsWith(u("one.jpg")));

    // "Удалить фото" after a question of "Да" and "Нет"; its thumbnail goes too.
    const QString thumbnails = PhotoFolderOf(act) + u("/.миниатюры");
    ASSERT_FALSE(QDir(thumbnails).entryList({u("one.jpg.*")}, QDir::Files).isEmpty());
    QTest::mouseClick(strip()->viewport(), Qt::LeftButton, Qt::NoModifier, first.center());
    dialogs.choices = {0};
    user->click("Udalit_Foto");
    ASSERT_EQ(dialogs.count(Kind::Choice), 1);
    EXPECT_EQ(dialogs.shown.back().items, (QStringList{u("Да"), u("Нет")}));
    EXPECT_EQ(strip()->count(), 1);
    EXPECT_FALSE(QFile::exists(PhotoFolderOf(act) + u("/one.jpg")));
    EXPECT_TRUE(QDir(thumbnails).entryList({u("one.jpg.*")}, QDir::Files).isEmpty());
    EXPECT_TRUE(QFile::exists(home.filePath(u("one.jpg")))); // the user's own stays
}

TEST_F(PhotosWindow, APictureThatCannotBeReadAttachesNothing)
{
    clickRow(0);
    dialogs.fileLists = {{home.filePath(u("one.jpg")), home.filePath(u("letter.jpg"))}};
    user->click("Foto");
    ASSERT_EQ(dialogs.count(Kind::Message), 1);
    EXPECT_TRUE(dialogs.texts(Kind::Message).front().contains(u("letter.jpg")));
    EXPECT_EQ(strip()->count(), 0);
    // Nothing was attached, so the new act was not even saved for it.
    EXPECT_TRUE(form->state().CurrentFilePath.isEmpty());

    dialogs.fileLists = {{home.filePath(u("two.png"))}};
    user->click("Foto");
    EXPECT_EQ(thumbnails(), QStringList{u("до")});
}

TEST_F(PhotosWindow, AHostilePhotoFolderLeavesTheStripWorkingAndNothingOutsideTouched)
{
    ASSERT_TRUE(drop(1, {home.filePath(u("one.jpg"))}));
    const QString act = form->state().CurrentFilePath;
    ASSERT_FALSE(act.isEmpty());
    // "../../outside" of the photo folder.
    const QString outside = QFileInfo(act).dir().filePath(u("../outside"));
    auto* status = user->control<QStatusBar>("StatusBar1");
    for (const hostile_photos::Case& c : hostile_photos::Cases()) {
        SCOPED_TRACE(c.what);
        hostile_photos::Reset(act, outside);
        ASSERT_TRUE(hostile_photos::MakeOutside(outside));
        clickRow(0);
        ASSERT_TRUE(drop(1, {home.filePath(u("one.jpg"))}));
        ASSERT_TRUE(c.make(act, outside));
        const auto before = hostile_photos::Snapshot(outside);
        dialogs.clear();

        QElapsedTimer timer;
        timer.start();
        clickRow(0);
        clickRow(1);
        EXPECT_LT(timer.elapsed(), 20000);
        const bool indexLost = c.reports & hostile_photos::Attach;
        // A regular file that does not decode keeps its place in the strip, with its reason.
        const int shown = indexLost ? 0 : (c.reports == hostile_photos::Decoding ? 2 : 1);
        EXPECT_EQ(strip()->count(), shown);
        if (c.reason && (c.reports & hostile_photos::Decoding)) {
            EXPECT_TRUE(status->currentMessage().contains(u(c.reason)))
                << status->currentMessage().toStdString();
        }

        // Another picture dropped on the row: attached, or refused with the reason.
        ASSERT_TRUE(drop(1, {home.filePath(u("two.png"))}));
        if (indexLost) {
            ASSERT_EQ(dialogs.count(Kind::Error), 1);
            EXPECT_TRUE(dialogs.texts(Kind::Error).front().contains(u(c.reason)));
            EXPECT_EQ(strip()->count(), 0);
        } else {
            EXPECT_EQ(dialogs.count(Kind::Error), 0);
            EXPECT_EQ(strip()->count(), shown + 1);
        }
        EXPECT_EQ(hostile_photos::Snapshot(outside), before);
        EXPECT_FALSE(QFileInfo::exists(outside + u("/planted.jpg")));
    }
    hostile_photos::Reset(act, outside);
}

TEST_F(PhotosWindow, VWordPutsThePhotosInWithTheChosenStageAndTheDateTheyWereTaken)
{
    const QString dated = home.filePath(u("dated.jpg"));
    ASSERT_TRUE(WritePicture(dated, DatedJpeg(80, 60, "2023:05:17 10:20:30")));
    clickRow(0);
    // The defect is not eliminated: "до" is proposed, the user takes "после".
    dialogs.fileLists = {{dated}};
    dialogs.stages = {true};
    user->click("Foto");
    ASSERT_EQ(dialogs.count(Kind::OpenFile), 1);
    EXPECT_EQ(dialogs.shown.front().items.value(1), u("до"));
    EXPECT_EQ(thumbnails(), QStringList{u("после")});
    // The next dialog opens where the last pictures came from.
    dialogs.clear();
    user->click("Foto");
    ASSERT_EQ(dialogs.count(Kind::OpenFile), 1);
    EXPECT_EQ(dialogs.shown.front().text, home.path());

    user->key(Qt::Key_L, Qt::ControlModifier); // back to the act
    user->type("Edit4", u("Иванов И.И."));
    user->type("Edit5", u("ПЧ"));
    user->type("ComboBox7", u("Сидоров С.С."));
    user->type("Edit7", u("ПЧЗ"));
    dialogs.clear();
    user->key(Qt::Key_W, Qt::ControlModifier); // "В Word"
    const QStringList documents = QDir(folders.acts).entryList({u("*.doc")}, QDir::Files);
    ASSERT_EQ(documents.size(), 1) << dialogs.texts(Kind::Message).join(u("|")).toStdString();
    const QString xml = QString::fromUtf8(
        docx_text::documentXml(folders.acts + QLatin1Char('/') + documents.front()));
    EXPECT_EQ(xml.count(u("<pic:pic>")), 1);
    EXPECT_TRUE(xml.contains(u("после, 17.05.2023"))) << xml.toStdString();
}

// Thumbnails of camera pictures take a moment each: beside the strip the window says it is
// making them, as often as it gets to paint meanwhile, and says nothing once they are there.
TEST_F(PhotosWindow, TheStripSaysItIsBusyWhileItsThumbnailsAreMade)
{
    QStringList large;
    for (int i = 1; i <= 4; ++i) {
        large << home.filePath(u("large%1.jpg").arg(i));
        ASSERT_TRUE(WritePicture(large.back(), EncodedPicture(2400, 1800, "jpeg")));
    }
    auto* busy = user->control<QLabel>("PhotoBusy");
    EXPECT_FALSE(busy->isVisible());
    QStringList seen;
    QTimer watch;
    watch.setInterval(0);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (busy->isVisible() && !seen.contains(busy->text())) {
            seen << busy->text();
        }
    });
    watch.start();
    clickRow(1);
    dialogs.fileLists = {large};
    user->click("Foto");
    watch.stop();
    EXPECT_EQ(seen, (QStringList{u("Миниатюры: 1 из 4…"), u("Миниатюры: 2 из 4…"),
                                 u("Миниатюры: 3 из 4…"), u("Миниатюры: 4 из 4…")}));
    EXPECT_FALSE(busy->isVisible());
    EXPECT_EQ(strip()->count(), 4);
}
