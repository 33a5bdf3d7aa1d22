/*
 * Runs the installer's window as a chain of pages in one form. Button_NextClick raises the page
 * number in m_state, hides the page controls and calls the set-up method of the new page;
 * Button_BackClick lowers the number by two and then goes the same way. Controls such as Edit1 and
 * Vprogram serve several pages, so the set-up of pages 4 to 6 takes over the choices of the page
 * before. Page 6 hands the collected state to InstallFiles, and the page after it may start the
 * program before the window closes.
 */
#include "setup/gui/TForm1.h"

#include "common/platform/ProgramStarter.h"
#include "setup/gui/QtSetupDialogs.h"
#include "setup/gui/SetupPictures.h"
#include "setup/gui/WizardTexts.h"
#include "setup/logic/RegistryText.h"
#include "setup/logic/SetupTexts.h"
#include "ui_TForm1.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDir>
#include <QFileSystemModel>
#include <QLocale>
#include <QScreen>
#include <QStorageInfo>

namespace dorvant {

namespace {

QString product()
{
    return ProductFolderName();
}

// Volumes a user can install onto: the system's own pseudo file systems are left out.
QStringList volumeRoots()
{
    QStringList roots;
    for (const QStorageInfo& volume : QStorageInfo::mountedVolumes()) {
        const QString root = volume.rootPath();
        if (!volume.isValid() || !volume.isReady() || volume.bytesTotal() <= 0 ||
            root.startsWith(QStringLiteral("/proc")) || root.startsWith(QStringLiteral("/sys")) ||
            root.startsWith(QStringLiteral("/dev")) || root.startsWith(QStringLiteral("/run"))) {
            continue;
        }
        // A folder with two volumes mounted over each other is reported twice but listed once.
        if (!roots.contains(root)) {
            roots << root;
        }
    }
    roots.sort();
    return roots;
}

// The nearest folder of `path` that exists: a fresh account may lack the default one.
QString existingFolder(QString path)
{
    // With only "/home/u" present, "/home/u/.local/share" goes up two steps and gives "/home/u".
    // The root and an empty path end the loop, and an empty path becomes the root.
    while (!QFileInfo(path).isDir() && path != QDir::rootPath() && !path.isEmpty()) {
        path = QFileInfo(path).absolutePath();
    }
    return path.isEmpty() ? QDir::rootPath() : path;
}

} // namespace

// The order matters: defaults for missing context members first, then the form, then the folder
// model and the connections, and last the payload check, whose result page 1 already needs.
TForm1::TForm1(SetupContext context, QWidget* parent)
    : QWidget(parent), ui(new Ui::TForm1), m_context(std::move(context))
{
    if (m_context.dialogs) {
        m_dialogs = m_context.dialogs;
    } else {
        m_ownDialogs = std::make_unique<QtSetupDialogs>();
        m_dialogs = m_ownDialogs.get();
    }
    if (!m_context.startProgram) {
        m_context.startProgram = StartProgram;
    }
    ui->setupUi(this);
    setWindowTitle(SetupCaption());
    setWindowIcon(SetupIcon());
    setFixedSize(492, 356);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // The size must be fixed before this. rect() then has its center at (245, 177), and on a free
    // area of 1920 by 1080 at the origin, with its center at (959, 539), the window goes to (714,
    // 362).
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
        move(screen->availableGeometry().center() - rect().center());
    }

    ui->Image1->setPixmap(TrackPicture(60));
    ui->Image2->setPixmap(BoxPicture(60));
    QFont bold = ui->Memo_Main->font();
    bold.setBold(true);
    ui->Memo_Main->setFont(bold);
    ui->Memo1->setPlainText(WelcomeText());
    ui->Memo2->setPlainText(TermsText());
    // Button_NextClick does not hide these two, so they stay out of sight until a page shows them.
    ui->Memo_Errors->hide();
    ui->Zapusk->hide();
    ui->Label_Niz->setWordWrap(true);

    m_folders = new QFileSystemModel(this);
    m_folders->setFilter(QDir::AllDirs | QDir::NoDotAndDotDot | QDir::Hidden);
    m_folders->setReadOnly(true);
    // Has to come before the connections below: setModel gives the view a new selection model, and
    // currentChanged is connected to the one the view has at that moment.
    ui->DirectoryListBox1->setModel(m_folders);
    for (int column = 1; column < m_folders->columnCount(); ++column) {
        ui->DirectoryListBox1->hideColumn(column);
    }

