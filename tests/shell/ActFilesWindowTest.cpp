// Saving, opening and closing acts through the main window.
#include "common/platform/Clock.h"
#include "common/text/Cp1251.h"
#include "editor/shell/RecordingDialogs.h"
#include "editor/shell/TAForm1.h"
#include "editor/storage/EntryListOps.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestWindow.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/resource.h>

using namespace dorvant;
using Kind = RecordingDialogs::Kind;

namespace {

// Calls the main window's handlers for saving, opening, starting anew, closing and switching the
// mode, and checks the act files, the recorded dialogs and the state flags. typeHeader fills the
// header's widgets, while compose puts entries straight into the form's list and raises the flags
// by hand. Tests queue answers and picked files in dialogs before an action and read what was
// shown after it. Everything is written under a temporary home.
class ActFilesWindow : public ::testing::Test
{
protected:
    // The recorder is cleared last, so that the counts in the tests start from zero whatever
    // building the window recorded.
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        form = makeTestWindow(folders, dialogs, clock);
        actsFolder = folders.acts;
        dialogs.clear();
    }

    // The type must fit the widget's real class, or findChild gives null even when the name
    // exists.
    template <typename T> T* control(const char* name)
    {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // Writes into the widgets by code, which also works on disabled ones. Section and date matter
    // most here, as the name of a new act's file is made from them.
    void typeHeader(const QString& date, const QString& section, const QString& station)
    {
        control<QLineEdit>("DateEdit1")->setText(date);
        control<QComboBox>("ComboBoxNO")->setEditText(section);
        control<QComboBox>("ComboBox2")->setEditText(station);
        control<QLineEdit>("Edit6")->setText(u("Петров"));
    }

    // An act with unsaved entries, built directly so that its bytes are known: Стр.12, code
    // 5, due 01.04.2008, the section's foreman. (ActLifecycleWindowTest composes through the
    // panels and drives the flags by the user's own actions.)
    void compose(int count = 1)
    {
        DefectEntry& current = form->currentEntry();
        current.Place = cp("Стр.12");
        // A count of days from 30.12.1899: 39448 is 01.01.2008, and 91 more days (31 + 29 + 31)
        // make 01.04.2008.
        current.Deadline = 39539;
        current.ResponsibleIndex = 1;
        current.Station = cp("Луга");
        current.SectionNo = QByteArray("3");
        for (int i = 0; i < count; ++i) {
            // Appends without emptying the list, so a second compose adds to the first: 1 and then
            // 3000 give 3001 entries.
            AppendWithCode(form->entries(), current, 5);
        }
        // The entries were added without the user's actions, so the flags are raised here; the
        // window's questions about unsaved work depend on such a state.
        form->state().Modified = true;
        form->state().EntriesChanged = true;
        form->SetRowCount();
    }

    QString settingsFile() const { return folders.settings + QStringLiteral("/Nastr.ini"); }
    QStringList actFiles() const
    {
        // A folder that doesn't exist gives an empty list, so "nothing was saved" can be checked
        // even before the acts folder has been made.
        return QDir(actsFolder).entryList({QStringLiteral("*.cod")}, QDir::Files, QDir::Name);
    }

    // Declared before folders, which take their paths from it. The form comes last and so is
    // destroyed first, while its dialogs and clock still exist.
    QTemporaryDir home;
    TestWindowFolders folders{home.path()};
    QString actsFolder;
    RecordingDialogs dialogs;
    FixedClock clock{QDateTime(QDate(2008, 3, 12), QTime(9, 0))};
    std::unique_ptr<TAForm1> form;
};

// The act file of the test act, byte by byte.
QByteArray expectedActBytes()
{
    QByteArray b;
    auto text = [&b](const QByteArray& t) {
        // Each text is its length plus one, a zero byte, its length and then the characters: "3"
        // becomes 02 00 01 33, and an empty text 01 00 00. Cyrillic goes through cp first, so one
        // letter is one byte.
        b.append(char(t.size() + 1)).append('\0').append(char(t.size())).append(t);
    };
    text("12.03.2008");
    text("3");
    text(cp("Луга"));
    text(cp("Петров"));
    for (int i = 0; i < 6; ++i) {
        text(QByteArray()); // chairman and members left empty
    }
    // The length is given because the bytes contain zeros, at which a plain C string would end.
    b.append(QByteArray("\0\0\0\0", 4)); // one entry
    text(cp("Стр.12"));
    b.append('\x05');
    // The deadline as a little-endian double: read backwards the bytes are 40E34E6000000000, which
    // is 39539.
    b.append(QByteArray("\x00\x00\x00\x00\x60\x4E\xE3\x40", 8));
    b.append('\x01');
    b.append(QByteArray(8, '\0'));
    text(cp("Луга"));
    text("3");
    return b;
}

// Checks the saved bytes against a hand-built file and then reads them back, so an error made
// alike in writing and reading can't hide.
TEST_F(ActFilesWindow, SaveThenOpenGivesTheSameAct)
{
    typeHeader(QStringLiteral("12.03.2008"), QStringLiteral("3"), u("Луга"));
    compose();
    // Copies taken before saving, to compare with what comes back from the file.
    const ActHeader header = form->CurrentHeader();
    const EntryList entries = form->entries();

    form->Soh_menClick();
    const QString path = actsFolder + u("/ПД-3 12.03.2008.cod");
    EXPECT_EQ(readAll(path), expectedActBytes());
    EXPECT_TRUE(QFile::exists(settingsFile()));
    EXPECT_FALSE(form->state().Modified);
    EXPECT_EQ(form->entries().size(), 1u);          // saving without clearing keeps the list
    EXPECT_EQ(form->state().CurrentFilePath, path); // a saved act is bound to its file

    form->New_MenClick();
    EXPECT_TRUE(form->entries().empty());
    // Empties the header fields, so the values compared after opening can only have come from the
    // file.
    form->ShowHeader(ActHeader{});

    // The open dialog takes its result from this queue; an empty queue counts as a cancelled
    // dialog.
    dialogs.files.push_back(path);
    form->Otk_FailClick();
    ASSERT_EQ(dialogs.count(Kind::OpenFile), 1);
    EXPECT_EQ(dialogs.shown.back().caption, u("Открыть фаил"));
    EXPECT_EQ(dialogs.shown.back().text, actsFolder);
    EXPECT_EQ(form->CurrentHeader(), header);
    EXPECT_EQ(form->entries(), entries);
    EXPECT_EQ(form->state().CurrentFilePath, path);
    EXPECT_TRUE(form->state().ActHandled);
    EXPECT_TRUE(form->state().OrderLocked);
    EXPECT_FALSE(form->state().Modified);
    // After loading, the date and the station stay open for changes, while the section and the two
    // edits checked below are locked.
    EXPECT_TRUE(control<QLineEdit>("DateEdit1")->isEnabled());
    EXPECT_TRUE(control<QComboBox>("ComboBox2")->isEnabled());
    EXPECT_FALSE(control<QComboBox>("ComboBoxNO")->isEnabled());
    EXPECT_FALSE(control<QLineEdit>("Edit6")->isEnabled());
    EXPECT_FALSE(control<QLineEdit>("Edit4")->isEnabled());

    // A loaded act goes back to its own file whatever the header says now.
    control<QComboBox>("ComboBox2")->setEditText(u("Мга"));
    form->Soh_menClick();
    EXPECT_EQ(actFiles(), QStringList{u("ПД-3 12.03.2008.cod")});
}

TEST_F(ActFilesWindow, ANewActsNameStaysInTheActsFolder)
{
    // A section typed with a slash cannot lead the file out of the acts folder.
    typeHeader(QStringLiteral("12.03.2008"), QStringLiteral("../5"), u("Луга"));
    compose();
    form->Soh_menClick();
    // Only the slash is replaced: "../5" becomes ".._5", and the dots stay because without a slash
    // they are just part of a name.
    EXPECT_EQ(actFiles(), QStringList{u("ПД-.._5 12.03.2008.cod")});
}

// With no entries there is no act to write, but the settings are still saved and the typed section
// stays.
TEST_F(ActFilesWindow, NewWithAnEmptyListWritesOnlyTheSettings)
{
    typeHeader(QStringLiteral("12.03.2008"), QStringLiteral("3"), u("Луга"));
    form->New_MenClick();
    EXPECT_TRUE(QFile::exists(settingsFile()));
    EXPECT_TRUE(actFiles().isEmpty());
    EXPECT_EQ(control<QComboBox>("ComboBoxNO")->currentText(), QStringLiteral("3"));
}

TEST_F(ActFilesWindow, NewWithEntriesSavesAndClears)
{
    typeHeader(QStringLiteral("12.03.2008"), QStringLiteral("3"), u("Луга"));
    compose(3);
    form->New_MenClick();
    EXPECT_EQ(actFiles(), QStringList{u("ПД-3 12.03.2008.cod")});
    EXPECT_TRUE(form->entries().empty());
    // With the path emptied, the next act isn't bound to the file that was just written.
    EXPECT_TRUE(form->state().CurrentFilePath.isEmpty());
    EXPECT_FALSE(form->state().Modified);
}

TEST_F(ActFilesWindow, AListCollectedFromManyActsIsNeverWritten)
{
    typeHeader(QStringLiteral("12.03.2008"), QStringLiteral("3"), u("Луга"));
    compose(2);
    // This value in place of a path marks the list as collected. Save and New must then both leave
    // the disk alone, settings included, and keep the entries.
    form->state().CurrentFilePath = AnalysisSentinel;
    form->Soh_menClick();
    form->New_MenClick();
    EXPECT_FALSE(QFile::exists(settingsFile()));
    EXPECT_TRUE(actFiles().isEmpty());
    EXPECT_EQ(form->entries().size(), 2u);
}

TEST_F(ActFilesWindow, CloseQuestionReadsAsAlways)
{
    typeHeader(QStringLiteral("12.03.2008"), QStringLiteral("3"), u("Луга"));
    compose(2);
    dialogs.answers = {Answer::Cancel};
    // Starts as true, so the false checked below must have been set by the handler.
    bool canClose = true;
    form->FormCloseQuery(canClose);
    EXPECT_FALSE(canClose);
    ASSERT_EQ(dialogs.count(Kind::Question), 1);
    // The question is padded with 30 spaces on either side, and the comparison is exact.
    const QString blanks(30, QLatin1Char(' '));
    EXPECT_EQ(dialogs.shown.back().caption, u("Внимание"));
    EXPECT_EQ(dialogs.shown.back().text, blanks + u("Сохранить данные до закрытия?") + blanks);
    ASSERT_FALSE(dialogs.beeps.empty());
    EXPECT_EQ(dialogs.beeps.front(), BeepKind::Exclamation);
}

TEST_F(ActFilesWindow, CloseAnswersDecideWhatIsSaved)
{
    typeHeader(QStringLiteral("12.03.2008"), QStringLiteral("3"), u("Луга"));
    compose();
    dialogs.answers = {Answer::Cancel};
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());

