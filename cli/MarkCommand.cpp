#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "common/platform/AtomicSave.h"
#include "common/text/Cp1251.h"
#include "editor/analysis/EliminationNumbers.h"
#include "editor/storage/ActFile.h"
#include "editor/storage/EntryRules.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace dorvant::cli {

namespace {

const QString kUsage = QStringLiteral(
    "Использование: dorvant-cli mark АКТ.cod ТЕКСТ [--today дд.ММ.гггг] [-o ВЫХОД.cod]\n\n"
    "Отмечает устранёнными неисправности с номерами из ТЕКСТА (\"1,3-5\"), как «Далее»\n"
    "в режиме диспетчера, и печатает итог в JSON. Когда изменилась хотя бы одна запись,\n"
    "акт записывается целиком (в ВЫХОД.cod или обратно в АКТ.cod). Файлы не переносит.\n\n"
    "  --today дд.ММ.гггг     день устранения и счёта сроков (иначе сегодня)\n"
    "  -o ВЫХОД.cod           куда записать отмеченный акт\n");

QString outcomeName(NumbersOutcome outcome)
{
    switch (outcome) {
    case NumbersOutcome::Normal:
        return QStringLiteral("Normal");
    case NumbersOutcome::Aborted:
        return QStringLiteral("Aborted");
    case NumbersOutcome::TooLarge:
        return QStringLiteral("TooLarge");
    case NumbersOutcome::Ignored:
        break;
    }
    return QStringLiteral("Ignored");
}

} // namespace

QJsonObject countsJson(const EntryCountsResult& counts)
{
    return QJsonObject{
        {QStringLiteral("Total"), counts.total},     {QStringLiteral("DoneInTime"), counts.inTime},
        {QStringLiteral("DoneLate"), counts.late},   {QStringLiteral("Done"), counts.done},
        {QStringLiteral("NotDone"), counts.notDone}, {QStringLiteral("Overdue"), counts.overdue}};
}

int runMark(const QStringList& args)
{
    if (isHelpRequest(args)) {
        printOut(kUsage);
        return 0;
    }
    Arguments parsed;
    if (const int code = readArguments(args,
                                       {QStringLiteral("mark"),
                                        {},
                                        {QStringLiteral("-o"), QStringLiteral("--today")},
                                        2,
                                        kUsage},
                                       parsed)) {
        return code;
    }
    if (parsed.positional.size() < 2) {
        return fail(QStringLiteral("mark: нужны файл акта и номера неисправностей\n") + kUsage);
    }
    DayNumber today = 0;
    if (const int code = readToday(parsed, QStringLiteral("mark"), today)) {
        return code;
    }
    const QString& actPath = parsed.positional[0];
    const QString& text = parsed.positional[1];
    ActContent act;
    QString error;
    if (LoadActFile(actPath, act, error) != ActLoadResult::Loaded) {
        return fail(error);
    }
    DayNumber inspection = 0;
    if (!act.entries.empty() &&
        !tryParseShortDate(fromCp1251(act.header.InspectionDate), inspection)) {
        return fail(QStringLiteral("mark: %1")
                        .arg(InvalidDateError(fromCp1251(act.header.InspectionDate)).message()));
    }

    const NumbersParse parse = ParseEliminationNumbers(text, static_cast<int>(act.entries.size()));
    if (MarkEliminated(act.entries, parse.marked, today) > 0) {
        const QString out = parsed.values.value(QStringLiteral("-o"), actPath);
        if (!SaveActFile(out, act.header, act.entries, error)) {
            return fail(error);
        }
    }
    const EntryCountsResult counts = EntryCounts(act.entries, inspection, today);
    QJsonArray marked;
    for (const int number : parse.marked) {
        marked.append(number);
    }
    const QJsonObject result{{QStringLiteral("Outcome"), outcomeName(parse.outcome)},
                             {QStringLiteral("Marked"), marked},
                             {QStringLiteral("WorkedOut"), counts.fullyWorkedOut()},
                             {QStringLiteral("Counts"), countsJson(counts)}};
    printOut(QString::fromUtf8(QJsonDocument(result).toJson(QJsonDocument::Indented)));
    return 0;
}

} // namespace dorvant::cli