    connect(ui->Button_Next, &QPushButton::clicked, this, [this] { Button_NextClick(); });
    connect(ui->Button_Back, &QPushButton::clicked, this, [this] { Button_BackClick(); });
    connect(ui->Button_Cancel, &QPushButton::clicked, this, [this] { Button_CancelClick(); });
    // clicked comes from the user and not from setChecked, so a page can preset the box without
    // running VprogramClick.
    connect(ui->Vprogram, &QCheckBox::clicked, this, [this] { VprogramClick(); });
    connect(ui->DriveComboBox1, &QComboBox::activated, this, [this] { DriveComboBox1Change(); });
    // Keys move the folder list too; the display follows every move, not only the mouse.
    connect(ui->DirectoryListBox1->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this] { DirectoryListBox1MouseDown(); });
    // The folders load in the background, and folders that arrive or are sorted above the
    // opened one push it out of view (on the first visit the tree showed the drive's top):
    // it is kept open and in view until the user moves in the list.
    const auto keepOpenedFolderInView = [this] {
        if (m_scrollPending) {
            const QModelIndex current = ui->DirectoryListBox1->currentIndex();
            ui->DirectoryListBox1->expand(current);
            ui->DirectoryListBox1->scrollTo(current, QAbstractItemView::PositionAtCenter);
        }
    };
    connect(m_folders, &QFileSystemModel::directoryLoaded, this, keepOpenedFolderInView);
    connect(m_folders, &QFileSystemModel::rowsInserted, this, keepOpenedFolderInView);
    connect(m_folders, &QFileSystemModel::layoutChanged, this, keepOpenedFolderInView);
    connect(ui->DirectoryListBox1, &QTreeView::pressed, this, [this] { m_scrollPending = false; });
    connect(ui->ListView1, &QListWidget::itemDoubleClicked, this,
            [this](QListWidgetItem* item) { ListView1DblClick(item); });

    // A damaged installer is found before the first page, not after the fifth.
    QString damaged;
    if (!CheckPayload(m_context.payload.installerFile, m_context.payload.layout, damaged)) {
        m_damaged = damaged;
    }

    // The creation shows page 1 through the Next step.
    Button_NextClick();
}

TForm1::~TForm1()
{
    // Frees only the struct of pointers; the controls are children of the window and go with it.
    delete ui;
}

// setAlignment reaches the paragraphs in the selection, so the whole text is selected for it, and
// the selection is cleared again so that the title is not highlighted. The leading line break
// moves the title down one line.
void TForm1::SetHeader(const QString& title)
{
    ui->Memo_Main->setPlainText(QStringLiteral("\n") + title);
    ui->Memo_Main->selectAll();
    ui->Memo_Main->setAlignment(Qt::AlignCenter);
    QTextCursor cursor = ui->Memo_Main->textCursor();
    cursor.clearSelection();
    ui->Memo_Main->setTextCursor(cursor);
}

// Moves one page on and builds that page; the constructor and Button_BackClick come through here
// too. The number stops at 8, and from 7 on the call ends in EndPage.
void TForm1::Button_NextClick()
{
    if (m_state.WizardPage != 8) {
        ++m_state.WizardPage;
    }
    for (QWidget* control :
         {static_cast<QWidget*>(ui->Memo1), static_cast<QWidget*>(ui->Memo2),
          static_cast<QWidget*>(ui->Edit1), static_cast<QWidget*>(ui->DirectoryListBox1),
          static_cast<QWidget*>(ui->DriveComboBox1), static_cast<QWidget*>(ui->ListView1),
          static_cast<QWidget*>(ui->Vprogram), static_cast<QWidget*>(ui->Label_Niz),
          static_cast<QWidget*>(ui->ProgressBar1)}) {
        control->hide();
    }
    // Page 4 appends to this list; without the clearing, coming back to it would show the folders
    // twice.
    ui->ListView1->clear();
    ui->Button_Next->setText(QStringLiteral("Далее >"));

    switch (m_state.WizardPage) {
    case 1:
        SetUpWelcomePage();
        break;
    case 2:
        SetUpTermsPage();
        break;
    case 3:
        SetUpFolderPage();
        break;
    case 4:
        SetUpStartMenuPage();
        break;
    case 5:
        SetUpReadyPage();
        break;
    case 6:
        RunInstallationPage();
        break;
    default:
        EndPage();
        break;
    }
}

