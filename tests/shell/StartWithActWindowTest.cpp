// The editor started with an act, as a file manager's double click or `dorvant ACT.cod` starts
// it: the window opens the act as "Открыть" would, or for marking in the dispatcher mode.
#include "common/text/Cp1251.h"
#include "editor/storage/ActFile.h"
#include "tests/support/SampleAct.h"
#include "tests/support/TestFiles.h"
#include "tests/support/UserActions.h"

#include <QLabel>
#include <QListWidget>

#include <gtest/gtest.h>

using namespace dorvant;
using Kind = RecordingDialogs::Kind;

namespace {

const char* const kAct = "ПД-3 05.03.2008.cod";

class StartWithAct : public ::testing::Test, protected EditorSession
{
protected:
    void SetUp() override
    {
        elsewhere = home.path() + u("/Почта");
        QDir().mkpath(elsewhere);
        QDir().mkpath(folders.acts);
    }

    // An act of section 3 with `count` entries due 12.03.2008, none eliminated.
    QString storeAct(const QString& folder, int count)
    {
        const ActHeader header = sampleActHeader(false);
        EntryList entries;
        for (int i = 0; i < count; ++i) {
            DefectEntry entry;
            entry.Place = cp("Стр.7");
            entry.PhraseCode = 5;
            entry.Deadline = dayNumber(QDate(2008, 3, 12));
            entry.Station = header.Station;
            entry.SectionNo = header.SectionNo;
            entries.push_back(entry);
        }
        const QString path = folder + QLatin1Char('/') + u(kAct);
        QString error;
        EXPECT_TRUE(SaveActFile(path, header, entries, error)) << error.toStdString();
        return path;
    }

    // What main() does with the program's arguments, started in `workingFolder`.
    void startWith(const QStringList& arguments, const QString& workingFolder)
    {
        form->OpenStartArguments(QStringList{u("Dorvant 1.2")} + arguments, workingFolder);
    }

    EntryList stored(const QString& path)
    {
        ActContent act;
        QString error;
        EXPECT_EQ(LoadActFile(path, act, error), ActLoadResult::Loaded) << error.toStdString();
        return act.entries;
    }

    QStringList actsInFolder() const
    {
        return QDir(folders.acts).entryList({QStringLiteral("*.cod")}, QDir::Files);
    }

    QString label(const char* name) { return user->control<QLabel>(name)->text(); }

    // The dispatcher mode chosen in an earlier run: the next start begins in it.
    void startInDispatcherMode()
    {
        start();
        user->click("Dispr");
        user->chooseMenu("Fail", "Soh_men");
        form.reset();
        start();
        ASSERT_TRUE(form->state().DispatcherMode);
    }

    QString elsewhere;
};

} // namespace

TEST_F(StartWithAct, TheActNamedAtStartIsOpenAndSavedToItsOwnFile)
{
    const QString path = storeAct(elsewhere, 2);
    start();
    // The file manager starts the program in the act's folder with its bare name.
    startWith({u(kAct)}, elsewhere);
    EXPECT_EQ(dialogs.count(Kind::Message), 0)
        << dialogs.texts(Kind::Message).join(u("|")).toStdString();
    EXPECT_EQ(form->entries().size(), 2u);
    EXPECT_EQ(form->state().CurrentFilePath, path);
    EXPECT_EQ(user->control<QLineEdit>("DateEdit1")->text(), QStringLiteral("05.03.2008"));
    EXPECT_EQ(user->control<QComboBox>("ComboBox2")->currentText(), u("Родники"));
    // As after "Открыть": the header of a stored act is not retyped, its date may be.
    EXPECT_FALSE(user->control("ComboBoxNO")->isEnabled());
    EXPECT_TRUE(user->control("DateEdit1")->isEnabled());

    // One more place, saved over the act it came from, not as a new act of the acts folder.
    user->compose(u("Стр.9"), {"CheckBox131"});
    ASSERT_EQ(form->entries().size(), 3u)
        << dialogs.texts(Kind::Message).join(u("|")).toStdString();
    user->chooseMenu("Fail", "Soh_men");
    EXPECT_EQ(stored(path).size(), 3u);
    EXPECT_TRUE(actsInFolder().isEmpty()) << actsInFolder().join(u("|")).toStdString();
}

TEST_F(StartWithAct, AMissingOrDamagedActIsToldAndNothingIsOpen)
{
    struct Case
    {
        const char* name;
        QByteArray bytes; // empty: no such file
        const char* told;
    };
    const Case cases[] = {
        {"missing", {}, "Не удалось открыть файл"},
        {"damaged", QByteArray("\x05\x00", 2), "повреждён"},
        {"empty", QByteArray(), "Не удалось открыть файл"},
    };
    for (const Case& c : cases) {
        const QString path =
            elsewhere + QLatin1Char('/') + QString::fromLatin1(c.name) + QStringLiteral(".cod");
        QFile::remove(path);
        if (!c.bytes.isEmpty()) {
            ASSERT_TRUE(writeAll(path, c.bytes));
        }
        start();
        startWith({path}, home.path());
        const QStringList messages = dialogs.texts(Kind::Message);
        ASSERT_EQ(messages.size(), 1) << c.name;
        EXPECT_TRUE(messages[0].contains(path)) << c.name << ": " << messages[0].toStdString();
        EXPECT_TRUE(messages[0].contains(u(c.told))) << c.name << ": " << messages[0].toStdString();
        EXPECT_TRUE(form->entries().empty()) << c.name;
        EXPECT_TRUE(form->state().CurrentFilePath.isEmpty()) << c.name;
        // The window is ready for a new act.
        EXPECT_TRUE(user->control("ComboBoxNO")->isEnabled()) << c.name;
        form.reset();
    }
}

TEST_F(StartWithAct, TheDispatcherMarksAnActOfTheActsFolder)
{
    const QString path = storeAct(folders.acts, 3);
    startInDispatcherMode();
    startWith({path}, home.path());
    EXPECT_EQ(dialogs.count(Kind::Message), 0);
    EXPECT_TRUE(form->state().DispatcherMode);
    EXPECT_EQ(label("Label157"), u(kAct));
    EXPECT_EQ(label("Label150"), u("Количество неисправностей: 3"));
    auto* files = user->control<QListWidget>("FileListBox1");
    ASSERT_NE(files->currentItem(), nullptr);
    EXPECT_EQ(files->currentItem()->text(), u(kAct));

    user->type("Edit155", QStringLiteral("2"));
    user->key(Qt::Key_Return);
    EXPECT_EQ(label("Label153"), u("Выполненных: 1"));
    // Saved to the act it was started with.
    user->chooseMenu("Fail", "Soh_men");
    const EntryList marked = stored(path);
    ASSERT_EQ(marked.size(), 3u);
    EXPECT_EQ(marked[1].EliminationDate, dayNumber(QDate(2008, 3, 12)));
    EXPECT_EQ(marked[0].EliminationDate, 0);
}

TEST_F(StartWithAct, AnActFromElsewhereOpensInTheActModeAndTheRestIsTold)
{
    const QString path = storeAct(elsewhere, 2);
    startInDispatcherMode();
    startWith({QStringLiteral("--print"), path, u("второй.cod")}, home.path());
    const QStringList messages = dialogs.texts(Kind::Message);
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains(u("«--print»"))) << messages[0].toStdString();
    EXPECT_TRUE(messages[0].contains(u("не открыты «второй.cod»"))) << messages[0].toStdString();
    EXPECT_FALSE(form->state().DispatcherMode);
    EXPECT_EQ(form->entries().size(), 2u);
    EXPECT_EQ(form->state().CurrentFilePath, path);
}
