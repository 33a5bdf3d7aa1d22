#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "common/platform/AtomicSave.h"
#include "common/text/Cp1251.h"
#include "common/text/JsonStream.h"
#include "editor/analysis/EliminationNumbers.h"
#include "editor/storage/ActFile.h"
#include "editor/storage/ActSharing.h"
#include "editor/storage/EntryRules.h"

namespace dorvant::cli {

namespace {

const QString kUsage = QStringLiteral(
    "Использование: dorvant-cli mark АКТ.cod ТЕКСТ [--today дд.ММ.гггг] [-o ВЫХОД.cod]\n\n"
    "Отмечает устранёнными неисправности с номерами из ТЕКСТА (\"1,3-5\"), как «Далее»\n"
    "в режиме диспетчера, и печатает итог в JSON. Когда изменилась хотя бы одна запись,\n"
    "акт записывается целиком (в ВЫХОД.cod или обратно в АКТ.cod). Файлы не переносит.\n"
    "Акт читается и записывается под его блокировкой (файл «.АКТ.cod.lock» рядом с ним):\n"
    "когда акт изменяет другой, ждёт до 10 с, потом сообщает, кто его держит (код 1).\n\n"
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

// Keys go in the order QJsonObject sorts them.
void writeCounts(JsonStream& json, const EntryCountsResult& counts)
{
    json.beginObject();
    json.key("Done").integer(counts.done);
    json.key("DoneInTime").integer(counts.inTime);
    json.key("DoneLate").integer(counts.late);
    json.key("NotDone").integer(counts.notDone);
    json.key("Overdue").integer(counts.overdue);
    json.key("Total").integer(counts.total);
    json.endObject();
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
    // Read, marked and written under the act's lock: another dispatcher marking the same
    // act at the same time keeps his marks.
    EntryCountsResult counts;
    DayNumber inspection = 0;
    NumbersParse parse;
    QString dateError;
    const SharedChangeResult change = ChangeSharedAct(
        actPath, parsed.values.value(QStringLiteral("-o"), actPath), ActLockWaitMs,
        [&](ActContent& read) {
            if (!read.entries.empty() &&
                !tryParseShortDate(fromCp1251(read.header.InspectionDate), inspection)) {
                dateError = InvalidDateError(fromCp1251(read.header.InspectionDate)).message();
                return false;
            }
            parse = ParseEliminationNumbers(text, static_cast<int>(read.entries.size()));
            const bool changed = MarkEliminated(read.entries, parse.marked, today) > 0;
            counts = EntryCounts(read.entries, inspection, today);
            return changed;
        });
    if (change.lockFailed || change.load != ActLoadResult::Loaded) {
        return fail(change.error);
    }
    if (!dateError.isEmpty()) {
        return fail(QStringLiteral("mark: %1").arg(dateError));
    }
    if (!change.error.isEmpty()) {
        return fail(change.error);
    }
    JsonStream json(stdout);
    json.beginObject();
    writeCounts(json.key("Counts"), counts);
    json.key("Marked").beginArray();
    for (const int number : parse.marked) {
        json.integer(number);
    }
    json.endArray();
    json.key("Outcome").string(outcomeName(parse.outcome));
    json.key("WorkedOut").boolean(counts.fullyWorkedOut());
    json.endObject();
    return finishJson(json);
}

} // namespace dorvant::cli
