// Documents: the act to Word or to the printer, the lists and reports written to Word.
#include "editor/shell/TAForm1.h"

#include "common/platform/Clock.h"
#include "common/text/Cp1251.h"
#include "common/text/Plural.h"
#include "editor/analysis/ActScan.h"
#include "editor/analysis/DashboardStats.h"
#include "editor/analysis/DefectRegister.h"
#include "editor/analysis/RepeatSearch.h"
#include "editor/analysis/ResponsibleSummary.h"
#include "editor/shell/UserDialogs.h"
#include "editor/storage/ActFile.h"
#include "editor/storage/EntryListOps.h"
#include "editor/word/ActDocumentBuilder.h"
#include "editor/word/AnalysisReportBuilder.h"
#include "editor/word/DashboardCharts.h"
#include "editor/word/DefectListBuilder.h"
#include "editor/word/DesktopDocumentOutput.h"
#include "editor/word/PhotoPictures.h"
#include "editor/word/ProgressDisplay.h"
#include "editor/word/RegisterWorkbook.h"
#include "editor/word/RepeatReportBuilder.h"

#include "ui_TAForm1.h"

#include <QApplication>
#include <QDir>
#include <QUrl>

namespace dorvant {

namespace {

// The program's one word processor: the document of the last build stays in it.
WordApp& TheWordApp()
{
    static WordApp app;
    return app;
}

// Documents are shown through the window's dialogs (which tests record) and printed on
// the default printer; an output installed for the whole program takes over both.
class WindowDocumentOutput : public DocumentOutput
{
public:
    explicit WindowDocumentOutput(UserDialogs& dialogs) : m_dialogs(dialogs) {}

    bool open(const QString& path, QString& error) override
    {
        if (DocumentOutput* installed = DocumentOutput::current()) {
            return installed->open(path, error);
        }
        QString reason;
        if (!m_dialogs.openUrl(QUrl::fromLocalFile(path), reason)) {
            error = QStringLiteral("Текстовый редактор для документов Word не найден. ") + reason;
            return false;
        }
        return true;
    }

