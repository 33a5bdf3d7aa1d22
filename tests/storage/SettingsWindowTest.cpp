/*
 * Drives the real main form over a temporary settings folder and checks how Nastr.ini travels from
 * disk to the boxes and back. Each test serialises a SettingsData, lets Window write it and build
 * the form, then sets box texts and calls the form's handlers directly. Results are read from the
 * widgets, from the form's lists and state, from the recorded dialogs and beeps, or by parsing the
 * file again. The file must be in place before the form is built, because the form loads it during
 * construction.
 */
#include "common/platform/Clock.h"
#include "common/text/Cp1251.h"
#include "editor/shell/RecordingDialogs.h"
#include "editor/shell/TAForm1.h"
#include "editor/storage/InitialSettings.h"
#include "editor/storage/SettingsFile.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

using namespace dorvant;

namespace {

// Called by every Window, but only the first call creates the application; an instance that
// already exists is used as it is.
void ensureApplication()
{
    // Kept to the end of the process: destroying it among the static objects would crash.
    static int argc = 1;
    // QApplication keeps references to argc and argv, so both must live as long as it does. The
    // name is a writable array because argv takes char*.
    static char name[] = "test_settings_window";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance()) {
        new QApplication(argc, argv);
    }
}

// A window over its own settings folder, dialogs and clock.
struct Window
{
    // With writeFile false the folder has no Nastr.ini at all, which is a different case from a
    // file of zero bytes.
    explicit Window(const QByteArray& settingsBytes, bool writeFile = true)
    {
        ensureApplication();
        if (writeFile) {
            // The file object ends with this block, which closes and flushes it before the form
            // reads the same path.
            QFile file(dir.filePath(QStringLiteral("Nastr.ini")));
            EXPECT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(settingsBytes);
        }
        ShellContext context;
        // The form gets the addresses of this Window's own dialogs and clock, so what it shows or
        // sounds can be checked afterwards.
        context.dialogs = &dialogs;
        context.clock = &clock;
        context.registry = Registry(dir.filePath(QStringLiteral("registry")));
        context.settingsFolder = dir.path();
        form = std::make_unique<TAForm1>(std::move(context));
    }

    // Finds a widget by both object name and type, so the form need not expose its boxes; a name
    // on a widget of another type counts as not found.
    template <typename T> T* control(const char* name) const
    {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }
    QComboBox* combo(const char* name) const { return control<QComboBox>(name); }
    QString text(const char* name) const { return control<QLineEdit>(name)->text(); }
    static QStringList items(const QComboBox* box)
    {
        QStringList out;
        for (int i = 0; i < box->count(); ++i) {
            out << box->itemText(i);
        }
        return out;
    }
    // Parses the file on disk instead of asking the form, so a test sees what WriteSettings really
    // stored.
    SettingsData writtenFile() const
    {
        QFile file(dir.filePath(QStringLiteral("Nastr.ini")));
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        SettingsData data;
        EXPECT_TRUE(ReadSettingsBytes(file.readAll(), data, SettingsReading::AsStored).sound());
        return data;
    }

    QTemporaryDir dir;
    RecordingDialogs dialogs;
    FixedClock clock{QDate(2008, 3, 12)};
    // Declared last and so destroyed first, while the dialogs, clock and folder it uses still
    // exist.
    std::unique_ptr<TAForm1> form;
};

// Deliberately untidy data: leading spaces, names in lower case, one surname twice in different
// case with different posts, and two stations in section 1. Of the terms, 14 days matches an item
// of the term box and 45 does not.
SettingsData learnedSettings()
{
    SettingsData d;
    d.ChairmanName = cp("  иванов");
    d.ChairmanPost = cp("пч");
    d.People = {{cp("петров"), cp("ПЧУ")}, {cp("Сидоров"), cp("ПД")}, {cp("Петров"), cp("ПЧЗ")}};
    d.Stations = {{cp("козлов"), QByteArray("1"), cp("луговая")},
                  {cp("Орлов"), QByteArray("2"), cp("Озёрная")},
                  {cp("Козлов"), QByteArray("1"), cp("Речная")}};
    d.ExtraDefects = {
        {cp("Навести порядок."), 45}, {cp("наплавить усовик."), 14}, {cp("Ёмкость заменить."), 3}};
    d.SkinIndex = 3;
    return d;
}

} // namespace