    // No closes the window without writing, yet the entries stay in memory: after show() the same
    // act can still be saved by the Yes below.
    dialogs.answers = {Answer::No};
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(actFiles().isEmpty());

    form->show();
    dialogs.answers = {Answer::Yes};
    EXPECT_TRUE(form->close());
    EXPECT_EQ(actFiles(), QStringList{u("ПД-3 12.03.2008.cod")});
    EXPECT_TRUE(form->entries().empty());
}

// A save that fails is reported and loses nothing: the old file, the list and the flags.
TEST_F(ActFilesWindow, FailedSavesLoseNothing)
{
    typeHeader(QStringLiteral("12.03.2008"), QStringLiteral("3"), u("Луга"));
    compose();
    form->Soh_menClick();
    const QString path = actsFolder + u("/ПД-3 12.03.2008.cod");
    const QByteArray before = readAll(path);
    ASSERT_FALSE(before.isEmpty());

    // The disk refuses the bytes half-way through a big act (holds even for root).
    compose(3000);
    dialogs.clear();
    {
        // Lowers the limit on file size to 8192 bytes. An entry takes 38 bytes in the file, so
        // 3001 of them need about 114000 and the write fails on the way. Only the soft limit is
        // changed, which lets the process raise it again.
        struct rlimit old;
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
        // Going over the limit sends SIGXFSZ, which by default ends the process. Once it is
        // ignored, the write returns an error that the program can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit limited = old;
        limited.rlim_cur = 8192;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limited), 0);
        dialogs.answers = {Answer::Yes};
        const bool closed = form->close();
        // Limit and handler are put back before anything is checked, so a failed expectation can't
        // leave later tests under the limit.
        setrlimit(RLIMIT_FSIZE, &old);
        std::signal(SIGXFSZ, oldHandler);
        EXPECT_FALSE(closed);
    }
    // The earlier file must survive byte for byte, so a half-written act may not take its place.
    EXPECT_EQ(readAll(path), before);
    EXPECT_EQ(dialogs.count(Kind::Error), 1);
    EXPECT_EQ(form->entries().size(), 3001u);
    EXPECT_TRUE(form->state().Modified);
    EXPECT_EQ(form->state().CurrentFilePath, path);

    // A target that cannot be a file at all.
    form->entries().resize(1);
    // The act is still bound to this path, and a directory of the same name now stands there, so
    // it can't be opened for writing.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QDir().mkpath(path));
    dialogs.clear();
    form->Soh_menClick();
    EXPECT_EQ(dialogs.count(Kind::Error), 1);
    EXPECT_TRUE(dialogs.texts(Kind::Error).front().contains(path));
    EXPECT_TRUE(form->state().Modified);
}