    bool print(const DocumentModel& document, QString& error) override
    {
        if (DocumentOutput* installed = DocumentOutput::current()) {
            return installed->print(document, error);
        }
        return DesktopDocumentOutput::instance().print(document, error);
    }

private:
    UserDialogs& m_dialogs;
};

} // namespace

// The act's document, built from the header and the list as they are now. Every outcome
// but a silent refusal has been told to the user when this returns.
static ActDocumentResult BuildActDocument(TAForm1& window, Ui::TAForm1* ui, bool visible)
{
    WordApp& app = TheWordApp();
    WindowDocumentOutput output(window.dialogs());
    app.output = &output;
    ProgressDisplay progress(ui->Gauge1, ui->StatusPanel1);
    ActDocumentBuilder builder(app, window.phrases(), progress);
    builder.actsFolder = ActsFolder(window.registry());
    builder.newActPath = FreeActPath(builder.actsFolder, window.CurrentHeader());
    builder.learnCommission = [&](const ActHeader& h) {
        ui->Edit4->setText(fromCp1251(h.ChairmanName));
        ui->ComboBox2->setEditText(fromCp1251(h.Station));
        ui->ComboBox7->setEditText(fromCp1251(h.Member1Name));
        ui->Edit6->setText(fromCp1251(h.ForemanName));
        ui->ComboBox8->setEditText(fromCp1251(h.Member2Name));
        window.LearnCommission();
    };
    builder.informationBeep = [&] { window.dialogs().beep(BeepKind::Asterisk); };
    builder.photos = PhotoAppendixOf;

    ActHeader header = window.CurrentHeader();
    const ActDocumentResult result = builder.run(header, window.entries(), window.state(), visible);
    app.output = nullptr;

    // The document is made without what could not be read; the user is told below it.
    if (result.documentWritten() && !result.photoProblems.isEmpty()) {
        ui->StatusBar1->showMessage(QStringLiteral("Не все снимки вставлены: ") +
                                        result.photoProblems.join(QStringLiteral("; ")),
                                    30000);
    }
    switch (result.outcome) {
    case ActDocumentOutcome::Refused:
    case ActDocumentOutcome::Built:
        break;
    case ActDocumentOutcome::Invalid:
        window.MessageBoxHelper(result.message, true);
        if (auto* field = window.findChild<QWidget*>(result.focus)) {
            field->setFocus();
        }
        break;
    case ActDocumentOutcome::BuildFailed:
    case ActDocumentOutcome::SaveFailed:
        window.MessageBoxHelper(result.message, true);
        break;
    case ActDocumentOutcome::ShowFailed:
        // The document is written: keep the act too, and the window open to say so.
        window.SaveAct(false);
        window.MessageBoxHelper(result.message, true);
        break;
    }
    return result;
}

void TAForm1::V_WordClick()
{
    const ActDocumentResult result = BuildActDocument(*this, ui, true);
    if (result.outcome != ActDocumentOutcome::Built) {
        return;
    }
    // A failed save keeps the window, and the act, open.
    if (!SaveAct(false)) {
        return;
    }
    if (!m_state.DispatcherMode) {
        close();
    }
}

void TAForm1::Na_PrintClick()
{
    const ActDocumentResult result = BuildActDocument(*this, ui, false);
    WordApp& app = TheWordApp();
    if (result.outcome != ActDocumentOutcome::Built) {
        if (app.started) {
            WordQuit(app);
        }
        return;
    }
    if (!SaveAct(false)) {
        WordQuit(app);
        return;
    }
    WindowDocumentOutput output(dialogs());
    app.output = &output;
    const bool printed = WordPrintOut(app);
    const QString reason = app.lastError;
    app.output = nullptr;
    WordQuit(app);
    if (!printed) {
        MessageBoxHelper(
            QStringLiteral("Акт не напечатан: %1\nДокумент акта сохранён в файле «%2».")
                .arg(reason, QDir::toNativeSeparators(result.documentPath)),
            true);
        return;
    }
    if (!m_state.DispatcherMode) {
        close();
    }
}

void TAForm1::V_ProsrClick()
{
    WriteDefectListDocument(DefectListKind::Expired);
}

void TAForm1::V_PrClick()
{
    WriteDefectListDocument(DefectListKind::Late);
}

void TAForm1::Srok_IstClick()
{
    WriteDefectListDocument(DefectListKind::DueSoon);
}

void TAForm1::WriteDefectListDocument(DefectListKind kind)
{
    if (!ScanAllActs()) {
        return;
    }
    const QDate today = Clock::current().today();
    const EntryView shown = shownEntries();
    const DefectListTable table = BuildDefectList(shown, kind, dayNumber(today));
    if (table.listed == 0) {
        if (kind == DefectListKind::DueSoon) {
            // The counters show no count of this kind, so the status bar says it, short
            // enough for its panel.
            HoldStatus(QStringLiteral("В ближайшие %1 сроки не истекают")
                           .arg(CountedNoun(DueSoonWorkingDays, QStringLiteral("рабочий день"),
                                            QStringLiteral("рабочих дня"),
                                            QStringLiteral("рабочих дней"))));
        }
        return; // nothing else to list: the counters say enough
    }
    WordApp& app = TheWordApp();
    WindowDocumentOutput output(dialogs());
    app.output = &output;
    ProgressDisplay progress(ui->Gauge1, ui->StatusPanel1);
    // The overdue list shows how old its defects are.
    const PicturePtr chart =
        kind == DefectListKind::Expired
            ? DashboardChartPicture(DashboardChart::OverdueAges,
                                    DashboardOfList(shown, m_actDates, dayNumber(today)))
            : PicturePtr();
    const bool written =
        WriteDefectList(app, table, shown, phrases(), kind, today, progress, true, chart);
    app.output = nullptr;
    if (!written) {
        MessageBoxHelper(QStringLiteral("Список не показан: %1").arg(app.lastError), true);
    }
}

void TAForm1::V_AnalKMOClick()
{
    if (!ScanAllActs() || shownEntries().empty()) {
        return;
    }
    const QDate today = Clock::current().today();
    const std::vector<SummaryRow> rows = ResponsibleSummary(shownEntries(), dayNumber(today));
    WordApp& app = TheWordApp();
    WindowDocumentOutput output(dialogs());
    app.output = &output;
    ProgressDisplay progress(ui->Gauge1, ui->StatusPanel1);
    // The chart counts the same entries as the table above it.
    const PicturePtr chart = DashboardChartPicture(
        DashboardChart::Responsible, DashboardOfList(shownEntries(), m_actDates, dayNumber(today)));
    const bool shown = WriteAnalysisReport(app, rows, today, progress, true, chart);
    app.output = nullptr;
    if (!m_state.DispatcherMode) {
        // Composing goes on with a new act, not inside the merged list that is never saved.
        ClearList();
        m_state.CurrentFilePath.clear();
        SetRowCount();
    }
    if (!shown) {
        MessageBoxHelper(QStringLiteral("Анализ актов не показан: %1").arg(app.lastError), true);
    }
}

void TAForm1::Pois_PovtrClick()
{
    if (!SaveAct(true)) {
        return; // the open act could not be saved: it stays open
    }
    m_merged.clear();
    const TreeScanResult scan = ScanActTree(ActsFolder(registry()), m_entries);
    m_actDates.clear();
    m_state.CurrentFilePath = AnalysisSentinel;
    m_state.OrderLocked = true;
    m_state.EntriesChanged = false;
    ResetHeaderAfterScan();
    SetRowCount();
    ReportDamagedActs(scan.damaged);
    if (m_entries.empty()) {
        return;
    }
    const RepeatSearchResult repeats = FindRepeats(m_entries);
    WordApp& app = TheWordApp();
    WindowDocumentOutput output(dialogs());
    app.output = &output;
    ProgressDisplay progress(ui->Gauge1, ui->StatusPanel1);
    const bool shown =
        WriteRepeatReport(app, repeats, m_entries, phrases(), Clock::current().today(), progress);
    app.output = nullptr;
    // The merged list was only for the search; the sentinel keeps it from being saved.
    ClearList();
    m_state.CurrentFilePath = AnalysisSentinel;
    SetRowCount();
    HoldStatus(QStringLiteral("Неисправностей: %1").arg(repeats.distinct));
    if (!shown) {
        MessageBoxHelper(QStringLiteral("Поиск повторений не показан: %1").arg(app.lastError),
                         true);
    }
}

} // namespace dorvant

