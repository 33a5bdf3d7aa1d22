// The installer's wizard, offscreen, driven by mouse and keys.
#include "setup/gui/RecordingSetupDialogs.h"
#include "setup/gui/TForm1.h"
#include "setup/logic/SetupTexts.h"
#include "tests/setup/SetupTestSupport.h"
#include "tests/setup/WizardUser.h"

#include <QComboBox>
#include <QFileSystemModel>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>
#include <QTreeView>

#include <gtest/gtest.h>

using namespace dorvant;

namespace {

// Drives the installer's window with mouse and key events and checks the page texts, the widgets
// and the files left on disk. SetUp fills a registry and writes a fake installer under one
// temporary directory; start() hands both to a new TForm1 and puts a WizardUser on it. A test that
// needs other registry values, folders or installer bytes from the first page on must change them
// before start(). What the wizard asks comes back through dialogs, and what it launches through
// started.
class WizardTest : public ::testing::Test
{
protected:
    // Points the program, Start menu, desktop and documents folders into the temporary directory,
    // so an installation with the default choices lands there and not in the real home.
    void SetUp() override
    {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test goes on with
        // paths built from an invalid root.
        ASSERT_TRUE(root.isValid());
        registry.writeText(RegistryHive::LocalMachine, CurrentVersionKey(),
                           QStringLiteral("ProgramFilesDir"), path("programs"));
        registry.writeText(RegistryHive::CurrentUser, ShellFoldersKey, QStringLiteral("Programs"),
                           path("applications"));
        registry.writeText(RegistryHive::CurrentUser, ShellFoldersKey, QStringLiteral("Desktop"),
                           path("Desktop"));
        registry.writeText(RegistryHive::CurrentUser, ShellFoldersKey, QStringLiteral("Personal"),
                           path("Documents"));
        // mkpath also makes the parents "programs" and "applications". The three menu folders are
        // made in an unsorted order on purpose: page 4 is expected to list them as Office, Акты,
        // Яндекс.
        for (const char* folder : {"programs/Другая папка", "applications/Яндекс",
                                   "applications/Office", "applications/Акты"}) {
            QDir().mkpath(path(folder));
        }
        // The layout is kept because start() passes it on with the payload, and the flipped-bit
        // case needs its offset to hit a byte inside the payload.
        layout = writeFakeInstaller(path("setup"));
    }

    // May be called again in one test: the new form replaces the old one, and user must be
    // replaced right after it because it holds a reference to the form. A failed assertion here
    // returns from start() only, not from the test.
    void start()
    {
        SetupContext context;
        // The form works with the fixture's own recorder, so the answers a test sets and the
        // questions it reads are in the same object the wizard uses.
        context.dialogs = &dialogs;
        context.registry = registry;
        context.payload = {path("setup"), layout, {}};
        // Nothing is launched: the call is written down as "program|folder" and reported as a
        // success, which lets a test compare the whole launch as one string.
        context.startProgram = [this](const QString& program, const QString& folder, QString&) {
            started << program + QLatin1Char('|') + folder;
            return true;
        };
        form = std::make_unique<TForm1>(context);
        form->show();
        // Runs the event loop until the window is really on the screen, because the clicks that
        // follow are sent to visible widgets.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
        user = std::make_unique<WizardUser>(*form);
    }

    // Pages 1 and 2 passed as a user does: Next, the box, Next.
    void passTerms()
    {
        // Leaves the wizard on page 3. The tick can't be left out: on page 2 Next stays disabled
        // without it, and WizardUser::click fails on a disabled button.
        user->next();
        user->tick("Vprogram");
        user->next();
    }

    // Only joins the name to the root and doesn't create anything, so it serves both for making
    // folders and for checking that one is absent. The names are read as UTF-8 because many are
    // Cyrillic.
    QString path(const char* relative) const { return root.filePath(QString::fromUtf8(relative)); }