TEST(SettingsWindow, ReadSettingsFillsTheHeaderBoxes)
{
    Window w(WriteSettingsBytes(learnedSettings()));
    EXPECT_EQ(w.dialogs.count(RecordingDialogs::Kind::Message), 0);
    // Loading trims the stored "  иванов" and capitalises it, while the post on the next line
    // keeps its lower case.
    EXPECT_EQ(w.text("Edit4"), QStringLiteral("Иванов"));
    EXPECT_EQ(w.text("Edit5"), QStringLiteral("пч"));
    // "петров" and "Петров" become one item in the boxes, though the list behind them keeps all
    // three records, as checked below.
    const QStringList people = {QStringLiteral("Петров"), QStringLiteral("Сидоров")};
    EXPECT_EQ(Window::items(w.combo("ComboBox7")), people);
    EXPECT_EQ(Window::items(w.combo("ComboBox8")), people);
    EXPECT_EQ(Window::items(w.combo("ComboBoxNO")),
              QStringList({QStringLiteral("1"), QStringLiteral("2")}));
    // Sorted and capitalised: the file holds these in the order Навести, наплавить, Ёмкость.
    EXPECT_EQ(Window::items(w.combo("ComboBox_Dop")),
              QStringList({QStringLiteral("Ёмкость заменить."), QStringLiteral("Навести порядок."),
                           QStringLiteral("Наплавить усовик.")}));
    EXPECT_EQ(w.form->peopleList().size(), 3u);
    EXPECT_EQ(w.form->state().SkinIndex, 3);
    // Tidying names while loading does not count as a change by the user.
    EXPECT_FALSE(w.form->state().Modified);
}

TEST(SettingsWindow, HeaderBoxesUseTheLearnedLists)
{
    Window w(WriteSettingsBytes(learnedSettings()));

    // Two records of the name: the later post wins.
    w.combo("ComboBox7")->setEditText(QStringLiteral("петров"));
    // Setting the text does not open or close the list, so the handler is called by hand. The name
    // was typed in lower case to show that the lookup ignores case.
    w.form->ComboBox7CloseUp();
    EXPECT_EQ(w.text("Edit7"), QStringLiteral("ПЧЗ"));
    w.combo("ComboBox8")->setEditText(QStringLiteral("Сидоров"));
    w.form->ComboBox8CloseUp();
    EXPECT_EQ(w.text("Edit8"), QStringLiteral("ПД"));

    // Both stations of section 1 are offered; the later one fills the fields.
    w.combo("ComboBoxNO")->setEditText(QStringLiteral("1"));
    w.form->ComboBoxNOChange();
    EXPECT_EQ(Window::items(w.combo("ComboBox2")),
              QStringList({QStringLiteral("Луговая"), QStringLiteral("Речная")}));
    // Both records of section 1 name the same person, so it is the station that shows the later
    // record won.
    EXPECT_EQ(w.combo("ComboBox2")->currentText(), QStringLiteral("Речная"));
    EXPECT_EQ(w.text("Edit6"), QStringLiteral("Козлов"));

    // The other direction: choosing a station fills in its person and its section, here changing
    // the section from 1 to 2.
    w.combo("ComboBox2")->setEditText(QStringLiteral("озёрная"));
    w.form->ComboBox2CloseUp();
    EXPECT_EQ(w.text("Edit6"), QStringLiteral("Орлов"));
    EXPECT_EQ(w.combo("ComboBoxNO")->currentText(), QStringLiteral("2"));

    // A learned term of 45 days is no item of the term box: it keeps what it shows.
    QComboBox* term = w.combo("ComboBox_DD");
    // Neither defect's term gives "1 год", so an untouched box can be told from one that was set.
    term->setCurrentIndex(term->findText(QStringLiteral("1 год")));
    w.combo("ComboBox_Dop")->setEditText(QStringLiteral("Навести порядок."));
    w.form->ComboBox_DopCloseUp();
    EXPECT_EQ(term->currentText(), QStringLiteral("1 год"));
    w.combo("ComboBox_Dop")->setEditText(QStringLiteral("наплавить усовик."));
    w.form->ComboBox_DopCloseUp();
    // The stored 14 days select the matching item, although the defect was typed in lower case.
    EXPECT_EQ(term->currentText(), QStringLiteral("2 недели"));

    // "Удалить" of the box's popup menu.
    w.combo("ComboBox_Dop")->setEditText(QStringLiteral("навести порядок."));
    // Deletion ignores case too; it also empties the edit text and marks the settings as modified.
    w.form->Udalit_DopClick();
    EXPECT_EQ(
        Window::items(w.combo("ComboBox_Dop")),
        QStringList({QStringLiteral("Ёмкость заменить."), QStringLiteral("Наплавить усовик.")}));
    EXPECT_EQ(w.combo("ComboBox_Dop")->currentText(), QString());
    EXPECT_TRUE(w.form->state().Modified);
}

