// Photos of the defects: "Фото…", drops onto a row, the thumbnail strip, removal.
#include "editor/shell/TAForm1.h"

#include "common/platform/Registry.h"
#include "editor/shell/UserDialogs.h"
#include "editor/storage/ActPhotos.h"
#include "editor/storage/EntryListModel.h"
#include "editor/word/PhotoPictures.h"

#include "ui_TAForm1.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>

namespace dorvant {

namespace {

// Attaches pictures to a defect, shows them as thumbnails and removes them again. Files arrive
// from the picture dialog or from a drop on a row, and both ways meet in AttachPhotoFiles, which
// checks them, gets the act's path from PhotoActPath and hands them to AttachPhotos.
// ShowPhotosOfSelected then rebuilds the strip from ListPhotos; it also runs when the selection
// changes and after a removal. CurrentFilePath steers it: an empty path means the act must be
// saved before it can take pictures, and AnalysisSentinel means it can take none.
constexpr int kThumbnailPixels = 96;
const QString kPhotoFolderKey = QStringLiteral("Software\\Dorvant");
const QString kPhotoFolderValue = QStringLiteral("PhotoFolder");

// Gives -1 when no row is selected, so callers must test the result before using it as an index.
// The view needs its model by then, as it has no selection model without one.
int selectedRowOf(const QTableView* view)
{
    const QModelIndexList rows = view->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Links that are not local files are left out: two files and one web link give two paths. Only the
// kind of link is checked here; AttachPhotoFiles has the files themselves checked by
// PictureProblems.
QStringList localFiles(const QMimeData* data)
{
    QStringList files;
    for (const QUrl& url : data->urls()) {
        if (url.isLocalFile()) {
            files << url.toLocalFile();
        }
    }
    return files;
}

// Image files dropped onto a row of the list are attached to that row's defect.
class PhotoDrop : public QObject
{
public:
    // The view becomes the parent and so deletes this object; the caller need not keep the
    // pointer. The filter sits on the viewport because a scroll area receives its drag events
    // there, and their positions then fit indexAt without conversion.
    PhotoDrop(QTableView* view, std::function<void(int row, const QStringList&)> drop)
        : QObject(view), m_view(view), m_drop(std::move(drop))
    {
        view->viewport()->setAcceptDrops(true);
        view->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            // Enter and move events both derive from QDropEvent, so one cast serves the two cases.
            auto* drag = static_cast<QDropEvent*>(event);
            const bool onRow = m_view->indexAt(drag->position().toPoint()).isValid();
            if (onRow && !localFiles(drag->mimeData()).isEmpty()) {
                drag->acceptProposedAction();
            } else {
                drag->ignore();
            }
            // True ends the handling here; otherwise the table's own drag code would see the event
            // and could change the answer just given.
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            const QModelIndex at = m_view->indexAt(drop->position().toPoint());
            const QStringList files = localFiles(drop->mimeData());
            if (at.isValid() && !files.isEmpty()) {
                drop->acceptProposedAction();
                // Selected before the callback, because the strip is refilled for the selected row
                // once the files are attached.
                m_view->selectRow(at.row());
                m_drop(at.row(), files);
            }
            return true;
        }
        default:
            return false;
        }
    }

private:
    QTableView* m_view;
    std::function<void(int, const QStringList&)> m_drop;
};

} // namespace

