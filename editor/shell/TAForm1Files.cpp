// Act files: "Новый", "Открыть" (also of an act given at start), "Сохранить", SaveAct, LoadAct
// and the close prompt.
#include "editor/shell/TAForm1.h"

#include "editor/shell/UserDialogs.h"
#include "editor/storage/ActFile.h"
#include "editor/storage/EntryListModel.h"
#include "editor/storage/EntryListOps.h"
#include "editor/storage/StartArguments.h"

#include "ui_TAForm1.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QListWidget>
#include <QStatusBar>

namespace dorvant {

namespace {

QString blanks(int count)
{
    return QString(count, QLatin1Char(' '));
}

} // namespace

void TAForm1::New_MenClick()
{
    ResetCompositionPanel(false);
    if (!SaveAct(true)) {
        return;
    }
    // An empty list is not cleared by the save: the new act must not stay bound to the file
    // of an act that could not be read.
    if (m_entries.empty() && m_state.CurrentFilePath != AnalysisSentinel) {
        m_state.CurrentFilePath.clear();
    }
    // A new act needs its own section, foreman and commission, also after an opened act.
    if (!m_state.DispatcherMode) {
        EnableHeaderRows(true);
    }
}

void TAForm1::Otk_FailClick()
{
    if (m_state.DispatcherMode) {
        return;
    }
    // A fresh account has no acts folder before its first act.
    const QString acts = ActsFolder(registry());
    const QString folder = QFileInfo(acts).isDir() ? acts : QDir::homePath();
    const QString chosen = dialogs().openFile(QStringLiteral("Открыть фаил"), folder,
                                              QStringLiteral("Акт КМО (*.cod)"));
    if (chosen.isEmpty()) {
        return;
    }
    // The file that was picked, also from "Отработанные" or another folder.
    OpenActFile(chosen);
}

void TAForm1::OpenActFile(const QString& path)
{
    // The act in the window is kept (and stays shown) until the other one is read.
    if (!OfferToSave(QStringLiteral("Сохранить данные до закрытия?"), false)) {
        return;
    }
    {
        ActContent probe;
        QString error;
        if (LoadActFile(path, probe, error) == ActLoadResult::CannotOpen) {
            MessageBoxHelper(error, true);
            return; // nothing read: the act in the window stays as it is
        }
    }
    if (!LoadAct(path, true)) {
        return; // a damaged file: reported, and nothing changed
    }
    ResetCompositionPanel(true);
    EnableHeaderRows(false);
    ui->DateEdit1->setEnabled(true);
    ui->ComboBox2->setEnabled(true);
}

void TAForm1::OpenStartArguments(const QStringList& arguments, const QString& workingFolder)
{
    const EditorStart start = ReadEditorArguments(arguments, workingFolder);
    RunHandler([&] {
        if (!start.problem.isEmpty()) {
            MessageBoxHelper(start.problem, true);
        }
        if (start.actPath.isEmpty()) {
            return;
        }
        // The dispatcher marks an act of its own folder, as after a double click in its list;
        // any other act is composed and edited in the act mode.
        if (m_state.DispatcherMode) {
            const QFileInfo act(start.actPath);
            const QList<QListWidgetItem*> listed = ui->FileListBox1->findItems(
                act.fileName(), Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (!listed.isEmpty() && QFileInfo(act.absolutePath()).canonicalFilePath() ==
                                         QFileInfo(m_dispatcherFolder).canonicalFilePath()) {
                ui->FileListBox1->setCurrentItem(listed.first());
                FileListBox1ListBoxDblClick();
                return;
            }
            SwitchMode();
        }
        OpenActFile(start.actPath);
    });
}

void TAForm1::RefuseInspectionDate(const QString& problem)
{
    MessageBoxHelper(problem, true);
    ui->DateEdit1->setFocus();
}

void TAForm1::Soh_menClick()
{
    SaveAct(false);
}

bool TAForm1::SaveAct(bool clear)
{
    // A list collected from many acts is never saved.
    if (m_state.CurrentFilePath == AnalysisSentinel) {
        return true;
    }
    const ActHeader header = CurrentHeader();
    // An act file is named and dated by its inspection date: a broken one is refused as
    // "Далее" and "В Word" refuse it.
    if (!m_entries.empty()) {
        if (const QString problem = InspectionDateProblem(header.InspectionDate);
            !problem.isEmpty()) {
            RefuseInspectionDate(problem);
            return false;
        }
    }
    QString error;
    if (!WriteSettings(error)) {
        dialogs().error(error);
        return false;
    }
    if (m_entries.empty()) {
        return true;
    }
    const QString target = m_state.CurrentFilePath;
    bool merged = false;
    if (target.isEmpty()) {
        if (!SaveAsNewAct(header)) {
            return false;
        }
    } else {
        // Read again under the act's lock: a dispatcher elsewhere may have marked it since.
        const SharedSaveResult saved =
            SaveSharedAct(target, header, m_entries, m_boundSignature.value_or(ActSignature{}));
        switch (saved.outcome) {
        case SharedSaveOutcome::Failed:
            dialogs().error(saved.error);
            return false;
        case SharedSaveOutcome::Conflict:
            if (!ResolveChangedAct(target, header)) {
                return false;
            }
            break;
        case SharedSaveOutcome::Merged:
            merged = true;
            m_listModel->Repaint();
            ui->StatusBar1->showMessage(
                QStringLiteral("Акт изменён в другом месте: отметки об устранении, сделанные "
                               "там (%1), сохранены вместе с вашими.")
                    .arg(saved.eliminationsTaken),
                20000);
            [[fallthrough]];
        case SharedSaveOutcome::Saved:
            m_boundSignature = saved.signature;
            break;
        }
    }
    m_state.Modified = false;
    m_state.EntriesChanged = false;
    if (merged && m_state.DispatcherMode && !m_savingWorkedOut) {
        // Marks taken from the file count as marks typed here: the counters follow them, and
        // an act they complete is worked out.
        ShowActCounts();
    }
    if (clear) {
        CloseActInWindow();
    }
    return true;
}

void TAForm1::CloseActInWindow()
{
    ClearList();
    m_state.CurrentFilePath.clear();
    m_boundSignature.reset();
    SetRowCount();
}

bool TAForm1::SaveAsNewAct(const ActHeader& header)
{
    QString target;
    const SharedSaveResult saved = SaveNewAct(ActsFolder(registry()), header, m_entries, target);
    if (saved.outcome != SharedSaveOutcome::Saved) {
        dialogs().error(saved.error);
        return false;
    }
    // From now on this act goes over its own file, whatever the header says.
    m_state.CurrentFilePath = target;
    m_boundSignature = saved.signature;
    if (m_state.DispatcherMode) {
        ShowBoundActName();
        HighlightBoundAct();
    }
    const QString usual = ActFileName(header);
    if (QFileInfo(target).fileName() != usual) {
        ui->StatusBar1->showMessage(
            QStringLiteral("Файл «%1» занят другим актом; акт сохранён в файле «%2».")
                .arg(usual, QDir::toNativeSeparators(target)),
            20000);
    }
    return true;
}

bool TAForm1::ResolveChangedAct(const QString& path, const ActHeader& header)
{
    dialogs().beep(BeepKind::Exclamation);
    const QString text =
        QStringLiteral("Акт «%1» изменён в другом месте после того, как вы его открыли "
                       "(или удалён оттуда), и изменено не только устранение неисправностей.\n\n"
                       "Записать поверх него ваш список нельзя: сохраните список как новый акт "
                       "или загрузите акт с диска (ваши изменения будут потеряны).")
            .arg(QDir::toNativeSeparators(path));
    switch (dialogs().choose(QStringLiteral("Внимание"), text,
                             {QStringLiteral("Сохранить как новый акт"),
                              QStringLiteral("Загрузить акт с диска"), QStringLiteral("Отмена")})) {
    case 0:
        return SaveAsNewAct(header);
    case 1:
        // The act as it is on disk now; the command that asked for the save stops here.
        m_state.EntriesChanged = false;
        if (QFileInfo::exists(path)) {
            LoadAct(path, true);
        } else {
            CloseActInWindow();
            MessageBoxHelper(QStringLiteral("Акта «%1» на диске больше нет.")
                                 .arg(QDir::toNativeSeparators(path)),
                             true);
        }
        if (m_state.DispatcherMode) {
            ShowActCounts();
        }
        return false;
    default:
        return false;
    }
}

bool TAForm1::LoadAct(const QString& path, bool clear)
{
    ActContent content;
    QString error;
    ActSignature signature;
    switch (LoadActWithSignature(path, content, signature, error)) {
    case ActLoadResult::Damaged:
        // Nothing of a damaged file is taken, and the act it replaces stays bound to its file.
        MessageBoxHelper(error, true);
        return false;
    case ActLoadResult::CannotOpen:
        m_state.Modified = false;
        m_state.CurrentFilePath = path;
        m_boundSignature.reset();
        return true;
    case ActLoadResult::Loaded:
        break;
    }
    ShowHeader(content.header);
    if (clear) {
        ClearList();
    }
    if (!content.entries.empty()) {
        // The loader stages every record in CurrentEntry; only the last one stays there.
        m_currentEntry = content.entries.back();
        // No exact reserve: loading many acts in a row must let the list grow geometrically.
        for (DefectEntry& entry : content.entries) {
            m_entries.push_back(std::move(entry));
        }
    }
    m_state.ActHandled = true;
    m_state.OrderLocked = true;
    m_state.EntriesChanged = false;
    // Numbers of a stored act are referred to on paper; they must not shift.
    Udalit_L1->setEnabled(false);
    m_state.Modified = false;
    m_state.CurrentFilePath = path;
    m_boundSignature = signature;
    SetRowCount();
    return true;
}

void TAForm1::FormCloseQuery(bool& canClose)
{
    canClose = OfferToSave(QStringLiteral("Сохранить данные до закрытия?"), true);
}

bool TAForm1::OfferToSave(const QString& question, bool clear)
{
    // Only entries that no act file holds yet can be lost; a list collected from many
    // acts is never saved.
    if (m_entries.empty() || !m_state.EntriesChanged ||
        m_state.CurrentFilePath == AnalysisSentinel) {
        return true;
    }
    dialogs().beep(BeepKind::Exclamation);
    const QString text = blanks(30) + question + blanks(30);
    switch (dialogs().question(QStringLiteral("Внимание"), text)) {
    case Answer::Cancel:
        return false;
    case Answer::No:
        return true;
    case Answer::Yes:
        // A save that failed keeps the window, and the act, as they are.
        return SaveAct(clear);
    }
    return false;
}

} // namespace dorvant