    // The order of these members matters. The registry's initializer uses root, so root comes
    // first; destruction runs backwards, so user and form go before the dialogs they use, and the
    // directory is removed last.
    QTemporaryDir root;
    Registry registry{root.filePath(QStringLiteral("config"))};
    PayloadLayout layout;
    RecordingSetupDialogs dialogs;
    QStringList started;
    std::unique_ptr<TForm1> form;
    std::unique_ptr<WizardUser> user;
};

TEST_F(WizardTest, TheWindowIsFixedAndCaptioned)
{
    start();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("Установка - Тивранда 1.2  "));
    EXPECT_EQ(form->size(), QSize(492, 356));
    // Equal minimum and maximum sizes are what keeps a Qt window from being resized.
    EXPECT_EQ(form->minimumSize(), form->maximumSize());
    // Both memos can be read on page 1, since findChild also finds widgets that are hidden at the
    // moment.
    EXPECT_TRUE(user->control<QPlainTextEdit>("Memo1")->toPlainText().contains(MakerEmail()));
    EXPECT_TRUE(user->control<QPlainTextEdit>("Memo2")->toPlainText().contains(MakerEmail()));
}

// Walks the whole wizard with its default choices. Two widgets change their role on the way:
// Vprogram is the promise on page 2, the Start menu choice on page 4 and the desktop choice on
// page 5, while Edit1 holds the install path on page 3 and the menu folder name on page 4.
TEST_F(WizardTest, SevenPagesInOrderInstallAndStartTheProgram)
{
    start();
    // Page 1
    EXPECT_EQ(user->header(), QStringLiteral("Описание Тивранда 1.2"));
    EXPECT_EQ(user->labelText("Label_Main"),
              QStringLiteral("Обязательно прочтите. Для продолжения нажмите кнопку Далее."));
    EXPECT_TRUE(user->shown("Memo1"));
    EXPECT_FALSE(user->shown("Button_Back"));
    EXPECT_FALSE(user->shown("Vprogram"));

    user->next(); // Page 2
    EXPECT_EQ(user->header(), QStringLiteral("Лицензионное соглашение на  Тивранда 1.2"));
    EXPECT_EQ(user->labelText("Label_Main"), QStringLiteral("Отнеситесь серьёзно."));
    EXPECT_TRUE(user->shown("Memo2"));
    EXPECT_FALSE(user->shown("Memo1"));
    EXPECT_TRUE(user->shown("Button_Back"));
    // This pointer stays good up to page 6, because the wizard gives the same box new captions and
    // states instead of making another one.
    auto* box = user->control<QCheckBox>("Vprogram");
    EXPECT_EQ(box->text(),
              QStringLiteral("Торжественно обещаю.  Для продолжения нажмите кнопку Далее."));
    EXPECT_FALSE(box->isChecked());
    EXPECT_FALSE(user->control<QPushButton>("Button_Next")->isEnabled());
    user->tick("Vprogram");
    EXPECT_TRUE(user->control<QPushButton>("Button_Next")->isEnabled());

    user->next(); // Page 3
    EXPECT_EQ(user->header(), QStringLiteral("Выбор каталога для  Тивранда 1.2"));
    EXPECT_EQ(user->labelText("Label_Main"), QStringLiteral("Каталог установки  Тивранда 1.2. "));
    for (const char* name : {"Edit1", "DirectoryListBox1", "DriveComboBox1", "Label_Niz"}) {
        EXPECT_TRUE(user->shown(name)) << name;
    }
    // The path is the registry's ProgramFilesDir with the product's folder added: "programs"
    // becomes "programs/Тивранда 1.2".
    EXPECT_EQ(user->control<QLineEdit>("Edit1")->text(), path("programs/Тивранда 1.2"));
    EXPECT_TRUE(user->control<QLineEdit>("Edit1")->isReadOnly());

    user->next(); // Page 4
    EXPECT_EQ(user->header(),
              QStringLiteral("Выбор папки для ярлыков  Тивранда 1.2  в Пуск -> программы."));
    EXPECT_EQ(user->labelText("Label_Main"),
              QStringLiteral("Папка Тивранда 1.2. Для продолжения нажмите кнопку Далее."));
    EXPECT_EQ(box->text(), QStringLiteral("Прописать в Пуск -> программы."));
    EXPECT_TRUE(box->isChecked());
    // The edit that was read-only for the path on page 3 must open for typing here, where it holds
    // a name.
    EXPECT_FALSE(user->control<QLineEdit>("Edit1")->isReadOnly());
    EXPECT_EQ(user->control<QLineEdit>("Edit1")->text(), QStringLiteral("Тивранда 1.2"));
    auto* list = user->control<QListWidget>("ListView1");
    QStringList names;
    for (int i = 0; i < list->count(); ++i) {
        names << list->item(i)->text();
    }
    // The comparison covers order and completeness: an extra folder, a missing one or the order of
    // creation would all fail it.
    EXPECT_EQ(names, (QStringList{QStringLiteral("Office"), QStringLiteral("Акты"),
                                  QStringLiteral("Яндекс")}));

    user->next(); // Page 5
    EXPECT_EQ(user->header(), QStringLiteral("Установка  Тивранда 1.2"));
    // The folder comes from page 3, although Edit1 has shown the menu folder's name since then, so
    // the wizard has to keep the path apart from the edit.
    EXPECT_EQ(user->labelText("Label_Main"),
              QStringLiteral("Устанавливается в ") + path("programs/Тивранда 1.2"));
    EXPECT_EQ(box->text(), QStringLiteral("Поместить иконку на рабочий стол."));
    EXPECT_TRUE(box->isChecked());
    EXPECT_EQ(user->control<QPushButton>("Button_Next")->text(), QStringLiteral("Установить"));

    user->next(); // Page 6
    EXPECT_EQ(user->header(), QStringLiteral("Установка  Тивранда 1.2  завершена."));
    EXPECT_EQ(user->control<QPushButton>("Button_Next")->text(), QStringLiteral("Готово"));
    EXPECT_FALSE(user->shown("Button_Back"));
    EXPECT_FALSE(user->shown("Button_Cancel"));
    EXPECT_FALSE(user->shown("ProgressBar1"));
    // The bar is already hidden, but its value can still be read and shows that the progress ran
    // to the end.
    EXPECT_EQ(user->control<QProgressBar>("ProgressBar1")->value(), 100);
    EXPECT_TRUE(user->shown("Zapusk"));
    EXPECT_TRUE(user->control<QCheckBox>("Zapusk")->isChecked());
    EXPECT_TRUE(user->shown("Vprogram"));
    // The box is still shown after the installation but locked, since the desktop choice has
    // already been carried out.
    EXPECT_FALSE(box->isEnabled());
    EXPECT_TRUE(QFileInfo::exists(path("programs/Тивранда 1.2/Dorvant 1.2")));
    // With the default name the menu shortcut carries the version, "Тивранда 1.2.desktop", and the
    // one on the desktop doesn't, "Тивранда.desktop". Compare the test with a typed name, where
    // both are called alike.
    EXPECT_TRUE(QFileInfo::exists(path("applications/Тивранда 1.2/Тивранда 1.2.desktop")));
    EXPECT_TRUE(QFileInfo::exists(path("Desktop/Тивранда.desktop")));

    user->next(); // Page 7
    EXPECT_FALSE(form->isVisible());
    // Comparing the whole list proves exactly one launch. The folder part ends with a slash, and
    // the comparison depends on it.
    EXPECT_EQ(started, QStringList{path("programs/Тивранда 1.2/Dorvant 1.2") + QStringLiteral("|") +
                                   path("programs/Тивранда 1.2/")});
    EXPECT_TRUE(dialogs.questions.isEmpty());
}