// A damaged installer cannot leave this page: Next is disabled, Back is hidden, and FormCloseQuery
// lets the window close without a question.
void TForm1::SetUpWelcomePage()
{
    SetHeader(QStringLiteral("Описание ") + product());
    ui->Label_Main->setText(QStringLiteral("Обязательно прочтите. ") +
                            QStringLiteral("Для продолжения нажмите кнопку Далее."));
    ui->Memo1->show();
    ui->Button_Back->hide();
    if (!m_damaged.isEmpty()) {
        // Nothing can be installed: the reason stands where the welcome text would, and the
        // wizard goes no further.
        SetHeader(QStringLiteral("Установка  ") + product() + QStringLiteral("  невозможна."));
        ui->Label_Main->setText(QStringLiteral("Файл установки повреждён. Нажмите кнопку Отмена."));
        ui->Memo1->hide();
        ui->Memo_Errors->setGeometry(ui->Memo1->geometry());
        ui->Memo_Errors->setPlainText(m_damaged);
        ui->Memo_Errors->show();
        ui->Button_Next->setEnabled(false);
    }
}

void TForm1::SetUpTermsPage()
{
    SetHeader(QStringLiteral("Лицензионное соглашение на  ") + product());
    ui->Label_Main->setText(QStringLiteral("Отнеситесь серьёзно."));
    ui->Memo2->show();
    ui->Button_Back->show();
    ui->Vprogram->setText(QStringLiteral("Торжественно обещаю.  ") +
                          QStringLiteral("Для продолжения нажмите кнопку Далее."));
    // The cleared box and the disabled Next button belong together, because VprogramClick only
    // flips the button. Both are set on each visit, so coming back from page 3 asks for the
    // promise again.
    ui->Vprogram->setChecked(false);
    ui->Vprogram->show();
    ui->Button_Next->setEnabled(false);
}

void TForm1::SetUpFolderPage()
{
    SetHeader(QStringLiteral("Выбор каталога для  ") + product());
    ui->Label_Main->setText(QStringLiteral("Каталог установки  ") + product() +
                            QStringLiteral(". "));
    ui->Label_Niz->show();
    ui->Edit1->setReadOnly(true);
    ui->Edit1->setEnabled(true);
    ui->Edit1->show();
    ui->DirectoryListBox1->show();
    ui->DriveComboBox1->show();

    // Read anew on each visit, so Back from page 4 returns to the default folder and not to the
    // one chosen before.
    m_state.InstallFolder = DefaultInstallParent(m_context.registry, m_state);
    // The program-files folder always exists on the system; a fresh account may lack the
    // XDG data folder that stands for it.
    if (m_state.InstallFolder != QDir::rootPath()) {
        QDir().mkpath(m_state.InstallFolder);
    }
    // The drive box is filled first, because OpenFolder takes the root of the tree from it.
    FillDriveBox(m_state.InstallFolder);
    OpenFolder(existingFolder(m_state.InstallFolder));
    // A change of the current row already does this, but on a second visit the row may stay the
    // same and send no signal, while Edit1 still holds the menu folder name from page 4.
    UpdateFolderDisplay();
}

void TForm1::SetUpStartMenuPage()
{
    SetHeader(QStringLiteral("Выбор папки для ярлыков  ") + product() +
              QStringLiteral("  в Пуск -> программы."));
    ui->Label_Main->setText(QStringLiteral("Папка ") + product() + QStringLiteral(". ") +
                            QStringLiteral("Для продолжения нажмите кнопку Далее."));
    // The folder list is hidden by now but keeps its current row. This is the parent folder alone,
    // so coming back from page 5 also drops the product name that SetUpReadyPage appended.
    m_state.InstallFolder = CurrentFolder();
    ui->Edit1->setReadOnly(false);
    ui->Edit1->setText(m_state.StartMenuFolderName);
    ui->Edit1->show();
    ui->ListView1->show();
    ui->Vprogram->setText(QStringLiteral("Прописать в Пуск -> программы."));
    ui->Vprogram->setChecked(m_state.StartMenuShortcuts);
    ui->Vprogram->show();
    ui->ListView1->setEnabled(m_state.StartMenuShortcuts);
    ui->Edit1->setEnabled(m_state.StartMenuShortcuts);

    const QString programs = ProgramsFolderForList(m_context.registry, m_state);
    if (!programs.isEmpty()) {
        ui->ListView1->addItems(
            QDir(programs).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden));
    }
}