TEST(SettingsWindow, LearningAndWritingSurviveARestart)
{
    Window w(WriteSettingsBytes(learnedSettings()));
    // The term kept is the difference of the two day numbers, 39579 - 39519 = 60, as the written
    // record shows below. The text gains a capital and a full stop, and goes to the end of the box
    // instead of its sorted place.
    w.form->LearnExtraDefect(cp("заменить знак"), 39519 + 60, 39519);
    EXPECT_EQ(w.combo("ComboBox_Dop")->itemText(w.combo("ComboBox_Dop")->count() - 1),
              QStringLiteral("Заменить знак."));

    w.combo("ComboBox7")->setEditText(QStringLiteral("Кузнецов"));
    w.control<QLineEdit>("Edit7")->setText(QStringLiteral("ПЧУ"));
    w.combo("ComboBox8")->setEditText(QString()); // a nameless member: dropped when written
    w.control<QLineEdit>("Edit6")->setText(QStringLiteral("Орлов"));
    w.combo("ComboBoxNO")->setEditText(QStringLiteral("2"));
    w.combo("ComboBox2")->setEditText(QStringLiteral("Полевая"));
    w.form->LearnCommission();
    // Three loaded records plus both members: the nameless one still counts until WriteSettings
    // drops it.
    EXPECT_EQ(w.form->peopleList().size(), 5u);

    w.control<QLineEdit>("Edit4")->setText(QStringLiteral("Смирнов"));
    // Cleared so that only the sound made by WriteSettings is compared.
    w.dialogs.beeps.clear();
    QString error;
    ASSERT_TRUE(w.form->WriteSettings(error)) << error.toStdString();
    EXPECT_EQ(w.dialogs.beeps, std::vector<BeepKind>({BeepKind::Asterisk}));
    EXPECT_EQ(w.form->peopleList().size(), 4u); // cleaned in memory too

    const SettingsData written = w.writtenFile();
    EXPECT_EQ(written.ModeByte, 0);
    EXPECT_EQ(written.ChairmanName, cp("Смирнов"));
    ASSERT_EQ(written.People.size(), 4u);
    EXPECT_EQ(written.People[3], PersonRecord({cp("Кузнецов"), cp("ПЧУ")}));
    ASSERT_EQ(written.Stations.size(), 4u);
    // Person, section and station come from three separate boxes. Орлов already has a station in
    // section 2, and the new one is added beside it instead of replacing it.
    EXPECT_EQ(written.Stations[3], StationRecord({cp("Орлов"), QByteArray("2"), cp("Полевая")}));
    EXPECT_EQ(written.ExtraDefects.back(), ExtraDefectRecord({cp("Заменить знак."), 60}));
    EXPECT_EQ(written.SkinIndex, 3);

    // The restart: a new form over a new folder, sharing nothing with the first but the written
    // data.
    Window again(WriteSettingsBytes(written));
    EXPECT_TRUE(Window::items(again.combo("ComboBox7")).contains(QStringLiteral("Кузнецов")));
    EXPECT_TRUE(
        Window::items(again.combo("ComboBox_Dop")).contains(QStringLiteral("Заменить знак.")));
    EXPECT_EQ(again.text("Edit4"), QStringLiteral("Смирнов"));
}