TEST_F(ActFilesWindow, OpenCancelledOrDamagedChangesNothing)
{
    typeHeader(QStringLiteral("12.03.2008"), QStringLiteral("3"), u("Луга"));
    compose(2);
    const ActHeader header = form->CurrentHeader();

    // Cancelling must leave the header, the entries and the empty path as they were.
    form->Otk_FailClick(); // cancelled: no file in the queue
    EXPECT_EQ(form->CurrentHeader(), header);
    EXPECT_EQ(form->entries().size(), 2u);
    EXPECT_TRUE(form->state().CurrentFilePath.isEmpty());

    QDir().mkpath(actsFolder);
    const QString damaged = actsFolder + u("/ПД-1 01.01.2008.cod");
    QFile file(damaged);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // A whole first text, "01.01.2008", then a prefix that promises one character which never
    // comes: 3 + 10 + 3 = 16 bytes. The literal is split because the hex escape would otherwise
    // swallow the digits after it.
    file.write(QByteArray("\x0b\x00\x0a"
                          "01.01.2008"
                          "\x02\x00\x01",
                          16));
    file.close();
    dialogs.files.push_back(damaged);
    dialogs.answers = {Answer::No}; // the unsaved entries: not saved
    form->Otk_FailClick();
    ASSERT_EQ(dialogs.count(Kind::Message), 1);
    EXPECT_TRUE(dialogs.texts(Kind::Message).front().contains(damaged));
    // The date in the damaged file could be read, but it must not show up in the header: an act is
    // taken over whole or not at all.
    EXPECT_EQ(form->CurrentHeader(), header);
    EXPECT_EQ(form->entries().size(), 2u);
    EXPECT_TRUE(form->state().CurrentFilePath.isEmpty());
    // The section is locked only once an act has been loaded, so it must still be open here.
    EXPECT_TRUE(control<QComboBox>("ComboBoxNO")->isEnabled());

    // A file that cannot be read (gone since it was picked): said, and nothing changes.
    dialogs.clear();
    // The entries are still unsaved after the first attempt, so opening asks again and needs a new
    // answer.
    dialogs.answers = {Answer::No};
    const QString gone = QStringLiteral("/tmp/") + u("нет такого.cod");
    dialogs.files.push_back(gone);
    form->Otk_FailClick();
    ASSERT_EQ(dialogs.count(Kind::Message), 1);
    EXPECT_TRUE(dialogs.texts(Kind::Message).front().contains(gone));
    EXPECT_TRUE(form->state().CurrentFilePath.isEmpty());
    EXPECT_EQ(form->entries().size(), 2u);
    EXPECT_EQ(form->CurrentHeader().Station, header.Station);
    EXPECT_TRUE(control<QComboBox>("ComboBoxNO")->isEnabled());
}