// Must run once, after ConnectListHandlers has given ListView1 its model: the connections at the
// end go to that model and its selection model, and setModel would replace the latter. The Panel1
// layout and PopupMenu_L1 must exist too.
void TAForm1::SetUpPhotoStrip()
{
    auto* bar = new QWidget(ui->Panel1);
    bar->setObjectName(QStringLiteral("PhotoBar"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 2, 0, 0);
    m_photoStrip = new QListWidget(bar);
    m_photoStrip->setObjectName(QStringLiteral("PhotoStrip"));
    m_photoStrip->setViewMode(QListView::IconMode);
    m_photoStrip->setFlow(QListView::LeftToRight);
    // Without wrapping, extra thumbnails scroll sideways in place of starting a second row, which
    // the fixed height could not show.
    m_photoStrip->setWrapping(false);
    m_photoStrip->setMovement(QListView::Static);
    m_photoStrip->setIconSize(QSize(kThumbnailPixels, kThumbnailPixels));
    // 96 pixels of picture and 30 more, 126 in all, leave room for the caption under each
    // thumbnail.
    m_photoStrip->setFixedHeight(kThumbnailPixels + 30);
    m_photoStrip->setContextMenuPolicy(Qt::CustomContextMenu);
    m_photoStrip->setToolTip(QStringLiteral("Снимки выбранной неисправности; двойной щелчок "
                                            "открывает снимок, файлы можно перетащить на строку"));
    row->addWidget(m_photoStrip, 1);
    auto* buttons = new QVBoxLayout;
    auto* add = new QPushButton(QStringLiteral("Фото…"), bar);
    add->setObjectName(QStringLiteral("Foto"));
    m_photoAdd = add;
    auto* remove = new QPushButton(QStringLiteral("Удалить фото"), bar);
    remove->setObjectName(QStringLiteral("Udalit_Foto"));
    buttons->addWidget(add);
    buttons->addWidget(remove);
    m_photoBusy = new QLabel(bar);
    m_photoBusy->setObjectName(QStringLiteral("PhotoBusy"));
    m_photoBusy->hide();
    buttons->addWidget(m_photoBusy);
    buttons->addStretch();
    row->addLayout(buttons);
    // The list takes the room; the strip keeps the height of one row of thumbnails.
    bar->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    ui->Panel1Layout->addWidget(bar);
    ui->Panel1Layout->setStretchFactor(ui->ListView1, 1);

    connect(add, &QPushButton::clicked, this, handler(&TAForm1::FotoClick));
    connect(remove, &QPushButton::clicked, this, handler(&TAForm1::Udalit_FotoClick));
    QAction* fromList = PopupMenu_L1->addAction(QStringLiteral("Фото…"));
    fromList->setObjectName(QStringLiteral("Foto_L1"));
    m_photoAddFromList = fromList;
    connect(fromList, &QAction::triggered, this, handler(&TAForm1::FotoClick));

    connect(m_photoStrip, &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        QString reason;
        const QString path = item->data(Qt::UserRole).toString();
        if (!dialogs().openUrl(QUrl::fromLocalFile(path), reason)) {
            MessageBoxHelper(QStringLiteral("Снимок «%1» открыть не удалось.\n%2")
                                 .arg(QDir::toNativeSeparators(path), reason),
                             true);
        }
    });
    // The strip's menu: removal, and the pictures of the folder that no defect owns.
    m_photoMenu = new QMenu(this);
    m_photoMenu->setObjectName(QStringLiteral("PopupMenu_Foto"));
    connect(m_photoStrip, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        // Built anew at each opening, since the current picture, the act and its unlinked files
        // may have changed since the last one.
        m_photoMenu->clear();
        QAction* removeOne = m_photoMenu->addAction(QStringLiteral("Удалить фото"));
        removeOne->setEnabled(m_photoStrip->currentItem() != nullptr);
        connect(removeOne, &QAction::triggered, this, handler(&TAForm1::Udalit_FotoClick));
        const QString act = m_state.CurrentFilePath;
        // Without an act file there is no photo folder to list, so the menu then offers removal
        // alone.
        if (!act.isEmpty() && act != AnalysisSentinel) {
            const PhotoListing listing = ListPhotos(act, m_entries);
            QMenu* unlinked = m_photoMenu->addMenu(
                QStringLiteral("Снимки без неисправности (%1)").arg(listing.unlinked.size()));
            unlinked->setEnabled(!listing.unlinked.isEmpty());
            for (const QString& file : listing.unlinked) {
                const QString path = QDir(PhotoFolderOf(act)).filePath(file);
                // The path is captured by value: popup returns at once, and the listing is gone
                // when the user picks an entry.
                connect(unlinked->addAction(file), &QAction::triggered, this, [this, path] {
                    QString reason;
                    dialogs().openUrl(QUrl::fromLocalFile(path), reason);
                });
            }
        }
        m_photoMenu->popup(m_photoStrip->viewport()->mapToGlobal(at));
    });

    // A drop asks nothing: its stage is the defect's own (after the elimination once it is
    // eliminated).
    new PhotoDrop(ui->ListView1, [this](int row, const QStringList& files) {
        RunHandler([&] {
            const EntryView shown = shownEntries();
            // The row is checked before at() reads it. An elimination date of 0 means the defect
            // is not eliminated yet, so its pictures count as "до".
            const bool after = row >= 0 && row < static_cast<int>(shown.size()) &&
                               shown.at(static_cast<std::size_t>(row)).EliminationDate != 0;
            AttachPhotoFiles(row, files, after);
        });
    });
    connect(ui->ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            [this] { ShowPhotosOfSelected(); });
    QAbstractItemModel* model = ui->ListView1->model();
    // CurrentFilePath sends no signal of its own, so the buttons are brought up to date when the
    // rows of the list change.
    connect(model, &QAbstractItemModel::modelReset, this, [this] { UpdatePhotoControls(); });
    connect(model, &QAbstractItemModel::rowsInserted, this, [this] { UpdatePhotoControls(); });
    connect(model, &QAbstractItemModel::rowsRemoved, this, [this] { UpdatePhotoControls(); });
}