void TForm1::SetUpReadyPage()
{
    SetHeader(QStringLiteral("Установка  ") + product());
    // Edit1 and Vprogram still hold the answers of page 4; they have to be read before Vprogram is
    // reused for the desktop icon below.
    m_state.StartMenuFolderName = ui->Edit1->text();
    // "/home/u/apps" gets a slash before the product name, while the root "/" does not get a
    // second one. The closing slash that ProgramPath needs is added later by SettleInstallFolder.
    if (!m_state.InstallFolder.endsWith(QLatin1Char('/'))) {
        m_state.InstallFolder += QLatin1Char('/');
    }
    m_state.InstallFolder += product();
    m_state.StartMenuShortcuts = ui->Vprogram->isChecked();
    ui->Label_Main->setText(QStringLiteral("Устанавливается в ") +
                            QDir::toNativeSeparators(m_state.InstallFolder));
    ui->Vprogram->setText(QStringLiteral("Поместить иконку на рабочий стол."));
    ui->Vprogram->setChecked(m_state.DesktopIcon);
    ui->Vprogram->show();
    ui->Button_Next->setText(QStringLiteral("Установить"));
}

void TForm1::RunInstallationPage()
{
    ui->Button_Next->setText(QStringLiteral("Установка"));
    // The question comes up only when the registry has no program folder; No ends the wizard
    // before a file is copied.
    const SettleResult settled = SettleInstallFolder(m_state, m_context.registry, [this] {
        m_dialogs->beepWarning();
        return m_dialogs->ask(this, FallbackQuestionCaption(), FallbackQuestionText());
    });
    if (settled == SettleResult::EndInstaller) {
        EndInstaller();
        return;
    }
    ui->ProgressBar1->setValue(0);
    ui->ProgressBar1->show();
    // The box was hidden by Button_NextClick but keeps its tick from page 5.
    m_state.DesktopIcon = ui->Vprogram->isChecked();
    ui->Vprogram->show();
    ui->Vprogram->setEnabled(false);
    ui->Label_Main->setEnabled(false);

    // The window is painted while the files are copied, but takes no clicks meanwhile.
    m_installing = true;
    for (QPushButton* button : {ui->Button_Back, ui->Button_Next, ui->Button_Cancel}) {
        button->setEnabled(false);
    }
    // InstallFiles works in this thread and returns when it has finished; the callback lets the
    // window repaint in between. A close request that arrives meanwhile is refused by
    // FormCloseQuery, because m_installing is set.
    const InstallReport report =
        InstallFiles(m_state, m_context.registry, m_context.payload, [this](int value) {
            ui->ProgressBar1->setValue(value);
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        });
    m_installing = false;
    ui->Button_Next->setEnabled(true);
    ui->Button_Cancel->setEnabled(true);

    ui->Button_Next->setText(QStringLiteral("Готово"));
    ui->Button_Back->hide();
    ui->Button_Cancel->hide();
    ui->ProgressBar1->hide();
    if (report.ok()) {
        SetHeader(QStringLiteral("Установка  ") + product() + QStringLiteral("  завершена."));
        ui->Zapusk->show();
    } else {
        // What failed and where; the program is not offered to start.
        SetHeader(QStringLiteral("Установка  ") + product() + QStringLiteral("  не завершена."));
        ui->Zapusk->setChecked(false);
        ui->Memo_Errors->setPlainText(report.failures.join(QLatin1Char('\n')));
        ui->Memo_Errors->show();
    }
}

void TForm1::EndPage()
{
    // Zapusk is shown only after an installation without failures, so a failed one does not start
    // the program.
    if (ui->Zapusk->isVisible() && ui->Zapusk->isChecked()) {
        QString error;
        const QString folder = m_state.InstallFolder;
        if (!m_context.startProgram(ProgramPath(m_state), folder, error)) {
            m_dialogs->tell(this, SetupCaption(), error);
        }
    }
    EndInstaller();
}

void TForm1::EndInstaller()
{
    // Set before close(), which reaches FormCloseQuery at once; otherwise the user would be asked
    // whether to cancel.
    m_ending = true;
    close();
}

// Goes two pages down and lets Button_NextClick go one up: from page 3 the number becomes 1 and
// then 2.
void TForm1::Button_BackClick()
{
    if (m_state.WizardPage != 0) {
        m_state.WizardPage -= 2;
    }
    // Reached from page 2, which may have left Next disabled; the welcome page does not enable it
    // itself.
    if (m_state.WizardPage == 0) {
        ui->Button_Next->setEnabled(true);
    }
    Button_NextClick();
}

void TForm1::Button_CancelClick()
{
    close();
}

