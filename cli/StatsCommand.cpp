// stats: the dashboard's numbers over every act of a folder tree, as JSON or as a picture.
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/FolderArgument.h"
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

constexpr int kMostMonths = 1200;

const char* const kAgeKeys[OverdueAgeBands] = {"1-3", "4-7", "8-30", "31-90", "91+"};

void writeStats(JsonStream& json, const DashboardStats& stats)
{
    // Keys go in the order QJsonObject sorts them.
    json.beginObject();
    json.key("Months").beginArray();
    for (const DashboardMonth& month : stats.months) {
        json.beginObject();
        json.key("Eliminated").integer(month.eliminated);
        json.key("Found").integer(month.found);
        json.key("Month").string(QStringLiteral("%1-%2")
                                     .arg(month.year, 4, 10, QLatin1Char('0'))
                                     .arg(month.month, 2, 10, QLatin1Char('0')));
        json.key("OverdueAtEnd").integer(month.overdueAtEnd);
        json.endObject();
    }
    json.endArray();
    json.key("OverdueAges").beginObject();
    // "1-3" < "31-90" < "4-7" < "8-30" < "91+" as QJsonObject sorts them.
    for (const int band : {0, 3, 1, 2, 4}) {
        json.key(kAgeKeys[band]).integer(stats.overdueAges[static_cast<std::size_t>(band)]);
    }
    json.endObject();
    json.key("RepeatedPlaces").beginArray();
    for (const DashboardPlace& place : stats.repeatedPlaces) {
        json.beginObject();
        json.key("Defects").integer(place.defects);
        json.key("Place").cp1251(place.place);
        json.key("Repeats").integer(place.repeats);
        json.key("Station").cp1251(place.station);
        json.endObject();
    }
    json.endArray();
    json.key("Responsible").beginArray();
    for (const DashboardPerson& person : stats.responsible) {
        json.beginObject();
        json.key("InTime").integer(person.inTime);
        json.key("Late").integer(person.late);
        json.key("Name").cp1251(person.name);
        json.key("NotEliminated").integer(person.notEliminated);
        json.key("Overdue").integer(person.overdue);
        json.endObject();
    }
    json.endArray();
    json.key("Today").string(shortDateText(stats.today));
    json.endObject();
}

// The four charts, two by two, as the window shows them.
int writeStatsPicture(const DashboardStats& stats, const QString& folder, const QString& path)
{
    const QByteArray png =
        PngBytes(DrawDashboard(stats, QSize(1600, 1200), QDir(folder).absolutePath()));
    QString error;
    if (png.isEmpty() || !SaveWholeFile(path, png, error)) {
        return fail(QStringLiteral("stats: картинка «%1» не записана: %2")
                        .arg(QDir::toNativeSeparators(path),
                             png.isEmpty() ? QStringLiteral("не удалось нарисовать") : error));
    }
    return 0;
}

} // namespace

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
    if (!asJson && pngPath.isEmpty()) {
        return fail(QStringLiteral("stats: укажите --json или --png КАРТИНКА.png\n") + kStatsUsage);
    }
    DayNumber today = 0;
    if (const int code = readToday(parsed, QStringLiteral("stats"), today)) {
        return code;
    }
    int months = 12;
    if (parsed.values.contains(QStringLiteral("--months"))) {
        const QString text = parsed.values.value(QStringLiteral("--months"));
        const bool all = text == QStringLiteral("all");
        bool ok = all;
        months = all ? AllMonths : text.toInt(&ok);
        if (!all && (!ok || months < 1 || months > kMostMonths)) {
            return fail(
                QStringLiteral("stats: --months ждёт число месяцев от 1 до %1 или all, а не «%2»")
                    .arg(kMostMonths)
                    .arg(parsed.values.value(QStringLiteral("--months"))));
        }
    }
    if (parsed.positional.isEmpty()) {
        return fail(QStringLiteral("stats: не указана папка актов"));
    }
    const QString& folder = parsed.positional.front();
    if (const QString problem = ActsFolderProblem(QStringLiteral("stats"), folder);
        !problem.isEmpty()) {
        return fail(problem);
    }
    DashboardCounter counter(today);
    reportDamaged(CountDashboard(folder, counter).damaged);
    const DashboardStats stats = counter.result(months);
    if (!pngPath.isEmpty()) {
        if (const int code = writeStatsPicture(stats, folder, pngPath)) {
            return code;
        }
    }
    if (!asJson) {
        return 0;
    }
    JsonStream json(stdout);
    writeStats(json, stats);
    return finishJson(json);
}

} // namespace dorvant::cli
