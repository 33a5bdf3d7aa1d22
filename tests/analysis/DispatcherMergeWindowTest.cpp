// Acts that the dispatcher's window and someone else change at once: saves that merge the
// other side's marks, changes that are never written over, and what the window shows after.
#include "tests/analysis/DispatcherFixture.h"
#include "tests/support/CliRunner.h"

#include <QStatusBar>

#include <gtest/gtest.h>

using namespace dorvant;
using Kind = RecordingDialogs::Kind;

namespace {

// Where the first box of `kind` whose text contains `part` was shown among all boxes; -1
// when none was.
int shownAt(const RecordingDialogs& dialogs, Kind kind, const QString& part = QString())
{
    for (std::size_t i = 0; i < dialogs.shown.size(); ++i) {
        if (dialogs.shown[i].kind == kind && dialogs.shown[i].text.contains(part)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

} // namespace

// The window and dorvant-cli mark on one act: the marks of both stay.
TEST_F(Dispatcher, MarksMadeElsewhereWhileAnActIsOpenAreKept)
{
    toDispatcher();
    pick(kFirst);
    typeNumbers("1");
    const CliRun marked = cli({u("mark"), actPath(kFirst), u("3"), u("--today"), u("11.03.2008")});
    ASSERT_EQ(marked.exitCode, 0) << marked.err.toStdString();
    pick(kSecond); // saves the first act
    const EntryList first = stored(actPath(kFirst));
    ASSERT_EQ(first.size(), 3u);
    EXPECT_EQ(first[0].EliminationDate, dayNumber(QDate(2008, 3, 12)));
    EXPECT_EQ(first[1].EliminationDate, 0);
    EXPECT_EQ(first[2].EliminationDate, dayNumber(QDate(2008, 3, 11)));
    EXPECT_TRUE(user->control<QStatusBar>("StatusBar1")
                    ->currentMessage()
                    .contains(u("отметки об устранении")));
    EXPECT_EQ(dialogs.count(Kind::Choice), 0);
    EXPECT_FALSE(QFile::exists(folders.acts + u("/.ПД-3 01.03.2008.cod.lock")));
}

// Any other change made elsewhere is never written over: the user chooses.
TEST_F(Dispatcher, AnActChangedOtherwiseElsewhereIsNeverWrittenOver)
{
    const struct
    {
        const char* what;
        int choice; // -1: the box closed
        bool newAct;
        bool windowShowsDisk;
    } rows[] = {
        {"save as a new act", 0, true, false},
        {"reload from disk", 1, false, true},
        {"cancel", 2, false, false},
        {"closed", -1, false, false},
    };
    const QString copy = actPath("ПД-3 01.03.2008 (2).cod");
    for (const auto& row : rows) {
        user.reset();
        form.reset();
        QFile::remove(copy);
        storeAct(kFirst, "01.03.2008", 3);
        start();
        if (!form->state().DispatcherMode) { // the last window left the mode in Nastr.ini
            toDispatcher();
        }
        pick(kFirst);
        typeNumbers("1");
        storeAct(kFirst, "01.03.2008", 4); // someone added an entry meanwhile
        const QByteArray changed = readAll(actPath(kFirst));
        dialogs.choices = {row.choice};
        pick(kSecond);
        ASSERT_EQ(dialogs.count(Kind::Choice), 1) << row.what;
        EXPECT_TRUE(dialogs.texts(Kind::Choice).front().contains(actPath(kFirst))) << row.what;
        EXPECT_EQ(readAll(actPath(kFirst)), changed) << row.what;
        EXPECT_EQ(QFile::exists(copy), row.newAct) << row.what;
        if (row.newAct) {
            const EntryList saved = stored(copy);
            ASSERT_EQ(saved.size(), 3u) << row.what;
            EXPECT_EQ(saved[0].EliminationDate, dayNumber(QDate(2008, 3, 12))) << row.what;
            EXPECT_EQ(label("Label157"), u("ПД-4 02.03.2008.cod")) << row.what;
            ASSERT_NE(files()->currentItem(), nullptr) << row.what;
            EXPECT_EQ(files()->currentItem()->text(), u(kSecond)) << row.what;
            continue;
        }
        // The picked act is not opened: the question stopped it.
        EXPECT_EQ(label("Label157"), u("ПД-3 01.03.2008.cod")) << row.what;
        ASSERT_EQ(form->entries().size(), row.windowShowsDisk ? 4u : 3u) << row.what;
        EXPECT_EQ(form->entries()[0].EliminationDate,
                  row.windowShowsDisk ? 0 : dayNumber(QDate(2008, 3, 12)))
            << row.what;
    }
}

// Marks taken from the file by a save count as marks typed in the window: the counters follow
// them (the earlier date decides whether in time), and an act they complete is worked out.
TEST_F(Dispatcher, MarksMergedBySavingCountAndCanWorkTheActOut)
{
    const struct
    {
        const char* what;
        const char* marked; // by dorvant-cli on 05.03.2008, in time
        int inTime;
        int late;
        int notDone;
        bool workedOut;
    } rows[] = {
        {"another entry", "3", 1, 1, 1, false},
        {"the same entry, earlier", "2", 1, 0, 2, false},
        {"the last open entries", "1,3", 2, 1, 0, true},
    };
    const QString document = folders.acts + u("/ПД-3 01.03.2008.doc");
    for (const auto& row : rows) {
        user.reset();
        form.reset();
        QDir(folders.acts + u("/Отработанные")).removeRecursively();
        storeAct(kFirst, "01.03.2008", 3);
        ASSERT_TRUE(writeAll(document, QByteArray("document")));
        start();
        if (!form->state().DispatcherMode) {
            toDispatcher();
        }
        pick(kFirst);
        typeNumbers("2");
        ASSERT_EQ(label("Label153"), u("Выполненных: 1")) << row.what;
        const CliRun marked =
            cli({u("mark"), actPath(kFirst), u(row.marked), u("--today"), u("05.03.2008")});
        ASSERT_EQ(marked.exitCode, 0) << marked.err.toStdString();
        user->key(Qt::Key_F4);

        const int done = row.inTime + row.late;
        EXPECT_EQ(label("Label150"), u("Количество неисправностей: 3")) << row.what;
        EXPECT_EQ(label("Label151"), u("Выполненных в срок: ") + QString::number(row.inTime))
            << row.what;
        EXPECT_EQ(label("Label152"), u("Выполненных не в срок: ") + QString::number(row.late))
            << row.what;
        EXPECT_EQ(label("Label153"), u("Выполненных: ") + QString::number(done)) << row.what;
        EXPECT_EQ(label("Label154"), u("Не выполненных: ") + QString::number(row.notDone))
            << row.what;
        EXPECT_EQ(dialogs.count(Kind::Choice), 0) << row.what;
        const QStringList messages = dialogs.texts(Kind::Message);
        if (!row.workedOut) {
            EXPECT_TRUE(messages.isEmpty()) << row.what << messages.join(u("|")).toStdString();
            EXPECT_TRUE(user->control<QStatusBar>("StatusBar1")
                            ->currentMessage()
                            .contains(u("отметки об устранении")))
                << row.what;
            EXPECT_EQ(stored(actPath(kFirst)).size(), 3u) << row.what;
            EXPECT_EQ(form->entries().size(), 3u) << row.what;
            EXPECT_EQ(label("Label157"), u(kFirst)) << row.what;
            continue;
        }
        ASSERT_EQ(messages.size(), 1) << row.what << messages.join(u("|")).toStdString();
        EXPECT_EQ(messages[0].trimmed(), u("АКТ ПД-3 01.03.2008  отработан.")) << row.what;
        EXPECT_FALSE(QFile::exists(actPath(kFirst))) << row.what;
        EXPECT_FALSE(QFile::exists(document)) << row.what;
        const EntryList moved = stored(archived(kFirst));
        ASSERT_EQ(moved.size(), 3u) << row.what;
        for (const DefectEntry& entry : moved) {
            EXPECT_NE(entry.EliminationDate, 0) << row.what;
        }
        EXPECT_EQ(readAll(archived("ПД-3 01.03.2008.doc")), QByteArray("document")) << row.what;
        EXPECT_EQ(listed(), QStringList{u(kSecond)}) << row.what;
        EXPECT_TRUE(form->entries().empty()) << row.what;
    }
}

// The last mark typed for an act whose file changed otherwise meanwhile: the question comes
// first, and the act is announced and moved only as the file the user chose holds it.
TEST_F(Dispatcher, AWorkedOutActIsAnnouncedOnlyOnceItsFileHoldsIt)
{
    const struct
    {
        const char* what;
        const char* typed;
        int onDisk;          // entries of the act written elsewhere meanwhile, all eliminated
        bool diskEliminated; // ... or none
        int choice;
        const char* announced; // the act named "отработан", or nullptr
        int leftInWindow;      // entries in the window afterwards
    } rows[] = {
        {"the last mark, the act on disk complete, loaded", "1-2", 3, true, 1, "ПД-4 02.03.2008",
         0},
        {"the last mark, the act on disk open, loaded", "1-2", 3, false, 1, nullptr, 3},
        {"the last mark, cancelled", "1-2", 3, false, 2, nullptr, 2},
        {"the last mark, saved as a new act", "1-2", 3, false, 0, "ПД-3 02.03.2008", 0},
        {"one mark saved, the act on disk complete, loaded", "1", 3, true, 1, "ПД-4 02.03.2008", 0},
    };
    // A new act is named after its header (section 3).
    const QString copy = actPath("ПД-3 02.03.2008.cod");
    for (const auto& row : rows) {
        user.reset();
        form.reset();
        QDir(folders.acts + u("/Отработанные")).removeRecursively();
        QFile::remove(copy);
        storeAct(kSecond, "02.03.2008", 2);
        start();
        if (!form->state().DispatcherMode) {
            toDispatcher();
        }
        pick(kSecond);
        storeAct(kSecond, "02.03.2008", row.onDisk, row.diskEliminated ? row.onDisk : 0);
        const QByteArray onDisk = readAll(actPath(kSecond));
        dialogs.clear();
        dialogs.choices = {row.choice};
        typeNumbers(row.typed);
        if (std::string(row.typed) == "1") {
            user->key(Qt::Key_F4);
        }

        const int question = shownAt(dialogs, Kind::Choice);
        ASSERT_GE(question, 0) << row.what;
        EXPECT_EQ(dialogs.count(Kind::Choice), 1) << row.what;
        const int announcement = shownAt(dialogs, Kind::Message, u("отработан"));
        const int archivedAt = row.announced ? 1 : 0;
        EXPECT_EQ(dialogs.texts(Kind::Message).filter(u("отработан")).size(), archivedAt)
            << row.what;
        EXPECT_EQ(form->entries().size(), static_cast<std::size_t>(row.leftInWindow)) << row.what;
        if (!row.announced) {
            EXPECT_LT(announcement, 0) << row.what;
            EXPECT_EQ(readAll(actPath(kSecond)), onDisk) << row.what;
            EXPECT_FALSE(QFile::exists(folders.acts + u("/Отработанные"))) << row.what;
            continue;
        }
        EXPECT_GT(announcement, question) << row.what;
        EXPECT_EQ(dialogs.texts(Kind::Message).filter(u("отработан")).value(0).trimmed(),
                  u("АКТ ") + u(row.announced) + u("  отработан."))
            << row.what;
        const QString moved = archived("") + u(row.announced) + u(".cod");
        ASSERT_TRUE(QFile::exists(moved)) << row.what;
        EXPECT_FALSE(QFile::exists(folders.acts + u("/") + u(row.announced) + u(".cod")))
            << row.what;
        for (const DefectEntry& entry : stored(moved)) {
            EXPECT_NE(entry.EliminationDate, 0) << row.what;
        }
        // The act the question was about stays as it was written elsewhere, unless it was
        // the one worked out.
        if (row.choice == 0) {
            EXPECT_EQ(readAll(actPath(kSecond)), onDisk) << row.what;
        }
        EXPECT_EQ(label("Label153"), u("Выполненных: ") + QString::number(stored(moved).size()))
            << row.what;
    }
}

// After "Сохранить как новый акт" the window and the file list are on the new act, and the
// next mark goes into it.
TEST_F(Dispatcher, AnActSavedAsNewIsTheOneTheListMarks)
{
    toDispatcher();
    pick(kFirst);
    typeNumbers("1");
    storeAct(kFirst, "01.03.2008", 4); // someone added an entry meanwhile
    dialogs.choices = {0};
    user->key(Qt::Key_F4);
    const QString copy = actPath("ПД-3 01.03.2008 (2).cod");
    ASSERT_TRUE(QFile::exists(copy));
    EXPECT_EQ(form->state().CurrentFilePath, copy);
    ASSERT_NE(files()->currentItem(), nullptr);
    EXPECT_EQ(files()->currentItem()->text(), u("ПД-3 01.03.2008 (2).cod"));
    EXPECT_EQ(label("Label157"), u("ПД-3 01.03.2008 (2).cod"));

    typeNumbers("2");
    user->key(Qt::Key_F4);
    EXPECT_EQ(dialogs.count(Kind::Choice), 1);
    EXPECT_NE(stored(copy)[1].EliminationDate, 0);
    EXPECT_EQ(stored(actPath(kFirst)).size(), 4u);
}