void TAForm1::UpdatePhotoControls()
{
    // An act without a file yet still counts as an act here: PhotoActPath saves it when the first
    // pictures come.
    const bool act = m_state.CurrentFilePath != AnalysisSentinel;
    m_photoAdd->setEnabled(act);
    m_photoAddFromList->setEnabled(act);
    if (!act) {
        m_photoAdd->setToolTip(
            QStringLiteral("Снимки прикладываются к акту: откройте акт, а не анализ"));
    } else {
        m_photoAdd->setToolTip(QString());
    }
}

// Returns the path of the act file that is to own the pictures, or an empty string when the caller
// must stop; the user has then been told why by this method or by SaveAct.
QString TAForm1::PhotoActPath()
{
    if (m_state.CurrentFilePath == AnalysisSentinel) {
        MessageBoxHelper(QStringLiteral("Снимки прикладываются к акту: откройте акт, а не анализ."),
                         true);
        return {};
    }
    // Photos live beside their act: a new act gets its file first.
    if (m_state.CurrentFilePath.isEmpty() && !SaveAct(false)) {
        return {};
    }
    // Read again after the save, because SaveAsNewAct binds the act to its new file through this
    // field. SaveAct(false) keeps the list, so the caller's row still points to the same defect.
    return m_state.CurrentFilePath;
}

void TAForm1::FotoClick()
{
    const int row = selectedRowOf(ui->ListView1);
    if (row < 0) {
        MessageBoxHelper(QStringLiteral("Выберите неисправность, к которой приложить снимки."),
                         true);
        return;
    }
    if (m_state.CurrentFilePath == AnalysisSentinel) {
        PhotoActPath(); // says why
        return;
    }
    const EntryView shown = shownEntries();
    if (row >= static_cast<int>(shown.size())) {
        return;
    }
    // "после" is proposed only for a defect that is eliminated; the user decides.
    const bool eliminated = shown.at(static_cast<std::size_t>(row)).EliminationDate != 0;
    const QString lastFolder =
        registry()
            .readText(RegistryHive::CurrentUser, kPhotoFolderKey, kPhotoFolderValue)
            .value_or(QString());
    // A remembered folder that is gone, such as one on a removed drive, falls back to the home
    // folder.
    const UserDialogs::PictureChoice chosen = dialogs().openPictures(
        QStringLiteral("Снимки неисправности"),
        !lastFolder.isEmpty() && QFileInfo(lastFolder).isDir() ? lastFolder : QDir::homePath(),
        QStringLiteral("Снимки (*.jpg *.jpeg *.png *.bmp *.heic *.heif "
                       "*.tif *.tiff *.webp);;Все файлы (*)"),
        eliminated);
    if (chosen.files.isEmpty()) {
        return;
    }
    // The next dialog opens where these came from.
    Registry store = registry();
    store.writeText(RegistryHive::CurrentUser, kPhotoFolderKey, kPhotoFolderValue,
                    QFileInfo(chosen.files.constFirst()).absolutePath());
    AttachPhotoFiles(row, chosen.files, chosen.after);
}