// A tick on the terms doesn't outlive a step back: the promise has to be given again on the second
// visit.
TEST_F(WizardTest, BackFromTheTermsAndForwardShowsTheBoxUnticked)
{
    start();
    user->next();
    user->tick("Vprogram");
    // Makes sure Next was open before going back; otherwise finding it closed on the second visit
    // would prove nothing.
    ASSERT_TRUE(user->control<QPushButton>("Button_Next")->isEnabled());
    user->click("Button_Back");
    EXPECT_EQ(user->header(), QStringLiteral("Описание Тивранда 1.2"));
    EXPECT_TRUE(user->shown("Memo1"));
    EXPECT_FALSE(user->shown("Button_Back"));
    EXPECT_TRUE(user->control<QPushButton>("Button_Next")->isEnabled());

    user->next();
    EXPECT_EQ(user->header(), QStringLiteral("Лицензионное соглашение на  Тивранда 1.2"));
    EXPECT_FALSE(user->control<QCheckBox>("Vprogram")->isChecked());
    EXPECT_FALSE(user->control<QPushButton>("Button_Next")->isEnabled());
    // Unticking again closes the way forward.
    user->tick("Vprogram");
    // The box was unticked, so the first click ticked it and this one takes the tick away.
    user->tick("Vprogram");
    EXPECT_FALSE(user->control<QPushButton>("Button_Next")->isEnabled());
}

