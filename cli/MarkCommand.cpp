/*
 * Marks the defects of an act as eliminated from a typed list of numbers and prints the result as
 * JSON. The act is read, parsed against, marked and counted inside one callback that
 * ChangeSharedAct runs, and the callback's return value says whether anything changed. The results
 * leave the callback through local variables. Errors of locking, loading, dating and saving are
 * handled first, then the JSON is printed, and last comes any refusal of the typed text.
 */
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "common/platform/AtomicSave.h"
#include "common/text/Cp1251.h"
#include "common/text/JsonStream.h"
#include "common/text/Plural.h"
#include "editor/analysis/EliminationNumbers.h"
#include "editor/analysis/ListAnswers.h"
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
    "  -o ВЫХОД.cod           куда записать отмеченный акт\n"
    "  --                     конец параметров: ТЕКСТ, который начинается с «-», ставится\n"
    "                         после него (mark АКТ.cod -- -5)\n\n"
    "Код выхода: 0 — текст прочитан до конца; 2 — номер больше количества пунктов, пустой\n"
    "или нулевой номер, текст не вида «1,3-5» или нет номеров (причина на stderr; то, что\n"
    "отмечено до этого места, записывается, как в окне диспетчера); 1 — другая ошибка.\n");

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
        // Leaves the switch for the return below, which thus also covers any value outside the
        // listed cases.
        break;
    }
    return QStringLiteral("Ignored");
}

// The exit code when the numbers were not applied as typed (the JSON still tells what was
// marked).
constexpr int kRefused = 2;

// Why the text was not applied to the end, as the dispatcher's field would refuse it; empty
// when it was.
QString refusalText(const NumbersParse& parse, const QString& text, int count)
{
    // TooLarge and Aborted only set the first sentence and share the ending below, which depends
    // on whether some numbers were accepted before the bad one. Normal and Ignored return at once,
    // as they need no such ending.
    QString reason;
    switch (parse.outcome) {
    case NumbersOutcome::Normal:
        return QString();
    case NumbersOutcome::TooLarge:
        reason = QStringLiteral("«%1»: номер больше количества пунктов акта (в акте %2).")
                     .arg(text, DefectCount(count));
        break;
    case NumbersOutcome::Aborted:
        reason = QStringLiteral("«%1»: номера прочитаны не до конца: пустой или нулевой номер "
                                "либо текст не вида «1,3-5».")
                     .arg(text);
        break;
    case NumbersOutcome::Ignored:
        // With no defects in the act the numbers are beside the point, so that reason takes
        // precedence over the missing numbers.
        return count == 0 ? QStringLiteral("в акте нет неисправностей, отмечать нечего.")
                          : QStringLiteral("не указаны номера неисправностей.");
    }
    if (parse.marked.empty()) {
        return reason + QStringLiteral(" Ничего не отмечено.");
    }
    return reason + QStringLiteral(" Номера до этого места отмечены (Marked).");
}

} // namespace

// Keys go in the order QJsonObject sorts them.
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
    // These are filled inside the callback and read after it, for the JSON and the messages.
    int entryCount = 0;
    DayNumber inspection = 0;
    NumbersParse parse;
    QString dateError;
    // Without -o the act is written back over itself, as the input path is the default output.
    const SharedChangeResult change = ChangeSharedAct(
        actPath, parsed.values.value(QStringLiteral("-o"), actPath), ActLockWaitMs,
        [&](ActContent& read) {
            // The date matters only when there are entries to count, so an empty act with an
            // unreadable date passes and `inspection` stays 0. The callback can only return a yes
            // or no, hence the separate `dateError`.
            if (!read.entries.empty() &&
                !tryParseShortDate(fromCp1251(read.header.InspectionDate), inspection)) {
                dateError = InvalidDateError(fromCp1251(read.header.InspectionDate)).message();
                return false;
            }
            entryCount = static_cast<int>(read.entries.size());
            parse = ParseEliminationNumbers(text, entryCount);
            // Marking comes before counting, so the counts describe the act after the change.
            // Numbers that change no entry give false here, and the act then needs no writing.
            const bool changed = MarkEliminated(read.entries, parse.marked, today) > 0;
            counts = EntryCounts(read.entries, inspection, today);
            return changed;
        });
    // The tests go in the order in which things can fail. Without a lock or a loaded act the
    // locals above hold nothing useful; next comes the date found bad by the callback, and then
    // any other error of the change.
    if (change.lockFailed || change.load != ActLoadResult::Loaded) {
        return fail(change.error);
    }
    if (!dateError.isEmpty()) {
        return fail(QStringLiteral("mark: %1").arg(dateError));
    }
    if (!change.error.isEmpty()) {
        return fail(change.error);
    }
    // Nothing is printed until the change has gone through, so a failed save does not leave JSON
    // that claims marks.
    JsonStream json(stdout);
    json.beginObject();
    WriteEntryCounts(json.key("Counts"), counts);
    json.key("Marked").beginArray();
    // These are the numbers accepted from the text, not the entries that changed: a defect that
    // was already eliminated is listed as well.
    for (const int number : parse.marked) {
        json.integer(number);
    }
    json.endArray();
    json.key("Outcome").string(outcomeName(parse.outcome));
    json.key("WorkedOut").boolean(counts.fullyWorkedOut());
    json.endObject();
    // An output failure returns before the refusal is considered, so its exit code wins over
    // kRefused.
    if (const int code = finishJson(json)) {
        return code;
    }
    const QString refusal = refusalText(parse, text, entryCount);
    if (!refusal.isEmpty()) {
        printErr(QStringLiteral("dorvant-cli: mark: %1\n").arg(refusal));
        return kRefused;
    }
    return 0;
}

} // namespace dorvant::cli