// Switching the mode drops the list: unsaved work is offered for saving first.
TEST_F(ActFilesWindow, ModeSwitchOffersToSaveFirst)
{
    typeHeader(QStringLiteral("12.03.2008"), QStringLiteral("3"), u("Луга"));
    compose(2);
    dialogs.answers = {Answer::Cancel};
    form->DisprClick();
    // Cancel stops the switch itself, not just the saving.
    EXPECT_FALSE(form->state().DispatcherMode);
    EXPECT_EQ(form->entries().size(), 2u);
    ASSERT_EQ(dialogs.count(Kind::Question), 1);
    EXPECT_TRUE(dialogs.texts(Kind::Question).front().contains(u("до смены режима?")));

    dialogs.answers = {Answer::Yes};
    // Yes saves under the header's name first; only then is the list emptied and the mode changed.
    form->DisprClick();
    EXPECT_TRUE(form->state().DispatcherMode);
    EXPECT_TRUE(form->entries().empty());
    EXPECT_EQ(actFiles(), QStringList{u("ПД-3 12.03.2008.cod")});

    // Nothing to lose: no question.
    dialogs.clear();
    // The list is empty now, so the switch back goes through without an answer in the queue.
    form->DisprClick();
    EXPECT_FALSE(form->state().DispatcherMode);
    EXPECT_EQ(dialogs.count(Kind::Question), 0);
}

} // namespace