// The menu and desktop choices share one box on the screen but must be stored apart, so changing
// one leaves the other alone.
TEST_F(WizardTest, TheStartMenuBoxKeepsItsStateAcrossPages)
{
    start();
    passTerms();
    user->next(); // page 4
    // The box comes up ticked on page 4, so this click clears it, and the list and the name edit
    // are disabled with it.
    user->tick("Vprogram");
    EXPECT_FALSE(user->control<QListWidget>("ListView1")->isEnabled());
    EXPECT_FALSE(user->control<QLineEdit>("Edit1")->isEnabled());
    user->next(); // page 5: the desktop box, still ticked
    EXPECT_TRUE(user->control<QCheckBox>("Vprogram")->isChecked());
    // Read while the box on the screen is ticked for the desktop, so the value can't simply be the
    // widget's current state.
    EXPECT_FALSE(form->state().StartMenuShortcuts);
    user->click("Button_Back"); // page 4 again
    EXPECT_EQ(user->header(),
              QStringLiteral("Выбор папки для ярлыков  Тивранда 1.2  в Пуск -> программы."));
    // The page has to restore both the cleared box and the disabled controls that depend on it,
    // not just one of them.
    EXPECT_FALSE(user->control<QCheckBox>("Vprogram")->isChecked());
    EXPECT_FALSE(user->control<QListWidget>("ListView1")->isEnabled());
    EXPECT_FALSE(user->control<QLineEdit>("Edit1")->isEnabled());
    user->tick("Vprogram");
    EXPECT_TRUE(user->control<QLineEdit>("Edit1")->isEnabled());
    EXPECT_TRUE(user->control<QListWidget>("ListView1")->isEnabled());
}

// Typing alone changes only the edit. The name goes into the wizard's state when Next leaves page
// 4.
TEST_F(WizardTest, TheTypedNameIsTakenOnlyOnPageFive)
{
    start();
    passTerms();
    user->next(); // page 4
    user->type("Edit1", QStringLiteral("Акты ПЧ-7"));
    EXPECT_EQ(form->state().StartMenuFolderName, QStringLiteral("Тивранда 1.2"));
    user->next();
    EXPECT_EQ(form->state().StartMenuFolderName, QStringLiteral("Акты ПЧ-7"));
    // Back to page 4: the field shows the name taken.
    user->click("Button_Back");
    EXPECT_EQ(user->control<QLineEdit>("Edit1")->text(), QStringLiteral("Акты ПЧ-7"));
    // The first Next goes to page 5 and the second one installs.
    user->next();
    user->next();
    // The typed name is used three times: for the menu folder, for the shortcut inside it and for
    // the shortcut on the desktop.
    EXPECT_TRUE(QFileInfo::exists(path("applications/Акты ПЧ-7/Акты ПЧ-7.desktop")));
    EXPECT_TRUE(QFileInfo::exists(path("Desktop/Акты ПЧ-7.desktop")));
}