namespace dorvant {

void TAForm1::ReestrClick()
{
    const QString folder = ActsFolder(registry());
    const DayNumber today = dayNumber(Clock::current().today());
    const QString path =
        QDir(folder).filePath(QStringLiteral("Реестр %1.xlsx").arg(shortDateText(today)));
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const RegisterExport exported = ExportRegister(folder, phrases(), today, path);
    QApplication::restoreOverrideCursor();
    ReportDamagedActs(exported.damaged);
    ReportPhotoProblems(exported.photoProblems);
    if (!exported.written && exported.error.isEmpty()) {
        MessageBoxHelper(QStringLiteral("В актах папки «%1» нет неисправностей: реестр не "
                                        "составлен.")
                             .arg(QDir::toNativeSeparators(folder)),
                         false);
        return;
    }
    if (!exported.written) {
        MessageBoxHelper(exported.error, true);
        return;
    }
    HoldStatus(QStringLiteral("Реестр: %1").arg(DefectCount(exported.rows)));
    QString reason;
    if (!dialogs().openUrl(QUrl::fromLocalFile(path), reason)) {
        MessageBoxHelper(QStringLiteral("Реестр записан в файл «%1», но не открыт: %2")
                             .arg(QDir::toNativeSeparators(path), reason),
                         true);
    }
}

} // namespace dorvant
