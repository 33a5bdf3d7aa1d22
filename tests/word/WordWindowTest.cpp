// "В Word" and "На принтер" through the main window.
#include "common/platform/Clock.h"
#include "common/text/Cp1251.h"
#include "editor/shell/RecordingDialogs.h"
#include "editor/shell/TAForm1.h"
#include "editor/storage/EntryListOps.h"
#include "editor/word/WordToolkit.h"
#include "tests/support/TestFiles.h"
#include "tests/support/TestWindow.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

using namespace dorvant;
using Kind = RecordingDialogs::Kind;

namespace {

// Prints nowhere: records, or refuses as a missing printer would.
class FakePrinter : public DocumentOutput
{
public:
    // The printing tests expect nothing to be opened through the output, so this fails with a
    // reason of its own, different from any refusal set by a test.
    bool open(const QString&, QString& error) override
    {
        error = u("не для этого");
        return false;
    }
    // The attempt is counted before its result is decided, so prints grows on a refusal too. An
    // empty refusal means success; any other text is both the failure and its reason.
    bool print(const DocumentModel& document, QString& error) override
    {
        printedTables = document.tableCount();
        ++prints;
        error = refusal;
        return refusal.isEmpty();
    }
    int prints = 0;
    int printedTables = 0;
    QString refusal;
};

// Fixture with the main window over a temporary folder, recorded dialogs and a clock fixed at 5
// March 2008. SetUp leaves an act that is complete enough to be sent out, so a test only has to
// spoil what it wants refused.
class WordWindow : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(home.isValid());
        const TestWindowFolders folders(home.path());
        form = makeTestWindow(folders, dialogs, clock);
        // Copied into a member, because folders ends with SetUp while the path helpers need the
        // folder later.
        actsFolder = folders.acts;
        fillHeader();
        compose();
        // Drops whatever the dialogs recorded while the window was made and filled in, so the
        // tests count only what their own clicks cause.
        dialogs.clear();
    }

    // The tests register printers that are local to the test body and already gone at this point.
    // Without the reset, the next test would find a dangling pointer.
    void TearDown() override { DocumentOutput::setCurrent(nullptr); }

    // Finds a control by object name and type. When there is none, the name is reported here,
    // before the caller uses the null pointer.
    template <typename T> T* control(const char* name)
    {
        T* found = form->findChild<T*>(QString::fromLatin1(name));
        EXPECT_NE(found, nullptr) << name;
        return found;
    }

    // The small first letters let a test see whether the window has normalised the names: a
    // successful V_Word turns "иванов И.И." into "Иванов И.И.", while a refusal leaves it as
    // typed.
    void fillHeader()
    {
        control<QLineEdit>("DateEdit1")->setText(QStringLiteral("05.03.2008"));
        control<QComboBox>("ComboBoxNO")->setEditText(QStringLiteral("3"));
        control<QComboBox>("ComboBox2")->setEditText(u("луга"));
        control<QLineEdit>("Edit6")->setText(u("сидоров С.С."));
        control<QLineEdit>("Edit4")->setText(u("иванов И.И."));
        control<QLineEdit>("Edit5")->setText(u("ПЧ"));
        control<QComboBox>("ComboBox7")->setEditText(u("Петров П.П."));
        control<QLineEdit>("Edit7")->setText(u("ПЧЗ"));
        // An empty ComboBox8 is accepted, whereas an empty ComboBox7 is refused as a missing
        // member.
        control<QComboBox>("ComboBox8")->setEditText(QString());
    }

    // Puts one entry into the list, as an empty list is refused without a message, and sets
    // Modified so that a test can see it cleared.
    void compose()
    {
        DefectEntry& current = form->currentEntry();
        current.Place = cp("Стр.12");
        current.Deadline = 39520;
        current.ResponsibleIndex = 1;
        current.Station = cp("Луга");
        current.SectionNo = QByteArray("3");
        AppendWithCode(form->entries(), current, 5);
        form->state().Modified = true;
    }

    // Both names carry the 3 and the date used in the header, so a change in fillHeader() has to
    // be repeated here. The act differs from the document only in its extension.
    QString documentPath() const { return actsFolder + u("/ПД-3 05.03.2008.doc"); }
    QString actPath() const { return actsFolder + u("/ПД-3 05.03.2008.cod"); }
    QStringList messages() const { return dialogs.texts(Kind::Message); }

    QTemporaryDir home;
    QString actsFolder;
    RecordingDialogs dialogs;
    FixedClock clock{QDate(2008, 3, 5)};
    // Declared last so that it is destroyed first: the window was made with the dialogs, the clock
    // and the folder above.
    std::unique_ptr<TAForm1> form;
};