TEST(SettingsWindow, InitialMissingAndDamagedFiles)
{
    {
        Window w(InitialSettingsBytes());
        EXPECT_FALSE(w.form->state().DispatcherMode);
        EXPECT_EQ(w.text("Edit4"), QString());
        EXPECT_EQ(w.combo("ComboBox7")->count(), 0);
        EXPECT_EQ(w.combo("ComboBoxNO")->count(), 0);
        QComboBox* defects = w.combo("ComboBox_Dop");
        // Stops here on a wrong count, since items 0 and 14 are read next.
        ASSERT_EQ(defects->count(), 15);
        EXPECT_EQ(defects->itemText(0),
                  QStringLiteral("В хвосте крестовины установить типовые накладки."));
        EXPECT_EQ(defects->itemText(14),
                  QStringLiteral("Шестидырные накладки закрепить на шесть болтов."));
        // An index no skin has is ignored, kept, and written back.
        EXPECT_EQ(w.form->state().SkinIndex, InitialSettingsSkinIndex);
        EXPECT_EQ(w.dialogs.count(RecordingDialogs::Kind::Message), 0);
        QString error;
        ASSERT_TRUE(w.form->WriteSettings(error));
        EXPECT_EQ(w.writtenFile().SkinIndex, InitialSettingsSkinIndex);
    }
    {
        // A missing file is no error: the form starts with empty lists and skin index 26, and
        // shows nothing.
        Window w(QByteArray(), false);
        EXPECT_FALSE(w.form->state().DispatcherMode);
        EXPECT_EQ(w.form->state().SkinIndex, 26);
        EXPECT_EQ(w.combo("ComboBox_Dop")->count(), 0);
        EXPECT_TRUE(w.dialogs.shown.empty());
    }
    {
        // Ends inside the station list: members are kept, then nothing; the user is told.
        SettingsData learned = learnedSettings();
        learned.ModeByte = 0;
        const QByteArray bytes = WriteSettingsBytes(learned);
        SettingsData withoutStations = learned;
        withoutStations.Stations.clear();
        withoutStations.ExtraDefects.clear();
        // With both lists empty the file ends in 12 bytes: the two empty lists and the 4-byte skin
        // index. Size minus 12 is therefore where the station list starts, and keeping 10 bytes
        // more cuts the full file inside that list.
        const int stationsAt = static_cast<int>(WriteSettingsBytes(withoutStations).size()) - 12;
        Window w(bytes.left(stationsAt + 10));
        EXPECT_EQ(w.form->peopleList().size(), 3u);
        EXPECT_TRUE(w.form->stationList().empty());
        EXPECT_TRUE(w.form->extraDefectList().empty());
        // The skin index lies beyond the cut, so it falls back to the same 26 as with no file.
        EXPECT_EQ(w.form->state().SkinIndex, 26);
        const QStringList messages = w.dialogs.texts(RecordingDialogs::Kind::Message);
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].contains(QStringLiteral("Nastr.ini"))) << messages[0].toStdString();
        QString error;
        // Damage does not block saving: the members that could be read go into the new file.
        ASSERT_TRUE(w.form->WriteSettings(error));
        EXPECT_EQ(w.writtenFile().People.size(), 3u);
    }
    {
        // Only the skin index is missing: read silently.
        const QByteArray bytes = WriteSettingsBytes(learnedSettings());
        // The skin index is the last 4 bytes, so everything before it is still complete.
        Window w(bytes.left(bytes.size() - 4));
        EXPECT_TRUE(w.dialogs.shown.empty());
        EXPECT_EQ(w.form->stationList().size(), 3u);
        EXPECT_EQ(w.form->state().SkinIndex, 26);
    }
}

TEST(SettingsWindow, ModeByteTwoIsActEditing)
{
    SettingsData data = learnedSettings();
    data.ModeByte = 2;
    Window w(WriteSettingsBytes(data));
    EXPECT_FALSE(w.form->state().DispatcherMode);
}

TEST(SettingsWindow, AFailedWriteReportsTheSystemsReason)
{
    Window w(WriteSettingsBytes(learnedSettings()));
    // The file has to go first, because a folder cannot be made under a name already in use.
    QFile::remove(w.dir.filePath(QStringLiteral("Nastr.ini")));
    // A folder standing where the file should be cannot be replaced by a file.
    ASSERT_TRUE(QDir(w.dir.path()).mkdir(QStringLiteral("Nastr.ini")));
    w.dialogs.beeps.clear();
    QString error;
    EXPECT_FALSE(w.form->WriteSettings(error));
    EXPECT_TRUE(error.contains(QStringLiteral("Nastr.ini"))) << error.toStdString();
    // The beep belongs to success only; a failed write is told through the error text.
    EXPECT_TRUE(w.dialogs.beeps.empty());
}