// Decides whether the window may close: Cancel, the title bar and EndInstaller all arrive here
// through closeEvent.
bool TForm1::FormCloseQuery()
{
    // Nothing has been done that closing could interrupt.
    if (m_ending || !m_damaged.isEmpty()) {
        return true;
    }
    if (m_installing) {
        return false;
    }
    return m_dialogs->ask(this, SetupCaption(), CancelQuestionText());
}

void TForm1::closeEvent(QCloseEvent* event)
{
    if (FormCloseQuery()) {
        event->accept();
    } else {
        event->ignore();
    }
}

void TForm1::VprogramClick()
{
    switch (m_state.WizardPage) {
    case 2:
        // Flipping works because SetUpTermsPage starts with box and button both off: the first
        // click ticks the box and enables Next, the second undoes both.
        ui->Button_Next->setEnabled(!ui->Button_Next->isEnabled());
        break;
    case 4:
        m_state.StartMenuShortcuts = ui->Vprogram->isChecked();
        ui->ListView1->setEnabled(m_state.StartMenuShortcuts);
        ui->Edit1->setEnabled(m_state.StartMenuShortcuts);
        break;
    case 5:
        m_state.DesktopIcon = ui->Vprogram->isChecked();
        break;
    default:
        break;
    }
}

void TForm1::FillDriveBox(const QString& folder)
{
    const QString root = QStorageInfo(existingFolder(folder)).rootPath();
    QStringList roots = volumeRoots();
    // volumeRoots may have left out the volume that holds the folder; without it the box could not
    // select that drive.
    if (!root.isEmpty() && !roots.contains(root)) {
        roots << root;
        roots.sort();
    }
    const QSignalBlocker quiet(ui->DriveComboBox1);
    ui->DriveComboBox1->clear();
    ui->DriveComboBox1->addItems(roots);
    ui->DriveComboBox1->setCurrentIndex(int(roots.indexOf(root)));
}

// Needs the drive box filled. A folder the model cannot find is replaced by the drive itself. A
// changed current row sends currentChanged, so on page 3 the display follows.
void TForm1::OpenFolder(const QString& folder)
{
    const QString drive = ui->DriveComboBox1->currentText();
    const QModelIndex root = m_folders->setRootPath(drive);
    ui->DirectoryListBox1->setRootIndex(root);
    const QModelIndex current = m_folders->index(folder);
    ui->DirectoryListBox1->setCurrentIndex(current.isValid() ? current : root);
    ui->DirectoryListBox1->scrollTo(ui->DirectoryListBox1->currentIndex());
    ui->DirectoryListBox1->expand(ui->DirectoryListBox1->currentIndex());
    // From here on the constructor's lambda keeps the current row in view while folders load,
    // until the user presses in the list.
    m_scrollPending = true;
}

QString TForm1::CurrentFolder() const
{
    const QModelIndex current = ui->DirectoryListBox1->currentIndex();
    return current.isValid() ? m_folders->filePath(current) : ui->DriveComboBox1->currentText();
}

void TForm1::UpdateFolderDisplay()
{
    QString folder = CurrentFolder();
    if (!folder.endsWith(QLatin1Char('/'))) {
        folder += QLatin1Char('/');
    }
    // This is display only; the choice goes into m_state when page 4 opens.
    ui->Edit1->setText(QDir::toNativeSeparators(folder + product()));
    ShowFreeSpace();
}

void TForm1::ShowFreeSpace()
{
    const QString drive = ui->DriveComboBox1->currentText();
    // The division cuts fractions off: 5,000,000 bytes show as 4 Mb. A volume that cannot be
    // queried reports -1 byte and shows as 0.
    const qint64 megabytes = QStorageInfo(drive).bytesAvailable() / 1048576;
    ui->Label_Niz->setText(QStringLiteral("Программе необходимо 3 Mb. На диске  ") + drive +
                           QStringLiteral(":  ") +
                           QLocale(QLocale::Russian, QLocale::Russia).toString(megabytes) +
                           QStringLiteral(" Mb свободно."));
}

void TForm1::DriveComboBox1Change()
{
    OpenFolder(ui->DriveComboBox1->currentText());
    UpdateFolderDisplay();
}

void TForm1::DirectoryListBox1MouseDown()
{
    // On page 4 Edit1 holds the menu folder name, which an update from here would overwrite.
    if (m_state.WizardPage == 3) {
        UpdateFolderDisplay();
    }
}

void TForm1::ListView1DblClick(QListWidgetItem* item)
{
    if (item) {
        ui->Edit1->setText(item->text());
    }
}

} // namespace dorvant
