// stats: the dashboard's numbers over every act of a folder tree, as JSON or as a picture.
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/FolderArgument.h"
#include "cli/StatsOutput.h"
#include "common/platform/AtomicSave.h"
#include "common/text/JsonStream.h"
#include "editor/analysis/DashboardStats.h"
#include "editor/word/DashboardCharts.h"

#include <QDir>
#include <QString>

namespace dorvant::cli {

namespace {

const QString kStatsUsage = QStringLiteral(
    "Использование: dorvant-cli stats ПАПКА [--today дд.ММ.гггг] [--months N|all]\n"
    "                                 (--json | --png КАРТИНКА.png)\n\n"
    "Сводка, как «Сводка» редактора: неисправности по месяцам, по ответственным, места\n"
    "с повторяющимися неисправностями и возраст просроченных. Читает акты папки и всех\n"
    "вложенных папок, «Отработанные» тоже; папку и акты не меняет.\n\n"
    "  --json                 напечатать числа четырёх диаграмм в JSON\n"
    "  --png КАРТИНКА.png     нарисовать четыре диаграммы в файл PNG\n"
    "  --months N|all         за сколько последних месяцев (1–1200, по умолчанию 12)\n"
    "                         или за всё время (all: с месяца самого старого акта);\n"
    "                         все ряды считают только акты, проверенные в эти месяцы\n"
    "  --today дд.ММ.гггг     считать сегодняшним днём эту дату\n");

// The four charts, two by two, as the window shows them.
int writeStatsPicture(const DashboardStats& stats, const QString& folder, const QString& path)
{
    // The folder is passed as an absolute path, so an argument such as "." becomes the full
    // directory name.
    const QByteArray png =
        PngBytes(DrawDashboard(stats, QSize(1600, 1200), QDir(folder).absolutePath()));
    QString error;
    // An empty array means drawing failed. The short circuit then skips the save, so an existing
    // picture is not replaced by an empty file, and since error is still empty the message uses
    // its own fixed text.
    if (png.isEmpty() || !SaveWholeFile(path, png, error)) {
        return fail(QStringLiteral("stats: картинка «%1» не записана: %2")
                        .arg(QDir::toNativeSeparators(path),
                             png.isEmpty() ? QStringLiteral("не удалось нарисовать") : error));
    }
    return 0;
}

} // namespace

// The options and the folder are checked before any act is read, so a mistyped argument fails at
// once and not after a long walk through the tree. The acts are counted once, and the same result
// feeds both the picture and the JSON.
int runStats(const QStringList& args)
{
    if (isHelpRequest(args)) {
        printOut(kStatsUsage);
        return 0;
    }
    Arguments parsed;
    if (const int code = readArguments(
            args,
            {QStringLiteral("stats"),
             {QStringLiteral("--json")},
             {QStringLiteral("--today"), QStringLiteral("--months"), QStringLiteral("--png")},
             1,
             kStatsUsage},
            parsed)) {
        return code;
    }
    const bool asJson = parsed.flags.contains(QStringLiteral("--json"));
    const QString pngPath = parsed.values.value(QStringLiteral("--png"));
    // At least one output is required, but both may be given in one run. An empty --png value
    // counts as not given.
    if (!asJson && pngPath.isEmpty()) {
        return fail(QStringLiteral("stats: укажите --json или --png КАРТИНКА.png\n") + kStatsUsage);
    }
    DayNumber today = 0;
    if (const int code = readToday(parsed, QStringLiteral("stats"), today)) {
        return code;
    }
    // This default survives when --months is absent, because readMonths then leaves the variable
    // alone.
    int months = 12;
    if (const int code = readMonths(parsed, QStringLiteral("stats"), months)) {
        return code;
    }
    if (parsed.positional.isEmpty()) {
        return fail(QStringLiteral("stats: не указана папка актов"));
    }
    const QString& folder = parsed.positional.front();
    // An empty string means the folder can be used; otherwise the text is the finished message.
    if (const QString problem = ActsFolderProblem(QStringLiteral("stats"), folder);
        !problem.isEmpty()) {
        return fail(problem);
    }
    DashboardCounter counter(today);
    // CountDashboard fills the counter and must run before result() is asked for. Damaged acts are
    // reported and the command goes on with the statistics; they do not change its exit code.
    reportDamaged(CountDashboard(folder, counter).damaged);
    const DashboardStats stats = counter.result(months);
    // The picture comes first, so if it cannot be written the command fails before any JSON
    // reaches stdout.
    if (!pngPath.isEmpty()) {
        if (const int code = writeStatsPicture(stats, folder, pngPath)) {
            return code;
        }
    }
    // With --png alone the work ends here and stdout gets no JSON.
    if (!asJson) {
        return 0;
    }
    JsonStream json(stdout);
    writeStats(json, stats);
    return finishJson(json);
}

} // namespace dorvant::cli
