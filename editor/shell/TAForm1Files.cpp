// Act files: "Новый", "Открыть", "Сохранить", SaveAct, LoadAct and the close prompt.
#include "editor/shell/TAForm1.h"

#include "editor/shell/UserDialogs.h"
#include "editor/storage/ActFile.h"
#include "editor/storage/EntryListOps.h"

#include "ui_TAForm1.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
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
    const QString folder = ActsFolder(registry());
    const QString chosen = dialogs().openFile(QStringLiteral("Открыть фаил"), folder,
                                              QStringLiteral("Акт КМО (*.cod)"));
    if (chosen.isEmpty()) {
        return;
    }
    // Only the name counts: acts are opened from the acts folder.
    const QString path = folder + QLatin1Char('/') + QFileInfo(chosen).fileName();
    // The act in the window is kept (and stays shown) until the other one is read.
    if (!OfferToSave(QStringLiteral("Сохранить данные до закрытия?"), false)) {
        return;
    }
    if (!LoadAct(path, true)) {
        return; // a damaged file: reported, and nothing changed
    }
    ResetCompositionPanel(true);
    EnableHeaderRows(false);
    ui->DateEdit1->setEnabled(true);
    ui->ComboBox2->setEnabled(true);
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
    QString target = m_state.CurrentFilePath;
    const bool newAct = target.isEmpty();
    if (newAct) {
        target = FreeActPath(ActsFolder(registry()), header);
    }
    if (!SaveActFile(target, header, m_entries, error)) {
        dialogs().error(error);
        return false;
    }
    m_state.Modified = false;
    m_state.EntriesChanged = false;
    if (newAct) {
        // From now on this act goes over its own file, whatever the header says.
        m_state.CurrentFilePath = target;
        const QString usual = ActFileName(header);
        if (QFileInfo(target).fileName() != usual) {
            ui->StatusBar1->showMessage(
                QStringLiteral("Файл «%1» занят другим актом; акт сохранён в файле «%2».")
                    .arg(usual, QDir::toNativeSeparators(target)),
                20000);
        }
    }
    if (clear) {
        ClearEntries(m_entries, m_state);
        m_state.CurrentFilePath.clear();
        SetRowCount();
    }
    return true;
}

bool TAForm1::LoadAct(const QString& path, bool clear)
{
    ActContent content;
    QString error;
    switch (LoadActFile(path, content, error)) {
    case ActLoadResult::Damaged:
        // Nothing of a damaged file is taken, and the act it replaces stays bound to its file.
        MessageBoxHelper(error, true);
        return false;
    case ActLoadResult::CannotOpen:
        m_state.Modified = false;
        m_state.CurrentFilePath = path;
        return true;
    case ActLoadResult::Loaded:
        break;
    }
    ShowHeader(content.header);
    if (clear) {
        ClearEntries(m_entries, m_state);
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