TEST_F(WizardTest, ADoubleClickCopiesAMenuFolderName)
{
    start();
    passTerms();
    user->next(); // page 4
    auto* list = user->control<QListWidget>("ListView1");
    const QList<QListWidgetItem*> found = list->findItems(QStringLiteral("Акты"), Qt::MatchExactly);
    // Guards found.first() below, which must not be called on an empty list.
    ASSERT_EQ(found.size(), 1);
    // The events go to the viewport because that is the widget of an item view that receives the
    // mouse, and visualItemRect gives its coordinates there.
    WizardUser::doubleClick(list->viewport(), list->visualItemRect(found.first()).center());
    EXPECT_EQ(user->control<QLineEdit>("Edit1")->text(), QStringLiteral("Акты"));
    // Below the last item there is nothing to copy.
    user->type("Edit1", QStringLiteral("Своя"));
    const QRect last = list->visualItemRect(list->item(list->count() - 1));
    // The point is 30 pixels under the last row, where no item lies. The edit was given another
    // text before, so a copied name would show.
    WizardUser::doubleClick(list->viewport(), QPoint(last.center().x(), last.bottom() + 30));
    EXPECT_EQ(user->control<QLineEdit>("Edit1")->text(), QStringLiteral("Своя"));
}

// One click in the tree must reach the edit line, the drive box and the free-space label, and
// later the text of page 5.
TEST_F(WizardTest, AFolderClickedInTheListIsShownWithItsDrive)
{
    start();
    passTerms(); // page 3
    auto* tree = user->control<QTreeView>("DirectoryListBox1");
    auto* model = qobject_cast<QFileSystemModel*>(tree->model());
    ASSERT_NE(model, nullptr);
    const QModelIndex other = model->index(path("programs/Другая папка"));
    // QFileSystemModel reads folders in the background, so the row has no rectangle until its
    // parent has been loaded and opened. A click sent earlier would have no place to go.
    ASSERT_TRUE(QTest::qWaitFor([&] { return tree->visualRect(other).isValid(); }));
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, Qt::NoModifier,
                      tree->visualRect(other).center());
    EXPECT_EQ(user->control<QLineEdit>("Edit1")->text(),
              path("programs/Другая папка/Тивранда 1.2"));

    const QString drive = user->control<QComboBox>("DriveComboBox1")->currentText();
    // The expected drive is the mount point that holds the temporary directory, so it differs
    // between machines and is asked from the system.
    EXPECT_EQ(drive, QStorageInfo(path("programs")).rootPath());
    const QRegularExpression line(QStringLiteral(
        "^Программе необходимо 3 Mb\\. На диске  (.+):  ([0-9\u00a0 ]+) Mb свободно\\.$"));
    // The first group takes the drive and the second the free megabytes, whose digits may be
    // grouped with plain or no-break spaces.
    const QRegularExpressionMatch match = line.match(user->labelText("Label_Niz"));
    ASSERT_TRUE(match.hasMatch()) << user->labelText("Label_Niz").toStdString();
    EXPECT_EQ(match.captured(1), drive);
    QString digits = match.captured(2);
    // Without both kinds of space the text becomes a number: "12 345" turns into "12345".
    digits.remove(QChar(0x00a0)).remove(QLatin1Char(' '));
    // Other processes may write to the disk between the label and this query, so the two may
    // differ by up to 64 Mb. 1048576 is the number of bytes in one Mb.
    EXPECT_NEAR(digits.toDouble(), QStorageInfo(drive).bytesAvailable() / 1048576.0, 64.0);

    user->next();
    user->next();
    EXPECT_EQ(user->labelText("Label_Main"),
              QStringLiteral("Устанавливается в ") + path("programs/Другая папка/Тивранда 1.2"));
}