TEST_F(WordWindow, VWordSavesTheDocumentAndTheActShowsItAndCloses)
{
    form->V_WordClick();
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u("|")).toStdString();
    EXPECT_TRUE(QFile::exists(documentPath()));
    EXPECT_TRUE(QFile::exists(actPath()));
    // The document is opened once, as a file URL passed to the dialogs, after it was saved under
    // the name expected here.
    EXPECT_EQ(dialogs.texts(Kind::Url),
              QStringList{QUrl::fromLocalFile(documentPath()).toString()});
    EXPECT_EQ(control<QLineEdit>("Edit4")->text(), u("Иванов И.И."));
    EXPECT_EQ(control<QComboBox>("ComboBox2")->currentText(), u("Луга"));
    EXPECT_EQ(control<QLineEdit>("Edit6")->text(), u("Сидоров С.С."));
    EXPECT_TRUE(form->state().ActHandled);
    EXPECT_FALSE(form->state().Modified);
    EXPECT_FALSE(form->isVisible());
}

TEST_F(WordWindow, InDispatcherModeTheWindowStaysOpen)
{
    // The document is still written in this mode, but a successful click no longer closes the
    // window.
    form->state().DispatcherMode = true;
    form->V_WordClick();
    EXPECT_TRUE(QFile::exists(documentPath()));
    EXPECT_TRUE(form->isVisible());
}

TEST_F(WordWindow, RefusalsTellWhatToCorrectAndChangeNothing)
{
    // control is the field to spoil and text its bad value. focus may name another field: a
    // missing or repeated ComboBox7 sends the user to Edit4, the first of the names.
    struct Case
    {
        const char* control;
        QString text;
        QString message;
        const char* focus;
    };
    const std::vector<Case> cases{
        {"ComboBox7", QString(), u("Не все проверяющие указаны."), "Edit4"},
        // The chairman is typed "иванов И.И." too: the very same text.
        {"ComboBox7", u("иванов И.И."), u("Повтор проверяющих."), "Edit4"},
        {"Edit6", QString(), u("Не указано полностью место проверки."), "ComboBox2"},
        {"DateEdit1", QStringLiteral("05.03."), u("Дата проверки указана не полностью."),
         "DateEdit1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.control);
        // Restores what the previous case spoiled, so each case has a single wrong value and its
        // message cannot come from an earlier one.
        fillHeader();
        dialogs.clear();
        // The field may be a line edit or a combo box. control() is not used for this first
        // lookup, since it would report a failure for each combo box.
        if (auto* edit = form->findChild<QLineEdit*>(QString::fromLatin1(c.control))) {
            edit->setText(c.text);
        } else {
            control<QComboBox>(c.control)->setEditText(c.text);
        }
        form->activateWindow();
        form->V_WordClick();
        ASSERT_EQ(messages().size(), 1);
        EXPECT_EQ(messages()[0].trimmed(), c.message);
        EXPECT_EQ(form->focusWidget(), form->findChild<QWidget*>(QString::fromLatin1(c.focus)));
        EXPECT_EQ(dialogs.beeps, std::vector<BeepKind>{BeepKind::Exclamation});
        EXPECT_FALSE(QFile::exists(documentPath()));
        EXPECT_FALSE(QFile::exists(actPath()));
        EXPECT_EQ(control<QLineEdit>("Edit4")->text(), u("иванов И.И.")); // not normalised
        EXPECT_TRUE(form->isVisible());
    }
}

TEST_F(WordWindow, ACollectedListOrAnEmptyListIsRefusedSilently)
{
    form->state().CurrentFilePath = AnalysisSentinel;
    form->V_WordClick();
    form->Na_PrintClick();
    // The sentinel is taken away before the list is emptied, so the second click is refused for
    // the empty list and not for the path again.
    form->state().CurrentFilePath.clear();
    form->entries().clear();
    form->V_WordClick();
    EXPECT_TRUE(dialogs.shown.empty());
    EXPECT_TRUE(dialogs.beeps.empty());
    EXPECT_FALSE(QDir(actsFolder).exists(u("ПД-3 05.03.2008.doc")));
    EXPECT_TRUE(form->isVisible());
}

// Another act of the same section and day is on disk: neither its act nor its document is
// replaced; the new ones are numbered alike.
TEST_F(WordWindow, ASecondActOfTheDayGetsItsOwnActAndDocument)
{
    QDir().mkpath(actsFolder);
    // Short texts that no saved act would contain, so comparing the bytes at the end reveals any
    // overwriting.
    ASSERT_TRUE(writeAll(actPath(), QByteArray("the other act")));
    ASSERT_TRUE(writeAll(documentPath(), QByteArray("the other document")));
    form->V_WordClick();
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u("|")).toStdString();
    EXPECT_EQ(readAll(actPath()), QByteArray("the other act"));
    EXPECT_EQ(readAll(documentPath()), QByteArray("the other document"));
    EXPECT_TRUE(QFile::exists(actsFolder + u("/ПД-3 05.03.2008 (2).cod")));
    EXPECT_TRUE(QFile::exists(actsFolder + u("/ПД-3 05.03.2008 (2).doc")));
}

