/*
 * Builds each dialog for one call, runs it with exec(), which blocks the caller until the user is
 * done, and turns the outcome into a plain value. The dialogs for opening files share
 * setUpOpenDialog, which puts RussianFileDetails on the size and date columns. The message boxes
 * and the skin list get their button captions here, so these stay Russian even when Qt's own
 * translations are not installed.
 */
#include "editor/shell/QtUserDialogs.h"

#include "common/platform/DesktopOpener.h"
#include "common/text/Plural.h"

#include "editor/shell/Pictures.h"
#include "editor/shell/ShellTexts.h"

#include <QAbstractProxyModel>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGridLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTreeView>
#include <QVBoxLayout>

namespace dorvant {

namespace {

// A modal list of names with OK and Cancel. The caller runs exec() and reads chosen() only after
// acceptance, since the list keeps its current row after a cancel as well.
class SkinChooser : public QDialog
{
public:
    SkinChooser(QWidget* parent, const QString& title, const QStringList& names, int current)
        : QDialog(parent)
    {
        setObjectName(QStringLiteral("SelectSkinDialog1"));
        setWindowTitle(title);
        m_list = new QListWidget(this);
        m_list->setObjectName(QStringLiteral("SkinList"));
        m_list->addItems(names);
        // A position outside the list, such as -1 for none, is ignored and no row is preselected.
        if (current >= 0 && current < names.size()) {
            m_list->setCurrentRow(current);
            m_list->scrollToItem(m_list->currentItem(), QAbstractItemView::PositionAtCenter);
        }
        auto* buttons = new QDialogButtonBox(this);
        buttons->addButton(QStringLiteral("ОК"), QDialogButtonBox::AcceptRole);
        buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        // The double click has already made its row the current one, so accepting at once returns
        // that row.
        connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(m_list);
        layout->addWidget(buttons);
        resize(260, 420);
    }

    // Gives -1 while no row is current, for example with an empty list.
    int chosen() const { return m_list->currentRow(); }

private:
    QListWidget* m_list = nullptr;
};

// The columns of the file list of Qt's file dialog.
constexpr int FileSizeColumn = 1;
constexpr int FileTypeColumn = 2;
constexpr int FileDateColumn = 3;

// The file dialog writes sizes and dates in the system's locale, English on a machine
// without one; these are written in the program's own.
class RussianFileDetails : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override
    {
        // The base class fills in the model's text first; the code below replaces it only for the
        // cells it knows, so the rest keep Qt's text.
        QStyledItemDelegate::initStyleOption(option, index);
        const QModelIndex source = sourceIndex(index);
        // Only the file system model can give the date and size of a row. With another model, or
        // an invalid index whose model is null, the cast gives null and the text stays as it is.
        const auto* files = qobject_cast<const QFileSystemModel*>(source.model());
        if (!files) {
            return;
        }
        if (source.column() == FileDateColumn) {
            option->text =
                QLocale().toString(files->lastModified(source), QStringLiteral("dd.MM.yyyy HH:mm"));
        } else if (source.column() == FileSizeColumn && !files->isDir(source)) {
            option->text = sizeText(files->size(source));
        }
    }

private:
    // "1 байт", "3 байта", "128 байт"; larger files in kilobytes and megabytes.
    static QString sizeText(qint64 bytes)
    {
        // Traditional format counts in steps of 1024: 1023 is still written in bytes, while 1536
        // becomes 1.5 kilobytes with the decimal sign of the default locale.
        if (bytes >= 1024) {
            return QLocale().formattedDataSize(bytes, 1, QLocale::DataSizeTraditionalFormat);
        }
        return ByteCount(bytes);
    }

    static QModelIndex sourceIndex(QModelIndex index)
    {
        // A view may sit on one or more proxy models, whose rows differ from those of the file
        // model. Each turn goes one proxy down, until the index belongs to a model that is not a
        // proxy.
        while (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(index.model())) {
            index = proxy->mapToSource(index);
        }
        return index;
    }
};

} // namespace

void QtUserDialogs::beep(BeepKind)
{
    // The platform has one beep for both sounds.
    QApplication::beep();
}

void QtUserDialogs::message(const QString& caption, const QString& text, int picture)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(caption);
    // Plain text shows characters such as "<" as they are; by default the box would guess whether
    // the text is markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    // NoPicture leaves the box without an icon; other values are indexes for ImageList64.
    if (picture != NoPicture) {
        box.setIconPixmap(ImageList64(picture));
    }
    box.addButton(QStringLiteral("ОК"), QMessageBox::AcceptRole);
    box.exec();
}

Answer QtUserDialogs::question(const QString& caption, const QString& text)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(caption);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setIcon(QMessageBox::Question);
    QPushButton* yes = box.addButton(QStringLiteral("Да"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("Нет"), QMessageBox::NoRole);
    QPushButton* cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    box.setDefaultButton(yes);
    // Escape and the window's close button count as a click on this button, so they end in
    // Answer::Cancel below.
    box.setEscapeButton(cancel);
    box.exec();
    if (box.clickedButton() == yes) {
        return Answer::Yes;
    }
    if (box.clickedButton() == no) {
        return Answer::No;
    }
    return Answer::Cancel;
}

// Returns the position of the pressed button in choices, whatever order the platform lays the
// buttons out in. The last choice must be the harmless one: Enter, Escape and closing the box all
// lead to it. With three choices, Escape returns 2.
int QtUserDialogs::choose(const QString& caption, const QString& text, const QStringList& choices)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(caption);
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setIcon(QMessageBox::Warning);
    QList<QPushButton*> buttons;
    for (int i = 0; i < choices.size(); ++i) {
        const bool last = i + 1 == choices.size();
        buttons << box.addButton(choices[i],
                                 last ? QMessageBox::RejectRole : QMessageBox::AcceptRole);
    }
    // With no choices there is no last button to take; the result is then -1, as indexOf finds
    // nothing in the empty list.
    if (!buttons.isEmpty()) {
        box.setEscapeButton(buttons.last());
        box.setDefaultButton(buttons.last());
    }
    box.exec();
    return static_cast<int>(buttons.indexOf(static_cast<QPushButton*>(box.clickedButton())));
}