// The first visit of page 3 shows the folder of the edit line in the tree, chosen and in view,
// not the drive's root.
TEST_F(WizardTest, TheTreeOpensOnTheFolderOfTheEditLine)
{
    // Folders that sort before the chosen one arrive while the tree loads and push it down.
    for (int i = 0; i < 60; ++i) {
        // Cutting the 8 characters of "programs" leaves the root with its slash, so a0 to a59
        // become neighbours that sort above "programs". The next line puts b0 to b59 inside it.
        ASSERT_TRUE(QDir().mkpath(path("programs").chopped(8) + QStringLiteral("a%1").arg(i)));
        ASSERT_TRUE(QDir().mkpath(path("programs/b") + QString::number(i)));
    }
    start();
    passTerms(); // page 3, first visit
    auto* tree = user->control<QTreeView>("DirectoryListBox1");
    auto* model = qobject_cast<QFileSystemModel*>(tree->model());
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(user->control<QLineEdit>("Edit1")->text(), path("programs/Тивранда 1.2"));
    // Asks the model for the index on each call, since rows move while folders arrive. A row
    // counts as in view when its centre is inside the viewport, even if an edge is cut off.
    auto inView = [&] {
        const QRect rect = tree->visualRect(model->index(path("programs")));
        return rect.isValid() && tree->viewport()->rect().contains(rect.center());
    };
    // Once everything has arrived it is still there.
    QTest::qWait(1500);
    EXPECT_TRUE(inView()) << tree->visualRect(model->index(path("programs"))).y();
    // Being visible isn't enough: the folder must also be the current item, be selected and be
    // open.
    EXPECT_EQ(model->filePath(tree->currentIndex()), path("programs"));
    EXPECT_TRUE(tree->selectionModel()->isSelected(tree->currentIndex()));
    EXPECT_TRUE(tree->isExpanded(model->index(path("programs"))));
}

// Replaces the value from SetUp before the window exists. Neither "fresh" nor the folders below it
// are there yet, so finding the directory on page 3 shows that the wizard made it.
TEST_F(WizardTest, AMissingProgramFilesFolderIsMadeForPageThree)
{
    registry.writeText(RegistryHive::LocalMachine, CurrentVersionKey(),
                       QStringLiteral("ProgramFilesDir"), path("fresh/.local/share"));
    start();
    passTerms();
    EXPECT_TRUE(QFileInfo(path("fresh/.local/share")).isDir());
    EXPECT_EQ(user->control<QLineEdit>("Edit1")->text(), path("fresh/.local/share/Тивранда 1.2"));
}

TEST_F(WizardTest, CancelAsksAndNoKeepsThePage)
{
    start();
    // A recorded question is the caption and the text joined with a bar, so one comparison checks
    // both.
    const QString question = QStringLiteral("Установка - Тивранда 1.2  |") +
                             QStringLiteral("Установка Тивранда 1.2 на ваш компьютер ещё не "
                                            "завершена.\r\rВы желаете прервать процесс установки?");
    // Each round refuses once, so the number of recorded questions equals the page number.
    for (int page = 1; page <= 5; ++page) {
        SCOPED_TRACE(page);
        const QString header = user->header();
        // Set before the click, because the question is answered while the click is still being
        // handled.
        dialogs.answers = {false};
        user->click("Button_Cancel");
        ASSERT_EQ(dialogs.questions.size(), page);
        EXPECT_EQ(dialogs.questions.last(), question);
        EXPECT_TRUE(form->isVisible());
        EXPECT_EQ(user->header(), header);
        if (page == 2) {
            user->tick("Vprogram");
        }
        // Next on page 5 would start the installation, so the loop stays there and the final
        // Cancel finds nothing installed.
        if (page < 5) {
            user->next();
        }
    }
    dialogs.answers = {true};
    user->click("Button_Cancel");
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(QFileInfo::exists(path("programs/Тивранда 1.2")));
}

