// Photos of an act as the dispatcher meets them: its document from "В Word" holds them, the act
// worked out carries them into "Отработанные", and the merged analysis list takes none.
#include "editor/storage/ActPhotos.h"
#include "tests/analysis/DispatcherFixture.h"
#include "tests/support/TestPictures.h"
#include "tests/support/ZipParts.h"

#include <QAction>
#include <QPushButton>
#include <QTableView>

#include <gtest/gtest.h>

using namespace dorvant;
using Kind = RecordingDialogs::Kind;

namespace {

class DispatcherPhotos : public Dispatcher
{
protected:
    void SetUp() override
    {
        Dispatcher::SetUp();
        // The first act with its whole commission, so that its document can be made.
        ActContent act;
        QString error;
        ASSERT_EQ(LoadActFile(actPath(kFirst), act, error), ActLoadResult::Loaded);
        act.header.ChairmanPost = cp("ПЧ");
        act.header.Member1Name = cp("Петров П.П.");
        act.header.Member1Post = cp("ПЧЗ");
        act.header.ForemanName = cp("Сидоров С.С.");
        ASSERT_TRUE(SaveActFile(actPath(kFirst), act.header, act.entries, error));
        for (const char* name : {"one.jpg", "two.jpg"}) {
            ASSERT_TRUE(WritePicture(home.filePath(u(name)), EncodedPicture(80, 60, "jpeg")));
        }
    }

    QTableView* list() { return user->control<QTableView>("ListView1"); }
    void clickRow(int row)
    {
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, Qt::NoModifier,
                          list()->visualRect(list()->model()->index(row, 2)).center());
    }
    // "Просмотр", in and out of the list; the offscreen platform leaves no window active
    // after a menu, where a desktop gives the window back its keys.
    void review()
    {
        user->chooseMenu("rabot", "Pred_Smotr");
        user->activate();
    }

    // The pictures and the appendix's title in a written document.
    static QString photosOf(const QString& document)
    {
        const QMap<QString, QByteArray> parts = zip_parts::parts(document);
        int media = 0;
        for (auto it = parts.begin(); it != parts.end(); ++it) {
            media += it.key().startsWith(u("word/media/")) && !it.value().isEmpty() ? 1 : 0;
        }
        const bool titled =
            QString::fromUtf8(parts.value(u("word/document.xml"))).contains(u(">Фотографии<"));
        return QStringLiteral("%1 pictures%2").arg(media).arg(titled ? u(", Фотографии") : u(""));
    }
};

} // namespace

TEST_F(DispatcherPhotos, VWordHoldsThePhotosAndTheWorkedOutActTakesThemAlong)
{
    toDispatcher();
    pick(kFirst);
    review();
    clickRow(1);
    dialogs.fileLists = {{home.filePath(u("one.jpg")), home.filePath(u("two.jpg"))}};
    user->click("Foto");
    ASSERT_EQ(dialogs.count(Kind::Error), 0)
        << dialogs.texts(Kind::Error).join(u("|")).toStdString();
    review();

    dialogs.clear();
    user->click("V_Word");
    EXPECT_EQ(dialogs.count(Kind::Message), 0)
        << dialogs.texts(Kind::Message).join(u("|")).toStdString();
    const QString document = actPath("ПД-3 01.03.2008.doc");
    ASSERT_TRUE(QFile::exists(document));
    ASSERT_EQ(dialogs.count(Kind::Url), 1);
    EXPECT_TRUE(dialogs.texts(Kind::Url).front().endsWith(u("ПД-3 01.03.2008.doc")));
    EXPECT_EQ(photosOf(document).toStdString(), "2 pictures, Фотографии");
    EXPECT_TRUE(form->state().DispatcherMode); // the window stays for the next act

    // The last open defects marked: the act, its document and its photos go together.
    typeNumbers("1-3");
    ASSERT_EQ(dialogs.texts(Kind::Message).filter(u("отработан")).size(), 1)
        << dialogs.texts(Kind::Message).join(u("|")).toStdString();
    EXPECT_FALSE(QFile::exists(actPath(kFirst)));
    EXPECT_FALSE(QFile::exists(document));
    EXPECT_EQ(photosOf(archived("ПД-3 01.03.2008.doc")).toStdString(), "2 pictures, Фотографии");
    EXPECT_EQ(ListPhotos(archived(kFirst), stored(archived(kFirst))).byEntry.at(1).size(), 2u);
    for (const DefectEntry& entry : stored(archived(kFirst))) {
        EXPECT_NE(entry.EliminationDate, 0);
    }
}

TEST_F(DispatcherPhotos, FotoIsOffWhileTheListIsTheAnalysisAndOnAgainOnAnAct)
{
    toDispatcher();
    auto* button = user->control<QPushButton>("Foto");
    auto* fromList = form->findChild<QAction*>(u("Foto_L1"));
    ASSERT_NE(fromList, nullptr);

    user->chooseMenu("rabot", "Anal_KMO"); // "Анализ актов": every act's entries in the list
    review();
    ASSERT_GT(list()->model()->rowCount(), 0);
    clickRow(0);
    EXPECT_TRUE(button->isVisible());
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(fromList->isEnabled());
    // Clicking the greyed button does nothing: no dialog, no message.
    dialogs.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(dialogs.shown.empty());
    review();

    pick(kSecond);
    review();
    clickRow(0);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(fromList->isEnabled());
    dialogs.fileLists = {{home.filePath(u("one.jpg"))}};
    user->click("Foto");
    EXPECT_EQ(dialogs.count(Kind::OpenFile), 1);
    EXPECT_EQ(ListPhotos(actPath(kSecond), form->entries()).byEntry.at(0).size(), 1u);
}