void QtUserDialogs::error(const QString& text)
{
    QMessageBox box(m_parent);
    // The caller gives no caption here, so the box carries the editor's title.
    box.setWindowTitle(EditorTitle());
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setIcon(QMessageBox::Critical);
    box.addButton(QStringLiteral("ОК"), QMessageBox::AcceptRole);
    box.exec();
}

// Declared ahead because openFile and openFiles call it before its definition, which in turn needs
// setUpOpenDialog.
QStringList chooseFiles(QWidget* parent, const QString& title, const QString& folder,
                        const QString& filter, QFileDialog::FileMode mode);

QString QtUserDialogs::openFile(const QString& title, const QString& folder, const QString& filter)
{
    const QStringList chosen =
        chooseFiles(m_parent, title, folder, filter, QFileDialog::ExistingFile);
    // Cancelling gives an empty list, which becomes an empty string for the caller.
    return chosen.isEmpty() ? QString() : chosen.constFirst();
}

QStringList QtUserDialogs::openFiles(const QString& title, const QString& folder,
                                     const QString& filter)
{
    return chooseFiles(m_parent, title, folder, filter, QFileDialog::ExistingFiles);
}

// Qt's own dialog, so that its list can show dates the Russian way.
void setUpOpenDialog(QFileDialog& dialog, QFileDialog::FileMode mode)
{
    // A native dialog would offer neither the "treeView" looked up below nor the grid that
    // openPictures adds its row to.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.resize(760, 460);
    // The name belongs to the inside of Qt's dialog. If no such child is found, the dialog still
    // works, with Qt's own columns.
    if (auto* list = dialog.findChild<QTreeView*>(QStringLiteral("treeView"))) {
        // The type column would show what the system guesses for ".cod", not an act.
        list->setColumnHidden(FileTypeColumn, true);
        // A view does not take ownership of its delegates, so the list is made the parent and
        // deletes this one, which serves both columns.
        auto* details = new RussianFileDetails(list);
        list->setItemDelegateForColumn(FileSizeColumn, details);
        list->setItemDelegateForColumn(FileDateColumn, details);
        list->setColumnWidth(0, 380);
        list->setColumnWidth(FileSizeColumn, 90);
        list->setColumnWidth(FileDateColumn, 120);
    }
}

QStringList chooseFiles(QWidget* parent, const QString& title, const QString& folder,
                        const QString& filter, QFileDialog::FileMode mode)
{
    QFileDialog dialog(parent, title, folder, filter);
    setUpOpenDialog(dialog, mode);
    if (dialog.exec() != QDialog::Accepted) {
        return {};
    }
    return dialog.selectedFiles();
}

// Adds a before/after choice to the open dialog. proposeAfter only preselects it; the user's final
// selection is what counts.
UserDialogs::PictureChoice QtUserDialogs::openPictures(const QString& title, const QString& folder,
                                                       const QString& filter, bool proposeAfter)
{
    QFileDialog dialog(m_parent, title, folder, filter);
    setUpOpenDialog(dialog, QFileDialog::ExistingFiles);
    // The stage under the file name and type, in the dialog's own grid.
    auto* stage = new QComboBox(&dialog);
    stage->setObjectName(QStringLiteral("PhotoStage"));
    // The order matters: index 1 means "after" both in the preselection and when the result is
    // read.
    stage->addItems({QStringLiteral("до устранения"), QStringLiteral("после устранения")});
    stage->setCurrentIndex(proposeAfter ? 1 : 0);
    if (auto* grid = qobject_cast<QGridLayout*>(dialog.layout())) {
        // Rows count from 0, so the row count is the index of the first free row below Qt's own
        // widgets.
        const int row = grid->rowCount();
        grid->addWidget(new QLabel(QStringLiteral("Снимки сделаны:"), &dialog), row, 0);
        grid->addWidget(stage, row, 1);
    }
    PictureChoice choice;
    // After a cancel the stage is not read and the choice stays as it was constructed. The combo
    // box is a child of the dialog, so it can still be read once exec() has returned.
    if (dialog.exec() == QDialog::Accepted) {
        choice.files = dialog.selectedFiles();
        choice.after = stage->currentIndex() == 1;
    }
    return choice;
}

QString QtUserDialogs::saveFile(const QString& title, const QString& proposed,
                                const QString& filter)
{
    QFileDialog dialog(m_parent, title, proposed, filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The file need not exist yet. For one that does, Qt's dialog asks about overwriting by
    // itself, as that option is left on.
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.selectFile(proposed);
    dialog.resize(760, 460);
    // Both a cancel and an empty selection give an empty string, so constFirst() never meets an
    // empty list.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return {};
    }
    return dialog.selectedFiles().constFirst();
}

int QtUserDialogs::chooseSkin(const QString& title, const QStringList& names, int current)
{
    SkinChooser chooser(m_parent, title, names, current);
    if (chooser.exec() != QDialog::Accepted) {
        // The caller sees -1 for a cancel, and also for an acceptance with no current row.
        return -1;
    }
    return chooser.chosen();
}

bool QtUserDialogs::openUrl(const QUrl& url, QString& reason)
{
    // No dialog is involved: the opener's result and its reason go straight to the caller.
    return DesktopOpener().open(url, reason);
}

} // namespace dorvant
