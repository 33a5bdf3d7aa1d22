// query: the folder commands' answers from the acts database.
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/FolderOutput.h"
#include "common/text/JsonStream.h"
#include "editor/database/QueryAnswers.h"

namespace dorvant::cli {

namespace {

const QString kQueryUsage = QStringLiteral(
    "Использование: dorvant-cli query --db БАЗА analyze|overdue|late|due|repeats\n"
    "                                 [--unit ИМЯ] [--today дд.ММ.гггг] [--days N]\n"
    "                                 [--calendar Праздники.txt]\n\n"
    "Печатает тот же JSON, что команда с тем же именем по папке подразделения; без --unit —\n"
    "по всем подразделениям базы одно за другим в порядке их имён.\n\n"
    "  --db БАЗА              файл SQLite или адрес postgresql://...\n"
    "  --unit ИМЯ             только это подразделение\n"
    "  --today дд.ММ.гггг     считать сегодняшним днём эту дату\n"
    "  --days N, --calendar ФАЙЛ  для due, как у команды due\n");

} // namespace

int runQuery(const QStringList& args)
{
    if (isHelpRequest(args)) {
        printOut(kQueryUsage);
        return 0;
    }
    Arguments parsed;
    if (const int code = readArguments(
            args,
            {QStringLiteral("query"),
             {},
             {QStringLiteral("--db"), QStringLiteral("--unit"), QStringLiteral("--today"),
              QStringLiteral("--days"), QStringLiteral("--calendar")},
             1,
             kQueryUsage},
            parsed)) {
        return code;
    }
    const QString target = parsed.values.value(QStringLiteral("--db"));
    if (target.isEmpty()) {
        return fail(QStringLiteral("query: не указана база (--db БАЗА)\n") + kQueryUsage);
    }
    QueryRequest request;
    if (!QueryListOf(parsed.positional.value(0), request.list)) {
        return fail(QStringLiteral("query: укажите одно из: %1\n%2")
                        .arg(QueryListNames().join(QStringLiteral(", ")), kQueryUsage));
    }
    DayNumber today = 0;
    if (const int code = readToday(parsed, QStringLiteral("query"), today)) {
        return code;
    }
    if (const int code = readCalendar(parsed, QStringLiteral("query"))) {
        return code;
    }
    int dueWithin = DueSoonWorkingDays;
    if (const int code = readDueDays(parsed, QStringLiteral("query"), dueWithin)) {
        return code;
    }
    QString error;
    const std::unique_ptr<ActStore> store = OpenActStore(target, StoreMode::Read, error);
    if (!store) {
        return fail(QStringLiteral("query: %1").arg(error));
    }
    QStringList names;
    if (parsed.values.contains(QStringLiteral("--unit"))) {
        names.append(parsed.values.value(QStringLiteral("--unit")));
    }
    if (!SelectUnits(*store, names, request.units, error)) {
        return fail(QStringLiteral("query: %1").arg(error));
    }
    request.today = today;
    request.dueWithin = dueWithin;
    std::vector<DamagedAct> damaged;
    JsonStream json(stdout);
    if (!AnswerQuery(*store, request, json, damaged, error)) {
        return fail(QStringLiteral("query: %1").arg(error));
    }
    reportDamaged(damaged);
    return finishJson(json);
}

} // namespace dorvant::cli
