/*
 * Runs the two subcommands that analyse a folder of acts: one prints the analysis as JSON, the
 * other builds a document summarised by responsible person. Both parse their arguments and then go
 * through readFolder, which settles the day and checks the folder before an act is read. From
 * there analyze hands the folder to printFolderAnalysis, while report scans it through scanFolder
 * and passes the entries to writeDocument. A non-zero code from a step is returned at once, and
 * the message has been printed by then.
 */
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/FolderArgument.h"
#include "cli/FolderOutput.h"
#include "common/text/Cp1251.h"
#include "common/text/JsonStream.h"
#include "editor/analysis/ActScan.h"
#include "editor/analysis/DashboardStats.h"
#include "editor/analysis/ResponsibleSummary.h"
#include "editor/word/AnalysisReportBuilder.h"
#include "editor/word/DashboardCharts.h"

#include <QDir>
#include <QFileInfo>

namespace dorvant::cli {

namespace {

// Besides answering --help, this text goes into the argument rules, and readArguments appends it
// to its messages about an unknown option or a missing value.
const QString kAnalyzeUsage = QStringLiteral(
    "Использование: dorvant-cli analyze ПАПКА [--today дд.ММ.гггг]\n\n"
    "Читает акты папки (без вложенных папок), как «Анализ актов» редактора, и печатает\n"
    "JSON: акты в порядке чтения, отработанные акты, которые редактор закрыл бы, счётчики,\n"
    "итоги по ответственным и повреждённые файлы. Папку и акты не меняет.\n\n"
    "  --today дд.ММ.гггг     считать сегодняшним днём эту дату\n");

const QString kReportUsage = QStringLiteral(
    "Использование: dorvant-cli report ПАПКА -o ДОКУМЕНТ.doc [--pdf ДОКУМЕНТ.pdf]\n"
    "                                   [--today дд.ММ.гггг]\n\n"
    "Документ «Анализ актов» по ответственным, как «Вывести анализ акта» редактора.\n"
    "Когда в актах папки нет неисправностей, документ не пишется (код 1).\n\n"
    "  -o ДОКУМЕНТ.doc        куда записать документ\n"
    "  --pdf ДОКУМЕНТ.pdf     записать ещё и PDF\n"
    "  --today дд.ММ.гггг     считать сегодняшним днём эту дату\n");

// What one scan yields, kept together because the chart of the report needs the entries and the
// dates of the same scan.
struct Scanned
{
    EntryList entries;
    std::vector<DayNumber> dates;
    ScanResult result;
};

// The day and the acts folder; 0 or the failure exit code.
int readFolder(const Arguments& parsed, const QString& command, DayNumber& today, QString& folder)
{
    // The day is read first, so a bad --today is reported even when the folder is missing as well.
    if (const int code = readToday(parsed, command, today)) {
        return code;
    }
    if (parsed.positional.isEmpty()) {
        return fail(QStringLiteral("%1: не указана папка актов").arg(command));
    }
    folder = parsed.positional.front();
    // An empty text means the folder can be used; otherwise the text is itself the message to
    // print.
    if (const QString problem = ActsFolderProblem(command, folder); !problem.isEmpty()) {
        return fail(problem);
    }
    return 0;
}

// The scan of the editor, read-only: a worked-out act leaves the merged list but stays
// where it is.
int scanFolder(const Arguments& parsed, const QString& command, DayNumber& today, Scanned& out)
{
    QString folder;
    if (const int code = readFolder(parsed, command, today, folder)) {
        return code;
    }
    // The day that readFolder stored in today drives the scan and also goes back to the caller,
    // which must use the same one for the summary.
    out.result = ScanActs(folder, out.entries, out.dates, today);
    return 0;
}

} // namespace

int runAnalyze(const QStringList& args)
{
    if (isHelpRequest(args)) {
        printOut(kAnalyzeUsage);
        return 0;
    }
    Arguments parsed;
    // With a limit of one positional argument, "analyze A B" is refused at B rather than silently
    // analysing A alone.
    if (const int code = readArguments(
            args, {QStringLiteral("analyze"), {}, {QStringLiteral("--today")}, 1, kAnalyzeUsage},
            parsed)) {
        return code;
    }
    DayNumber today = 0;
    QString folder;
    if (const int code = readFolder(parsed, QStringLiteral("analyze"), today, folder)) {
        return code;
    }
    return printFolderAnalysis(folder, today);
}

int runReport(const QStringList& args)
{
    if (isHelpRequest(args)) {
        printOut(kReportUsage);
        return 0;
    }
    Arguments parsed;
    if (const int code = readArguments(
            args,
            {QStringLiteral("report"),
             {},
             {QStringLiteral("-o"), QStringLiteral("--pdf"), QStringLiteral("--today")},
             1,
             kReportUsage},
            parsed)) {
        return code;
    }
    // A lookup without a match gives an empty string, so a missing -o and an empty value are
    // refused alike, before time is spent on the folder.
    const QString outPath = parsed.values.value(QStringLiteral("-o"));
    if (outPath.isEmpty()) {
        return fail(QStringLiteral("report: не указан документ (-o ДОКУМЕНТ.doc)\n") +
                    kReportUsage);
    }
    DayNumber today = 0;
    Scanned scan;
    if (const int code = scanFolder(parsed, QStringLiteral("report"), today, scan)) {
        return code;
    }
    // Stopping here means writeDocument is not reached, so neither the document nor the PDF of
    // --pdf is made.
    if (scan.entries.empty()) {
        return fail(
            QStringLiteral("report: в актах папки нет неисправностей: документ не составлен."));
    }
    NoProgress progress;
    // The lambda holds scan, today and progress by reference, so it must not be called after this
    // function has returned.
    return writeDocument(parsed, [&](WordApp& app) {
        // The summary, the date and the chart all take the same day, which keeps their figures in
        // agreement even if midnight passes during the run.
        return WriteAnalysisReport(
            app, ResponsibleSummary(scan.entries, today), dateOf(today), progress, false,
            DashboardChartPicture(DashboardChart::Responsible,
                                  DashboardOfList(scan.entries, scan.dates, today)));
    });
}

} // namespace dorvant::cli
