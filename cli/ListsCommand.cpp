// overdue, late and repeats: the dispatcher's lists over every act of a folder, read-only.
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/FolderArgument.h"
#include "cli/FolderOutput.h"
#include "common/platform/SystemError.h"
#include "common/text/Cp1251.h"
#include "common/text/JsonStream.h"
#include "editor/analysis/ActScan.h"
#include "editor/analysis/DashboardStats.h"
#include "editor/analysis/DefectLists.h"
#include "editor/analysis/RepeatSearch.h"
#include "editor/catalogue/DayOffCalendar.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/storage/EntryRules.h"
#include "editor/word/DashboardCharts.h"
#include "editor/word/DefectListBuilder.h"
#include "editor/word/DocumentRenderer.h"
#include "editor/word/RepeatReportBuilder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

namespace dorvant::cli {

namespace {

// All three texts go into one arg() call, which substitutes them in a single pass, so a percent
// sign inside one text is not taken for a place marker.
QString usageOf(const QString& command, const QString& what, const QString& scope)
{
    return QStringLiteral(
               "Использование: dorvant-cli %1 ПАПКА [--today дд.ММ.гггг]\n"
               "                                 [-o ДОКУМЕНТ.doc [--pdf ДОКУМЕНТ.pdf]]\n\n"
               "%2\n%3 Без -o печатает JSON; папку и акты не меняет.\n\n"
               "  -o ДОКУМЕНТ.doc        записать документ, как редактор\n"
               "  --pdf ДОКУМЕНТ.pdf     записать ещё и PDF (вместе с -o)\n"
               "  --today дд.ММ.гггг     считать сегодняшним днём эту дату\n")
        .arg(command, what, scope);
}

const QString kScopeFolder =
    QStringLiteral("Читает акты папки (без вложенных папок), как «Анализ актов» редактора.");
const QString kScopeTree =
    QStringLiteral("Читает акты папки и всех вложенных папок, «Отработанные» тоже, как редактор.");

// What sets one folder command apart from another; readCommand and runDefectList do the rest in
// common for all of them.
struct Command
{
    QString name;
    QString usage;
    QStringList extraOptions; // valued options besides -o, --pdf and --today
};

// Arguments, the folder and the day; 0 or the failure exit code after the message.
int readCommand(const QStringList& args, const Command& command, Arguments& parsed, QString& folder,
                DayNumber& today)
{
    if (const int code = readArguments(
            args,
            {command.name,
             {},
             QStringList{QStringLiteral("-o"), QStringLiteral("--pdf"), QStringLiteral("--today")} +
                 command.extraOptions,
             1,
             command.usage},
            parsed)) {
        return code;
    }
    // Without -o the command takes the JSON path, which writes no files, so a lone --pdf would be
    // silently ignored if it were not refused here.
    if (parsed.values.contains(QStringLiteral("--pdf")) &&
        !parsed.values.contains(QStringLiteral("-o"))) {
        return fail(QStringLiteral("%1: --pdf пишется вместе с документом (-o ДОКУМЕНТ.doc)")
                        .arg(command.name));
    }
    if (const int code = readToday(parsed, command.name, today)) {
        return code;
    }
    if (parsed.positional.isEmpty()) {
        return fail(QStringLiteral("%1: не указана папка актов").arg(command.name));
    }
    folder = parsed.positional.front();
    // Checked before any scan, so a mistyped path gives a clear message instead of an answer about
    // no acts.
    if (const QString problem = ActsFolderProblem(command.name, folder); !problem.isEmpty()) {
        return fail(problem);
    }
    return 0;
}

// Shared body of overdue, late and due. Without -o the JSON is printed as the folder is scanned;
// with -o the entries are loaded into memory, because the table, the chart and the document writer
// all work from them.
int runDefectList(const QStringList& args, DefectListKind kind, const Command& command)
{
    if (isHelpRequest(args)) {
        printOut(command.usage);
        return 0;
    }
    Arguments parsed;
    QString folder;
    DayNumber today = 0;
    if (const int code = readCommand(args, command, parsed, folder, today)) {
        return code;
    }
    // The calendar is process-wide state and BuildDefectList takes none as an argument, so it must
    // be installed before any list is made. Commands that do not declare --calendar find no value
    // and go on.
    if (const int code = readCalendar(parsed, command.name)) {
        return code;
    }
    // Stays at this default unless --days was given, so overdue and late pass it on unchanged.
    int dueWithin = DueSoonWorkingDays;
    if (const int code = readDueDays(parsed, command.name, dueWithin)) {
        return code;
    }
    if (!parsed.values.contains(QStringLiteral("-o"))) {
        return printFolderList(folder, kind, today, dueWithin);
    }
    EntryList entries;
    std::vector<DayNumber> dates;
    const ScanResult scan = ScanActs(folder, entries, dates, today);
    reportDamaged(scan.damaged);
    const DefectListTable table = BuildDefectList(entries, kind, today, dueWithin);
    const PhraseTable phrases = PhraseTable::fromCaptionData();
    // Only the document path refuses an empty list; the JSON path above has already returned. The
    // damaged acts were reported earlier, so the user can see whether they explain the empty
    // result.
    if (table.listed == 0) {
        return fail(QStringLiteral("%1: в актах папки нечего перечислить: документ не "
                                   "составлен.")
                        .arg(command.name));
    }
    NoProgress progress;
    return writeDocument(parsed, [&](WordApp& app) {
        // Only the expired list has a chart, computed from all scanned entries and not just the
        // listed ones; the other kinds pass a null picture.
        const PicturePtr chart = kind == DefectListKind::Expired
                                     ? DashboardChartPicture(DashboardChart::OverdueAges,
                                                             DashboardOfList(entries, dates, today))
                                     : PicturePtr();
        return WriteDefectList(app, table, entries, phrases, kind, dateOf(today), progress, false,
                               chart);
    });
}

} // namespace

// Tells two failures apart: a file that cannot be read, and a readable file with a bad line, whose
// number goes into the message. An absent or empty --calendar leaves the current calendar in
// force.
int readCalendar(const Arguments& parsed, const QString& command)
{
    const QString path = parsed.values.value(QStringLiteral("--calendar"));
    if (path.isEmpty()) {
        return 0;
    }
    CalendarReadResult read;
    QString unreadable;
    if (!ReadDayOffCalendarFile(path, read, unreadable)) {
        return fail(QStringLiteral("%1: календарь «%2» не читается: %3")
                        .arg(command, QDir::toNativeSeparators(path), unreadable));
    }
    if (!read.ok) {
        return fail(QStringLiteral("%1: календарь «%2», строка %3: %4")
                        .arg(command, QDir::toNativeSeparators(path))
                        .arg(read.line)
                        .arg(read.error));
    }
    // Reached only after the whole file was accepted, so a bad calendar never replaces the current
    // one.
    DayOffCalendar::setCurrent(read.calendar);
    return 0;
}

int readDueDays(const Arguments& parsed, const QString& command, int& days)
{
    if (!parsed.values.contains(QStringLiteral("--days"))) {
        return 0;
    }
    bool ok = false;
    days = parsed.values.value(QStringLiteral("--days")).toInt(&ok);
    // Both ends are allowed: 0 and 365 pass, -1 and 366 do not. Text such as "abc" converts to 0,
    // which is in range, so `ok` has to be tested as well. After a refusal `days` may already be
    // overwritten, so callers must stop on the failure code.
    if (!ok || days < 0 || days > 365) {
        return fail(QStringLiteral("%1: --days ждёт число рабочих дней от 0 до 365").arg(command));
    }
    return 0;
}

void reportDamaged(const std::vector<DamagedAct>& damaged)
{
    // Damaged acts are only named on stderr; they do not change the exit code of the command.
    for (const DamagedAct& act : damaged) {
        printErr(QStringLiteral("Файл акта не учтён: %1\n").arg(act.error));
    }
}

// Writes the document that `build` makes, and its PDF when asked.
int writeDocument(const Arguments& parsed, const std::function<bool(WordApp&)>& build)
{
    const QString outPath = parsed.values.value(QStringLiteral("-o"));
    WordApp app;
    // The save is tried only when `build` succeeded. For either failure the message comes from
    // app.lastError.
    if (!build(app) || !WordSaveAs(app, outPath)) {
        return fail(app.lastError);
    }
    printOut(QStringLiteral("Документ: %1\n").arg(QDir::toNativeSeparators(outPath)));
    const QString pdfPath = parsed.values.value(QStringLiteral("--pdf"));
    if (!pdfPath.isEmpty()) {
        QString error;
        // Exported from the document still held by `app`, after the save. If it fails, the
        // document file stays on disk and the command returns the failure code.
        if (!ExportPdf(*app.document, pdfPath, error)) {
            return fail(error);
        }
        printOut(QStringLiteral("PDF: %1\n").arg(QDir::toNativeSeparators(pdfPath)));
    }
    return 0;
}

// Supplies the list kind and the help text and leaves the work to runDefectList. It declares no
// extra options, as does late, so the calendar and day steps there change nothing.
int runOverdue(const QStringList& args)
{
    const QString name = QStringLiteral("overdue");
    return runDefectList(args, DefectListKind::Expired,
                         {name,
                          usageOf(name,
                                  QStringLiteral("Неисправности с истекшим сроком, как «Вывести с "
                                                 "истекшим сроком» редактора."),
                                  kScopeFolder),
                          {}});
}

int runLate(const QStringList& args)
{
    const QString name = QStringLiteral("late");
    return runDefectList(
        args, DefectListKind::Late,
        {name,
         usageOf(name,
                 QStringLiteral("Неисправности, выполненные не в срок, как «Вывести "
                                "выполненные не в срок» редактора."),
                 kScopeFolder),
         {}});
}

// The only list command with options of its own. They are named both in the help text and in the
// option list at the end, and the two must agree. The default of 3 days in the help is plain text,
// while the value used is DueSoonWorkingDays, so a change to one needs the other changed too.
int runDue(const QStringList& args)
{
    const QString name = QStringLiteral("due");
    QString usage = usageOf(name,
                            QStringLiteral("Неустранённые неисправности, срок которых истекает "
                                           "сегодня или в ближайшие рабочие дни, как «Срок "
                                           "истекает» редактора."),
                            kScopeFolder);
    usage += QStringLiteral("  --days N               сколько рабочих дней вперёд (по умолчанию "
                            "3)\n"
                            "  --calendar ФАЙЛ        календарь выходных (Праздники.txt); без "
                            "него —\n"
                            "                         только субботы, воскресенья и праздники\n");
    return runDefectList(args, DefectListKind::DueSoon,
                         {name, usage, {QStringLiteral("--days"), QStringLiteral("--calendar")}});
}

// Kept apart from runDefectList because it reads the whole folder tree and has neither a list kind
// nor a due period. It shares the argument checks through readCommand and the saving through
// writeDocument.
int runRepeats(const QStringList& args)
{
    const QString name = QStringLiteral("repeats");
    const Command command{
        name,
        usageOf(name,
                QStringLiteral("Повторяющиеся неисправности, как «Поиск повторений» "
                               "редактора."),
                kScopeTree),
        {}};
    if (isHelpRequest(args)) {
        printOut(command.usage);
        return 0;
    }
    Arguments parsed;
    QString folder;
    DayNumber today = 0;
    if (const int code = readCommand(args, command, parsed, folder, today)) {
        return code;
    }
    if (!parsed.values.contains(QStringLiteral("-o"))) {
        // The day is not passed on: --today is checked for validity but affects only the document
        // made below.
        return printFolderRepeats(folder);
    }
    EntryList entries;
    const TreeScanResult scan = ScanActTree(folder, entries);
    reportDamaged(scan.damaged);
    const RepeatSearchResult repeats = FindRepeats(entries);
    const PhraseTable phrases = PhraseTable::fromCaptionData();
    // Tests the entries, not the repeats found: a tree with defects but no repetition still gets
    // its document, while one without any defects is refused.
    if (entries.empty()) {
        return fail(QStringLiteral("repeats: в актах папки нет неисправностей: документ не "
                                   "составлен."));
    }
    NoProgress progress;
    return writeDocument(parsed, [&](WordApp& app) {
        return WriteRepeatReport(app, repeats, entries, phrases, dateOf(today), progress, false);
    });
}

} // namespace dorvant::cli