// Takes the whole batch or refuses it: one unsuitable file stops the others too. The files are
// checked before PhotoActPath, so a refused batch does not cause a new act to be saved.
bool TAForm1::AttachPhotoFiles(int row, const QStringList& files, bool after)
{
    if (row < 0 || row >= static_cast<int>(shownEntries().size())) {
        return false;
    }
    const QStringList problems = PictureProblems(files);
    if (!problems.isEmpty()) {
        MessageBoxHelper(QStringLiteral("Снимки не приложены:\n") + problems.join(u'\n'), true);
        return false;
    }
    const QString act = PhotoActPath();
    if (act.isEmpty()) {
        return false;
    }
    QString error;
    const bool attached = AttachPhotos(act, m_entries, row, files, after, error, [&](int done) {
        ui->StatusPanel1->setText(QStringLiteral("Снимки: %1 из %2").arg(done).arg(files.size()));
        // Lets the progress text be painted while the work runs. User input is held back, so a
        // click cannot change the list or the selection halfway.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    });
    if (!attached) {
        dialogs().error(error);
        return false;
    }
    // Rows count from 0 and the message from 1: three files for row 2 are reported as 3 pictures
    // for defect 3.
    ui->StatusBar1->showMessage(QStringLiteral("К неисправности %1 приложено снимков: %2 (%3).")
                                    .arg(row + 1)
                                    .arg(files.size())
                                    .arg(after ? QStringLiteral("после") : QStringLiteral("до")),
                                10000);
    ShowPhotosOfSelected();
    return true;
}

// Clears the strip before any early return, so the pictures of the previous defect never stay
// under another one.
void TAForm1::ShowPhotosOfSelected()
{
    UpdatePhotoControls();
    m_photoStrip->clear();
    const int row = selectedRowOf(ui->ListView1);
    const QString act = m_state.CurrentFilePath;
    if (row < 0 || act.isEmpty() || act == AnalysisSentinel) {
        return;
    }
    // byEntry is indexed like m_entries, which lets the selected row pick its records directly.
    const PhotoListing listing = ListPhotos(act, m_entries);
    if (row >= static_cast<int>(listing.byEntry.size())) {
        return;
    }
    const QDir folder(PhotoFolderOf(act));
    QStringList problems = listing.problems(folder.path());
    const std::vector<PhotoRecord>& records = listing.byEntry[static_cast<std::size_t>(row)];
    // Making thumbnails of camera pictures takes a moment each: the strip says it is busy.
    if (!records.empty()) {
        m_photoStrip->setCursor(Qt::BusyCursor);
    }
    int made = 0;
    for (const PhotoRecord& record : records) {
        const QString path = folder.filePath(record.file);
        QString problem;
        // Counted up before the thumbnail is made, so the first of three reads "1 из 3" while it
        // is still in work.
        m_photoBusy->setText(
            QStringLiteral("Миниатюры: %1 из %2…").arg(++made).arg(records.size()));
        m_photoBusy->show();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        const QImage thumbnail = PhotoThumbnail(path, kThumbnailPixels, &problem);
        // Added even when the thumbnail reported a problem, so the picture can still be selected
        // and removed; its tooltip then gives the problem in place of the file name.
        auto* item = new QListWidgetItem(
            QIcon(QPixmap::fromImage(thumbnail)),
            record.after ? QStringLiteral("после") : QStringLiteral("до"), m_photoStrip);
        // Two roles are kept: the full path for opening the picture, and the bare file name, which
        // RemovePhoto takes together with the act's path.
        item->setData(Qt::UserRole, path);
        item->setData(Qt::UserRole + 1, record.file);
        item->setToolTip(problem.isEmpty() ? record.file : problem);
        if (!problem.isEmpty()) {
            problems << problem;
        }
    }
    m_photoBusy->hide();
    m_photoStrip->unsetCursor();
    // The strip stays usable; what it could not show is said below it.
    if (!problems.isEmpty()) {
        ui->StatusBar1->showMessage(problems.join(QStringLiteral("; ")), 15000);
    }
}

void TAForm1::Udalit_FotoClick()
{
    const QListWidgetItem* item = m_photoStrip->currentItem();
    if (!item) {
        MessageBoxHelper(QStringLiteral("Выберите снимок."), true);
        return;
    }
    // Copied out of the item before the question, so nothing later depends on the item, which the
    // refill of the strip deletes.
    const QString file = item->data(Qt::UserRole + 1).toString();
    // Nothing to cancel beyond "Нет".
    if (dialogs().choose(QStringLiteral("Внимание"),
                         QStringLiteral("Удалить снимок «%1»?").arg(file),
                         {QStringLiteral("Да"), QStringLiteral("Нет")}) != 0) {
        return;
    }
    QString error;
    if (!RemovePhoto(m_state.CurrentFilePath, file, error)) {
        dialogs().error(error);
        return;
    }
    ShowPhotosOfSelected();
}

} // namespace dorvant
