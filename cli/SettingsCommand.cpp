/*
 * Answers `settings show` and `settings initial` for the editor's settings file. The entry point
 * at the end peels the action off the argument list and passes the rest to one of two handlers,
 * which parse their own options. Showing loads the file into one SettingsData and renders it as
 * text or JSON; writing the initial file hands ready-made bytes to the storage code. The int that
 * each handler returns is handed back unchanged by the entry point.
 */
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "common/text/Cp1251.h"
#include "common/text/JsonStream.h"
#include "editor/storage/InitialSettings.h"
#include "editor/storage/SettingsFile.h"

namespace dorvant::cli {

namespace {

const QString kUsage = QStringLiteral(
    "Использование:\n"
    "  dorvant-cli settings show Nastr.ini [--json]\n"
    "  dorvant-cli settings initial -o ФАЙЛ\n\n"
    "show     печатает файл настроек редактора как он записан: режим, председателя,\n"
    "         членов комиссии, станции околотков, дополнительные недостатки со сроками\n"
    "         и номер скина. У повреждённого файла печатается то, что прочитано до\n"
    "         повреждения, а команда завершается с ошибкой.\n"
    "         --json  то же в виде JSON\n"
    "initial  записывает начальный файл настроек (640 байт), который ставит установщик.\n");

// Builds the whole report in memory and returns it, so the caller does the printing. The stored
// strings are Windows-1251 bytes, and each passes through fromCp1251 before it joins the text.
QString readableSettings(const QString& path, const SettingsData& data)
{
    QString text = QStringLiteral("Файл настроек «%1»\n").arg(path);
    text += QStringLiteral("Режим: %1 (%2)\n")
                .arg(data.ModeByte)
                .arg(data.dispatcherMode() ? QStringLiteral("диспетчер") : QStringLiteral("акт"));
    // The two-argument form of arg() fills both places in one pass, so a name that itself contains
    // "%2" is printed as it is. Chained calls would replace it with the post.
    text += QStringLiteral("Председатель комиссии: %1; должность: %2\n")
                .arg(fromCp1251(data.ChairmanName), fromCp1251(data.ChairmanPost));
    text += QStringLiteral("\nЧлены комиссии (%1):\n").arg(data.People.size());
    for (const PersonRecord& p : data.People) {
        text += QStringLiteral("  %1\t%2\n").arg(fromCp1251(p.Name), fromCp1251(p.Post));
    }
    text += QStringLiteral("\nСтанции (%1): околоток, станция/перегон, ФИО ПД\n")
                .arg(data.Stations.size());
    for (const StationRecord& s : data.Stations) {
        text += QStringLiteral("  %1\t%2\t%3\n")
                    .arg(fromCp1251(s.Section), fromCp1251(s.Station), fromCp1251(s.Foreman));
    }
    text += QStringLiteral("\nДополнительные недостатки (%1): срок в днях, текст\n")
                .arg(data.ExtraDefects.size());
    for (const ExtraDefectRecord& d : data.ExtraDefects) {
        // Chaining works here because the number goes in first and the free text last: nothing
        // scans the text for place markers afterwards.
        text += QStringLiteral("  %1\t%2\n").arg(d.Days).arg(fromCp1251(d.Text));
    }
    text += QStringLiteral("\nНомер скина: %1\n").arg(data.SkinIndex);
    return text;
}

int runSettingsShow(const QStringList& args)
{
    Arguments parsed;
    // A nonzero code means the command ends here with that code, before any file is touched.
    if (const int code = readArguments(
            args, {QStringLiteral("settings show"), {QStringLiteral("--json")}, {}, 1, kUsage},
            parsed)) {
        return code;
    }
    // readArguments does not insist on the file name, so its absence is caught here.
    if (parsed.positional.isEmpty()) {
        return fail(QStringLiteral("settings show: не указан файл настроек\n") + kUsage);
    }
    const QString& path = parsed.positional.front();
    const bool json = parsed.flags.contains(QStringLiteral("--json"));
    SettingsData data;
    const SettingsLoad load = LoadSettingsFile(path, data, SettingsReading::AsStored);
    // Only a file that cannot be opened stops the command at this point. A damaged one goes on,
    // because the part read before the damage is still to be printed.
    if (load.result == SettingsLoadResult::CannotOpen) {
        return fail(load.error);
    }
    if (json) {
        JsonStream out(stdout);
        WriteSettingsJson(out, data);
        // An output failure returns first, so its code takes precedence over the damage reported
        // below.
        if (const int code = finishJson(out)) {
            return code;
        }
    } else {
        printOut(readableSettings(path, data));
    }
    // Checked after printing: the user gets the readable part and the command still ends with a
    // failure.
    if (load.result == SettingsLoadResult::Damaged) {
        return fail(load.error);
    }
    return 0;
}

int runSettingsInitial(const QStringList& args)
{
    Arguments parsed;
    if (const int code = readArguments(
            args, {QStringLiteral("settings initial"), {}, {QStringLiteral("-o")}, 0, kUsage},
            parsed)) {
        return code;
    }
    const QString path = parsed.values.value(QStringLiteral("-o"));
    // value() gives an empty string for a missing -o, so a missing name and an empty one get the
    // same answer.
    if (path.isEmpty()) {
        return fail(QStringLiteral("settings initial: не указан файл (-o ФАЙЛ)\n") + kUsage);
    }
    QString error;
    if (!SaveSettingsBytes(path, InitialSettingsBytes(), error)) {
        return fail(error);
    }
    return 0;
}

} // namespace

int runSettings(const QStringList& args)
{
    if (args.isEmpty()) {
        printErr(kUsage);
        return 1;
    }
    if (args.size() == 1 && isHelpRequest(args)) {
        printOut(kUsage);
        return 0;
    }
    QStringList rest = args;
    // "settings -- show FILE": the action is no option either, and the options stay ended.
    const bool optionsEnded = rest.size() > 1 && rest.front() == QLatin1String("--");
    // For "-- show FILE" the marker is dropped, "show" is taken as the action, and the marker is
    // put back, leaving "-- FILE" for the handler's parser. The size check ensures that
    // takeFirst() still finds an element; a lone "--" is treated as the action itself.
    if (optionsEnded) {
        rest.removeFirst();
    }
    const QString action = rest.takeFirst();
    if (optionsEnded) {
        rest.prepend(QStringLiteral("--"));
    }
    if (isHelpRequest(rest)) {
        printOut(kUsage);
        return 0;
    }
    if (action == QLatin1String("show")) {
        return runSettingsShow(rest);
    }
    if (action == QLatin1String("initial")) {
        return runSettingsInitial(rest);
    }
    return fail(QStringLiteral("settings: неизвестное действие «%1»\n%2").arg(action, kUsage));
}

} // namespace dorvant::cli
