/*
 * Composes an act from a JSON list of presses, then saves it as an act file or prints it as JSON.
 * runCompose settles the day, has readInput load the presses, runs them and turns the result into
 * the bytes of an act file. Those bytes are either saved at the -o path or read back for printing,
 * so both ways show what the file format keeps. A press that fails ends the command with code 1,
 * yet the presses before it may still be saved.
 */
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "common/platform/AtomicSave.h"
#include "common/platform/Clock.h"
#include "common/platform/SystemError.h"
#include "common/text/Dates.h"
#include "editor/composition/PressJson.h"
#include "editor/storage/ActFile.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonParseError>

namespace dorvant::cli {

namespace {

const QString kUsage = QStringLiteral(
    "Использование: dorvant-cli compose ВХОД.json [--today дд.ММ.гггг] [-o АКТ.cod]\n\n"
    "Составляет акт из нажатий «Далее», как редактор в режиме набора акта: проверки,\n"
    "места, сроки, нормализация заголовка; после каждого нажатия панели сбрасываются.\n"
    "Печатает акт, как show --json, или с -o записывает файл акта. Нажатие, не прошедшее\n"
    "проверку, останавливает работу (код 1, сообщение в stderr); с -o в файле остаются\n"
    "нажатия до него. Ничего не запоминает и не пишет настроек.\n\n"
    "ВХОД: {\"header\": {InspectionDate, SectionNo, Station, ForemanName, ChairmanName,\n"
    "        ChairmanPost, Member1Name, Member1Post, Member2Name, Member2Post},\n"
    "       \"presses\": [{\"Edit1\", \"SpinEdit1\", \"ComboBox4\", \"ComboBox41\", "
    "\"ComboBox17\",\n"
    "                    \"ticked\": [имена флажков], \"RadioBox72\": true|false,\n"
    "                    \"texts\": {ComboBox141, ComboBox71, ComboBox341, Edit231..Edit2310,\n"
    "                              Edit12, Edit13, Edit311},\n"
    "                    \"ComboBox_Dop\", \"ComboBox_DD\"}, ...]}\n"
    "Поле, которого нет, имеет значение, какое в этот момент показало бы окно: начальное,\n"
    "а после предыдущего нажатия — оставленное сбросом (километр и номер знака сохраняются).\n"
    "Без даты проверки в заголовке берётся сегодняшний день.\n\n"
    "  -o АКТ.cod             записать файл акта (заменяется целиком)\n"
    "  --today дд.ММ.гггг     считать сегодняшним днём эту дату\n");

// Opens, parses and checks the input in turn, stopping at the first problem. It prints nothing
// itself: on false the message is in error, and the caller reports it.
bool readInput(const QString& path, DayNumber today, ComposeInput& input, QString& error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Не удалось открыть файл «%1»: %2")
                    .arg(path, SystemErrorText(file.errorString()));
        return false;
    }
    QJsonParseError parseError;
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll(), &parseError);
    // The offset tells the user at which byte the parser gave up, which helps when the whole file
    // is one long line.
    if (parseError.error != QJsonParseError::NoError) {
        error = QStringLiteral("Файл «%1» не является JSON: %2 (байт %3)")
                    .arg(path, parseError.errorString())
                    .arg(parseError.offset);
        return false;
    }
    // An array at the top level is valid JSON and passes the parser, but document.object() would
    // then give an empty object, and the mistake would be reported as something else or not at
    // all.
    if (!document.isObject()) {
        error = QStringLiteral("Файл «%1»: ожидается объект с полями header и presses").arg(path);
        return false;
    }
    QString fieldError;
    if (!ReadComposeInput(document.object(), today, input, fieldError)) {
        error = QStringLiteral("Файл «%1»: %2").arg(path, fieldError);
        return false;
    }
    return true;
}

} // namespace

int runCompose(const QStringList& args)
{
    if (isHelpRequest(args)) {
        printOut(kUsage);
        return 0;
    }
    Arguments parsed;
    if (const int code = readArguments(args,
                                       {QStringLiteral("compose"),
                                        {},
                                        {QStringLiteral("-o"), QStringLiteral("--today")},
                                        1,
                                        kUsage},
                                       parsed)) {
        return code;
    }
    // The day must be known before the input is read, since readInput passes it on to
    // ReadComposeInput.
    DayNumber today = 0;
    if (const int code = readToday(parsed, QStringLiteral("compose"), today)) {
        return code;
    }
    if (parsed.positional.isEmpty()) {
        return fail(QStringLiteral("compose: не указан файл нажатий\n") + kUsage);
    }
    const QString& inputPath = parsed.positional.front();
    const QString outPath = parsed.values.value(QStringLiteral("-o"));

    ComposeInput input;
    QString error;
    if (!readInput(inputPath, today, input, error)) {
        return fail(error);
    }
    // A refused press does not stop the function here: it comes back as result.failed, together
    // with the act composed up to that point.
    const PressRunResult result = RunPresses(input);

    // A failed run keeps what the earlier presses composed; with none there is nothing to
    // keep, and a file already at the output path stays as it was.
    const bool write = !outPath.isEmpty() && (!result.failed || result.pressesDone > 0);
    // The act as its file holds it: composing leaves texts in memory that a record has no
    // place for and header texts longer than the file keeps.
    const QByteArray bytes = WriteActBytes(result.act.header, result.act.entries);
    // Saving comes before the failure report, so that the report can say what was written. If the
    // save itself fails, its error is shown and the message of the refused press is not.
    if (write && !SaveWholeFile(outPath, bytes, error)) {
        return fail(error);
    }
    if (result.failed) {
        // pressesDone serves both as the count of finished presses and as the zero-based index of
        // the refused one. With 2 done the message names press 3 and presses[2].
        QString message = QStringLiteral("compose: нажатие %1 (presses[%2]): %3")
                              .arg(result.pressesDone + 1)
                              .arg(result.pressesDone)
                              .arg(result.message.trimmed());
        // The field is named only when the run supplied one; a null focus leaves the message
        // without it.
        if (result.focus != nullptr) {
            message += QStringLiteral(" (поле %1)").arg(QString::fromLatin1(result.focus));
        }
        // On a failed run this holds only with an output path and at least one finished press, and
        // the save above has succeeded by now.
        if (write) {
            message += QStringLiteral("\nВ «%1» записаны нажатия до него: %2")
                           .arg(outPath)
                           .arg(result.pressesDone);
        }
        // The code is 1 even when the earlier presses were saved, so a script must not take a file
        // at the output path as proof of success. Without -o nothing of the partial act is
        // printed.
        return fail(message);
    }
    // The file was saved above, because a run that did not fail is written whenever a path is
    // given. Nothing goes to standard output in that case.
    if (!outPath.isEmpty()) {
        return 0;
    }
    ActContent stored;
    // Reading the bytes back, instead of printing result.act directly, drops what exists only in
    // memory. A header text longer than its place in the file is thus printed as the file would
    // hold it.
    if (!ReadActBytes(bytes, QStringLiteral("compose"), stored, error)) {
        return fail(error);
    }
    return printActJson(stored, today);
}

} // namespace dorvant::cli