// The installer is whole when the window opens and is cut only afterwards, so the first page
// raises no objection and the damage comes out during the installation itself.
TEST_F(WizardTest, ADamagedInstallerSaysWhatFailedAndIsNotDone)
{
    const QByteArray whole = readAll(path("setup"));
    start();
    // Must come after start(): with the file cut earlier the wizard would refuse on its first
    // page.
    ASSERT_TRUE(writeAll(path("setup"), whole.chopped(200)));
    passTerms();
    user->next();
    user->next();
    user->next(); // page 6
    EXPECT_EQ(user->header(), QStringLiteral("Установка  Тивранда 1.2  не завершена."));
    EXPECT_TRUE(user->shown("Memo_Errors"));
    EXPECT_TRUE(user->control<QPlainTextEdit>("Memo_Errors")
                    ->toPlainText()
                    .contains(QStringLiteral("повреждён")));
    EXPECT_FALSE(user->shown("Zapusk"));
    // The failed attempt must not leave a half-made program folder behind.
    EXPECT_FALSE(QFileInfo::exists(path("programs/Тивранда 1.2")));
    user->next(); // "Готово" ends without starting anything
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(started.isEmpty());
}

// Damaged before the wizard starts: the first page says so, naming the file, and nothing
// leads to an installation.
TEST_F(WizardTest, ADamagedInstallerIsRefusedOnTheFirstPage)
{
    // Kept in memory so that both cases are derived from the intact bytes and not from the damage
    // of the case before.
    const QByteArray whole = readAll(path("setup"));
    const struct
    {
        const char* what;
        QByteArray content;
    } cases[] = {
        {"cut inside the payload", whole.chopped(300)},
        {"a flipped bit in the payload",
         [&] {
             QByteArray bytes = whole;
             // Flips the lowest bit of the fourth payload byte. The file keeps its length, so this
             // damage can't be noticed by size alone, unlike the cut in the first case.
             bytes[qsizetype(layout.offset) + 3] = char(bytes[qsizetype(layout.offset) + 3] ^ 1);
             return bytes;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(writeAll(path("setup"), c.content));
        // Opens a fresh window for each case, since the file is examined when the wizard starts.
        start();
        EXPECT_EQ(user->header(), QStringLiteral("Установка  Тивранда 1.2  невозможна."));
        EXPECT_TRUE(user->shown("Memo_Errors"));
        const QString said = user->control<QPlainTextEdit>("Memo_Errors")->toPlainText();
        // The message has to name the file as well as the damage.
        EXPECT_TRUE(said.contains(path("setup")) && said.contains(QStringLiteral("повреждён")))
            << said.toStdString();
        EXPECT_FALSE(user->shown("Memo1"));
        EXPECT_FALSE(user->control<QPushButton>("Button_Next")->isEnabled());
        // Nothing to interrupt: "Отмена" closes without the question.
        user->click("Button_Cancel");
        EXPECT_FALSE(form->isVisible());
        EXPECT_TRUE(dialogs.questions.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(path("programs/Тивранда 1.2")));
    }
}

// An empty ProgramFilesDir replaces the value from SetUp. The wizard still lets the user go on,
// and asks only when the installation is due.
TEST_F(WizardTest, AnUnreadableProgramFilesEntryAsksAndNoEndsWithNothingInstalled)
{
    registry.writeText(RegistryHive::LocalMachine, CurrentVersionKey(),
                       QStringLiteral("ProgramFilesDir"), QString());
    start();
    passTerms(); // page 3 starts at the first volume's root
    EXPECT_EQ(user->control<QLineEdit>("Edit1")->text(), QStringLiteral("/Тивранда 1.2"));
    user->next();
    user->next();
    dialogs.answers = {false};
    user->next(); // page 6
    // One question and one beep are expected; the refusal then closes the window instead of
    // showing page 6.
    ASSERT_EQ(dialogs.questions.size(), 1);
    EXPECT_EQ(dialogs.questions.first(),
              QStringLiteral("Ошибка установки Тивранда 1.2  |Установка программы Тивранда 1.2 на "
                             "С диск не возможна.\r\rУстановить программу на диск D ?"));
    EXPECT_EQ(dialogs.beeps, 1);
    EXPECT_FALSE(form->isVisible());
    EXPECT_FALSE(QFileInfo::exists(path("applications/Тивранда 1.2")));
    // This target lies outside the temporary directory, so it is checked by its absolute path.
    EXPECT_FALSE(QFileInfo::exists(QStringLiteral("/Тивранда 1.2")));
}

} // namespace