TEST_F(WordWindow, ADocumentNobodyCanOpenIsReportedWithItsPathAndNothingIsLost)
{
    // Only the opening fails here. Both files are written before it is tried, so they exist
    // afterwards, and the window stays open.
    dialogs.urlsOpen = false;
    form->V_WordClick();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].contains(QDir::toNativeSeparators(documentPath())));
    EXPECT_TRUE(messages()[0].contains(dialogs.urlFailure));
    EXPECT_TRUE(QFile::exists(documentPath()));
    EXPECT_TRUE(QFile::exists(actPath()));
    EXPECT_TRUE(form->isVisible());
}

TEST_F(WordWindow, ADocumentThatCannotBeWrittenKeepsTheWindowAndTheQuestionOnClose)
{
    // The acts folder is taken by a file: neither the document nor the act can be written.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(actsFolder).path()));
    ASSERT_TRUE(QDir(actsFolder).removeRecursively()); // made, empty, when the window started
    QFile blocker(actsFolder);
    // Opening for writing creates the file, and its mere presence under the folder's name is
    // enough, so it stays empty.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    form->V_WordClick();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].contains(QDir::toNativeSeparators(documentPath())))
        << messages()[0].toStdString();
    // With nothing saved, the act must not count as handled, and the entry must stay in the list
    // for another try.
    EXPECT_FALSE(form->state().ActHandled);
    EXPECT_EQ(form->entries().size(), 1u);
    EXPECT_TRUE(form->isVisible());
}

TEST_F(WordWindow, NaPrintPrintsSavesAndCloses)
{
    FakePrinter printer;
    // Has to be set before the click, since Na_Print takes the current output.
    DocumentOutput::setCurrent(&printer);
    form->Na_PrintClick();
    EXPECT_EQ(printer.prints, 1);
    // The printer receives the finished document: an act with one entry makes three tables.
    EXPECT_EQ(printer.printedTables, 3);
    EXPECT_TRUE(messages().isEmpty()) << messages().join(u("|")).toStdString();
    EXPECT_TRUE(QFile::exists(documentPath()));
    EXPECT_TRUE(QFile::exists(actPath()));
    // Printing saves the document but does not open it, unlike V_Word.
    EXPECT_TRUE(dialogs.texts(Kind::Url).isEmpty());
    // Left hidden: the information sound.
    EXPECT_NE(std::find(dialogs.beeps.begin(), dialogs.beeps.end(), BeepKind::Asterisk),
              dialogs.beeps.end());
    EXPECT_FALSE(form->isVisible());
}

TEST_F(WordWindow, APrinterThatFailsIsReportedAndTheWindowStays)
{
    FakePrinter printer;
    printer.refusal = u("Принтер по умолчанию не найден.");
    DocumentOutput::setCurrent(&printer);
    form->Na_PrintClick();
    ASSERT_EQ(messages().size(), 1);
    EXPECT_TRUE(messages()[0].contains(printer.refusal));
    // The message gives both the printer's reason and the path of the document, so the user knows
    // which file was not printed.
    EXPECT_TRUE(messages()[0].contains(QDir::toNativeSeparators(documentPath())));
    // A failed print does not hold back the act, which is saved all the same.
    EXPECT_TRUE(QFile::exists(actPath()));
    EXPECT_TRUE(form->isVisible());
}

} // namespace
