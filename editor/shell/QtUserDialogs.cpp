#include "editor/shell/QtUserDialogs.h"

#include "common/platform/DesktopOpener.h"

#include "editor/shell/Pictures.h"
#include "editor/shell/ShellTexts.h"

#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

namespace dorvant {

namespace {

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
        if (current >= 0 && current < names.size()) {
            m_list->setCurrentRow(current);
            m_list->scrollToItem(m_list->currentItem(), QAbstractItemView::PositionAtCenter);
        }
        auto* buttons = new QDialogButtonBox(this);
        buttons->addButton(QStringLiteral("ОК"), QDialogButtonBox::AcceptRole);
        buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
        connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
        connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
        connect(m_list, &QListWidget::itemDoubleClicked, this, &QDialog::accept);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(m_list);
        layout->addWidget(buttons);
        resize(260, 420);
    }

    int chosen() const { return m_list->currentRow(); }

private:
    QListWidget* m_list = nullptr;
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
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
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

void QtUserDialogs::error(const QString& text)
{
    QMessageBox box(m_parent);
    box.setWindowTitle(EditorTitle());
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    box.setIcon(QMessageBox::Critical);
    box.addButton(QStringLiteral("ОК"), QMessageBox::AcceptRole);
    box.exec();
}

QString QtUserDialogs::openFile(const QString& title, const QString& folder, const QString& filter)
{
    QFileDialog dialog(m_parent, title, folder, filter);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) {
        return QString();
    }
    return dialog.selectedFiles().constFirst();
}

int QtUserDialogs::chooseSkin(const QString& title, const QStringList& names, int current)
{
    SkinChooser chooser(m_parent, title, names, current);
    if (chooser.exec() != QDialog::Accepted) {
        return -1;
    }
    return chooser.chosen();
}

bool QtUserDialogs::openUrl(const QUrl& url, QString& reason)
{
    return DesktopOpener().open(url, reason);
}

} // namespace dorvant
