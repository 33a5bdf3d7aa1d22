// Dispatcher mode, the mode switch and the analysis of all acts.
#include "editor/shell/TAForm1.h"

#include "common/platform/Clock.h"
#include "editor/analysis/ActScan.h"
#include "editor/analysis/EliminationNumbers.h"
#include "editor/analysis/WorkedOutActs.h"
#include "editor/shell/UserDialogs.h"
#include "editor/storage/ActFile.h"
#include "editor/storage/EntryListModel.h"
#include "editor/storage/EntryListOps.h"
#include "editor/storage/EntryRules.h"

#include "ui_TAForm1.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QStatusBar>

#include <algorithm>
#include <cstdio>

namespace dorvant {

void TAForm1::ConnectDispatcherHandlers()
{
    connect(ui->FileListBox1, &QListWidget::itemDoubleClicked, this,
            handler(&TAForm1::FileListBox1ListBoxDblClick));
    m_actsWatcher = new QFileSystemWatcher(this);
    connect(m_actsWatcher, &QFileSystemWatcher::directoryChanged, this, [this] { ReadFileList(); });
}

void TAForm1::DisprClick()
{
    // The switch drops the entries of the act; unsaved work is offered for saving first.
    if (OfferToSave(QStringLiteral("Сохранить данные до смены режима?"), true)) {
        SwitchMode();
    }
}

void TAForm1::SwitchMode()
{
    ClearList();
    SetRowCount();
    ResetCompositionPanel(false);

    const bool toDispatcher = !m_state.DispatcherMode;
    m_state.DispatcherMode = toDispatcher;

    // The header, the place and the additional defect belong to composing an act.
    EnableHeaderRows(!toDispatcher);
    EnablePlaceGroup(!toDispatcher);
    EnableExtraDefectGroup(!toDispatcher);
    const QList<QAction*> dispatcherCommands{ui->Anal_KMO,   ui->V_Prosr,  ui->V_Pr,
                                             ui->Pois_Povtr, ui->Srok_Ist, ui->Ak_MO};
    m_heldStatus.clear();
    for (QAction* action : dispatcherCommands) {
        action->setEnabled(toDispatcher);
    }
    ui->Otk_Fail->setEnabled(!toDispatcher);
    ui->Disp_Men->setEnabled(!toDispatcher);

    ui->Panel1->hide();
    if (toDispatcher) {
        ui->GroupBox_Str->hide();
        ui->GroupBox_Put->hide();
        ui->GroupBox_Disp->show();
        ui->Dispr->setText(QStringLiteral("Акт"));
        // Acts saved since the list was last read belong in it.
        ReadFileList();
        ShowActCounts();
        ui->Dalee->setText(QStringLiteral("Далее"));
        return;
    }
    ui->GroupBox_Put->hide();
    ui->GroupBox_Disp->hide();
    ui->GroupBox_Str->show();
    ui->Dispr->setText(QStringLiteral("Диспетчер"));
    ui->Dalee->setText(QStringLiteral("Следующее место"));
    // A fresh header; the chairman stays.
    ui->DateEdit1->setText(shortDateText(dayNumber(Clock::current().today())));
    for (QComboBox* box : {ui->ComboBoxNO, ui->ComboBox2, ui->ComboBox7, ui->ComboBox8}) {
        box->setEditText(QString());
    }
    ui->ComboBox2->clear();
    ui->Edit6->clear();
    ui->Edit7->clear();
    ui->Edit8->clear();
    m_state.OrderLocked = true;
    m_state.CurrentFilePath.clear();
}

void TAForm1::PointFileListAtActsFolder()
{
    m_dispatcherFolder = ActsFolder(registry());
    const QStringList watched = m_actsWatcher->directories();
    if (!watched.isEmpty()) {
        m_actsWatcher->removePaths(watched);
    }
    if (QFileInfo(m_dispatcherFolder).isDir()) {
        m_actsWatcher->addPath(m_dispatcherFolder);
    }
    ReadFileList();
}

void TAForm1::ReadFileList()
{
    // The folder may have been made since start-up (the first save of a fresh account).
    if (m_actsWatcher->directories().isEmpty() && QFileInfo(m_dispatcherFolder).isDir()) {
        m_actsWatcher->addPath(m_dispatcherFolder);
    }
    // Code-point order, whatever the file system lists first; names copied from Windows in
    // its code page are shown through it.
    const std::vector<ListedFile> files = ListActFiles(m_dispatcherFolder);
    QStringList names;
    for (const ListedFile& file : files) {
        names << QFileInfo(file.path).fileName();
    }
    QStringList shown;
    for (int i = 0; i < ui->FileListBox1->count(); ++i) {
        shown << ui->FileListBox1->item(i)->text();
    }
    if (names == shown) {
        return; // the user's place in the list stays
    }
    const QListWidgetItem* current = ui->FileListBox1->currentItem();
    const QString chosen = current ? current->text() : QString();
    ui->FileListBox1->clear();
    for (const ListedFile& file : files) {
        auto* item = new QListWidgetItem(QFileInfo(file.path).fileName(), ui->FileListBox1);
        if (!file.nameIsNative) {
            item->setData(Qt::UserRole, file.native);
        }
    }
    const QList<QListWidgetItem*> again =
        ui->FileListBox1->findItems(chosen, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!chosen.isEmpty() && !again.isEmpty()) {
        ui->FileListBox1->setCurrentItem(again.first());
    }
}

void TAForm1::FileListBox1ListBoxDblClick()
{
    const QListWidgetItem* item = ui->FileListBox1->currentItem();
    if (!item) {
        return; // nothing picked: nothing to open, the open act stays
    }
    const QString path = QDir(m_dispatcherFolder).filePath(item->text());
    const QByteArray native = item->data(Qt::UserRole).toByteArray();
    // A damaged or unreadable act is told before anything changes.
    ActContent content;
    QString error;
    if (LoadActFile(native.isEmpty() ? QFile::encodeName(path) : native, path, content, error) !=
        ActLoadResult::Loaded) {
        MessageBoxHelper(error, true);
        return;
    }
    // A name in Windows' code page cannot be written back by the editor: the act takes the
    // name it is shown by, never over another file.
    if (!native.isEmpty()) {
        if (QFileInfo::exists(path) || ::rename(native.constData(), QFile::encodeName(path)) != 0) {
            MessageBoxHelper(QStringLiteral("Имя файла «%1» записано не в кодировке системы, и "
                                            "переименовать его не удалось.")
                                 .arg(item->text()),
                             true);
            return;
        }
        ui->StatusBar1->showMessage(
            QStringLiteral("Файл акта переименован в «%1»: его имя было не в кодировке системы.")
                .arg(item->text()),
            20000);
    }
    if (!m_entries.empty() && m_state.CurrentFilePath != AnalysisSentinel) {
        if (!SaveAct(true)) {
            return; // the open act could not be saved: it stays open
        }
    }
    ui->Edit155->setEnabled(true);
    ui->Label156->setEnabled(true);
    // The open act may have been worked out by that save (marks made elsewhere completed it).
    if (!QFileInfo::exists(path)) {
        return;
    }
    if (!LoadAct(path, true)) {
        return;
    }
    HighlightBoundAct();
    ShowActCounts();
    ui->Edit155->setFocus();
}

void TAForm1::ApplyEliminatedNumbers()
{
    // A list merged from many acts is never saved: a mark on it would be lost.
    if (m_state.CurrentFilePath == AnalysisSentinel) {
        ui->Edit155->clear();
        ui->Edit155->setEnabled(false);
        return;
    }
    const QString text = ui->Edit155->text();
    if (text.isEmpty() || m_entries.empty()) {
        return;
    }
    m_state.Modified = true;
    const NumbersParse parse = ParseEliminationNumbers(text, static_cast<int>(m_entries.size()));
    if (MarkEliminated(m_entries, parse.marked, dayNumber(Clock::current().today())) > 0) {
        m_state.EntriesChanged = true;
        m_listModel->Repaint();
    }
    switch (parse.outcome) {
    case NumbersOutcome::TooLarge:
        MessageBoxHelper(QStringLiteral("Число привышает количество пунктов."), true);
        ui->Edit155->setFocus();
        break;
    case NumbersOutcome::Normal:
        ui->Edit155->clear();
        ShowActCounts();
        break;
    case NumbersOutcome::Aborted:
    case NumbersOutcome::Ignored:
        break;
    }
}

EntryCountsResult TAForm1::ShowCountLabels()
{
    EntryCountsResult counts;
    const DayNumber today = dayNumber(Clock::current().today());
    const EntryView shown = shownEntries();
    if (m_state.CurrentFilePath == AnalysisSentinel && m_actDates.size() == shown.size()) {
        // A merged list: every entry against its own act's date.
        counts = MergedCounts(shown, m_actDates, today);
    } else if (!shown.empty()) {
        const DayNumber inspection = parseShortDate(ui->DateEdit1->displayText());
        counts = EntryCounts(shown, inspection, today);
    }
    const auto show = [](QLabel* label, const char* caption, int value) {
        label->setText(QString::fromUtf8(caption) + QString::number(value));
    };
    show(ui->Label150, "Количество неисправностей: ", counts.total);
    show(ui->Label151, "Выполненных в срок: ", counts.inTime);
    show(ui->Label152, "Выполненных не в срок: ", counts.late);
    show(ui->Label153, "Выполненных: ", counts.done);
    show(ui->Label154, "Не выполненных: ", counts.notDone);
    show(ui->Label155, "С истёкшим сроком: ", counts.overdue);
    return counts;
}

void TAForm1::ShowActCounts()
{
    const EntryCountsResult counts = ShowCountLabels();
    ShowBoundActName();
    // A merged list is never an act of its own.
    if (!counts.fullyWorkedOut() || m_state.CurrentFilePath == AnalysisSentinel) {
        return;
    }
    WorkOutAct();
}

void TAForm1::ShowBoundActName()
{
    ui->Label157->setText(shownEntries().empty()
                              ? QString()
                              : QStringLiteral("ПД-") + ActNameOf(m_state.CurrentFilePath));
}

void TAForm1::HighlightBoundAct()
{
    // An act saved a moment ago may not be listed yet.
    ReadFileList();
    const QFileInfo bound(m_state.CurrentFilePath);
    if (bound.absolutePath() != QFileInfo(m_dispatcherFolder).absoluteFilePath()) {
        return;
    }
    const QList<QListWidgetItem*> items =
        ui->FileListBox1->findItems(bound.fileName(), Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (!items.isEmpty()) {
        ui->FileListBox1->setCurrentItem(items.first());
    }
}

void TAForm1::WorkOutAct()
{
    // Marks typed here go to the file first (merged with marks made elsewhere meanwhile):
    // the act is announced only once its file holds them.
    if (m_state.EntriesChanged) {
        m_savingWorkedOut = true;
        const bool saved = SaveAct(false);
        m_savingWorkedOut = false;
        if (!saved) {
            return; // told, or the user chose what became of the act
        }
        // Dates taken from the file may turn a late elimination into one in time, and a
        // new act has a name of its own.
        ShowCountLabels();
        ShowBoundActName();
    }
    dialogs().beep(BeepKind::Exclamation);
    QString actName = ActNameOf(m_state.CurrentFilePath);
    actName.chop(4);
    MessageBoxHelper(QStringLiteral("АКТ ПД-") + actName + QStringLiteral("  отработан."), false);
    m_state.OrderLocked = false;
    MoveWorkedOut();
}

void TAForm1::MoveWorkedOut()
{
    // The file that holds the act now; an act never saved took its name from the header.
    const QString bound = m_state.CurrentFilePath;
    const QString fileName = bound.isEmpty() || bound == AnalysisSentinel
                                 ? ActFileName(CurrentHeader())
                                 : QFileInfo(bound).fileName();
    QString error;
    if (!WriteSettings(error)) {
        dialogs().error(error);
    }
    CloseActInWindow();
    QString archived;
    if (!MoveWorkedOutAct(m_dispatcherFolder, fileName, error, &archived)) {
        MessageBoxHelper(error + QStringLiteral("\nАкт остаётся в папке актов."), true);
    } else if (archived != fileName) {
        ui->StatusBar1->showMessage(
            QStringLiteral("В папке «Отработанные» уже есть другой акт «%1»; этот акт перенесён "
                           "туда как «%2».")
                .arg(fileName, archived),
            20000);
    }
    ReadFileList();
}

void TAForm1::Anal_KMOClick()
{
    ScanAllActs();
}

bool TAForm1::ScanAllActs()
{
    if (!SaveAct(true)) {
        return false; // the open act could not be saved: it stays open
    }
    const QString folder = ActsFolder(registry());
    // The chairman is the user's own, not the last act's: kept through the scan.
    const QString chairman = ui->Edit4->text();
    const QString chairmanPost = ui->Edit5->text();
    ScanHooks hooks;
    hooks.actRead = [this](const QString& path, const ActHeader& header) {
        ShowHeader(header);
        m_state.CurrentFilePath = path;
        m_state.ActHandled = true;
        m_state.OrderLocked = true;
        Udalit_L1->setEnabled(false);
    };
    hooks.workedOut = [this](const QString& path, const ActHeader&) {
        dialogs().beep(BeepKind::Exclamation);
        QString name = ActNameOf(path);
        name.chop(4);
        MessageBoxHelper(QStringLiteral("АКТ ПД-") + name + QStringLiteral("  отработан."), false);
        m_state.OrderLocked = false;
        // The entries are the act as it was just read: nothing to write before the move.
        m_state.EntriesChanged = false;
        MoveWorkedOut();
    };
    QElapsedTimer painted;
    painted.start();
    hooks.progress = [this, &painted](int read, int found) {
        // Thousands of acts take a while: say how far it got and keep the window painted.
        if (painted.elapsed() >= 100 || read == found) {
            ui->StatusPanel1->setText(
                QStringLiteral("Чтение актов: %1 из %2").arg(read).arg(found));
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            painted.restart();
        }
    };
    // The merged list goes compact, entry by entry: no act's list is held beside it.
    ClearList();
    ActScanFold::Sink sink;
    sink.add = [this](const DefectEntry& entry, DayNumber inspection) {
        m_merged.push_back(entry);
        m_actDates.push_back(inspection);
    };
    sink.clear = [this] {
        m_merged.clear();
        m_actDates.clear();
    };
    ActScanFold fold(dayNumber(Clock::current().today()), std::move(sink), hooks);
    ScanActsInto(folder, fold, hooks);
    const ScanResult scan = std::move(fold.result());
    m_state.OrderLocked = true;
    m_state.EntriesChanged = false;
    // Marked before the counters: each entry is counted against its own act's date, as
    // every later count of the merged list (and `dorvant-cli analyze`) counts it.
    m_state.CurrentFilePath = AnalysisSentinel;
    if (!scan.acts.isEmpty()) {
        ShowCountLabels();
        ui->Label157->setText(QStringLiteral("Анализ актов"));
    }
    const DefectListTable due =
        BuildDefectList(m_merged, DefectListKind::DueSoon, dayNumber(Clock::current().today()));
    HoldStatus(QStringLiteral("Неисправностей: %1   Срок истекает: %2")
                   .arg(m_merged.size())
                   .arg(due.listed));
    ResetHeaderAfterScan();
    ui->Edit4->setText(chairman);
    ui->Edit5->setText(chairmanPost);
    SetRowCount();
    ReportDamagedActs(scan.damaged);
    return true;
}

void TAForm1::ReportDamagedActs(const std::vector<DamagedAct>& damaged)
{
    if (damaged.empty()) {
        return;
    }
    // One box for all of them: a scan is not stopped by a bad file.
    QStringList names;
    for (std::size_t i = 0; i < damaged.size() && i < 10; ++i) {
        names << damaged[i].error;
    }
    QString text = QStringLiteral("Не учтены файлы актов, которые не удалось прочитать:\n") +
                   names.join(u'\n');
    if (damaged.size() > 10) {
        text += QStringLiteral("\nи ещё %1").arg(damaged.size() - 10);
    }
    MessageBoxHelper(text, true);
}

void TAForm1::ReportPhotoProblems(const QStringList& problems)
{
    if (problems.isEmpty()) {
        return;
    }
    QString text = QStringLiteral("Не учтены снимки, которые не удалось прочитать:\n") +
                   problems.mid(0, 10).join(u'\n');
    if (problems.size() > 10) {
        text += QStringLiteral("\nи ещё %1").arg(problems.size() - 10);
    }
    MessageBoxHelper(text, true);
}

void TAForm1::HoldStatus(const QString& text)
{
    m_heldStatus = text;
    m_heldForCount = shownEntries().size();
    ui->StatusPanel1->setText(text);
}

void TAForm1::ResetHeaderAfterScan()
{
    // Numbers typed for the act before are not for the merged list.
    ui->Edit155->clear();
    ui->Edit155->setEnabled(false);
    ui->Label156->setEnabled(false);
    for (QComboBox* box : {ui->ComboBoxNO, ui->ComboBox2}) {
        box->setEditText(QString());
    }
    ui->Edit6->clear();
    ui->ComboBox7->setEditText(QString());
    ui->Edit7->clear();
    ui->ComboBox8->setEditText(QString());
    ui->Edit8->clear();
    ui->DateEdit1->setText(shortDateText(dayNumber(Clock::current().today())));
}

} // namespace dorvant
