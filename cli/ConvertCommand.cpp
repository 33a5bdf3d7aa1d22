/*
 * Converts one act between the .cod format and JSON, choosing the direction by the extensions of
 * the two paths. Towards JSON, entries go one by one from the act reader through a writer into a
 * pending output, which is committed only after a full read. Towards .cod, the complete bytes are
 * built in memory first and saved in one step.
 */
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "common/platform/AtomicSave.h"
#include "common/platform/Clock.h"
#include "common/text/JsonStream.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/storage/ActFile.h"
#include "editor/storage/ActJson.h"

#include <optional>

namespace dorvant::cli {

namespace {

const QString kUsage =
    QStringLiteral("Использование: dorvant-cli convert ВХОД ВЫХОД\n\n"
                   "Переводит акт из .cod в .json или из .json в .cod (по расширениям файлов).\n"
                   "Из JSON читаются только хранимые поля; тексты длиннее своих полей обрезаются,\n"
                   "как при сохранении акта. Выходной файл заменяется целиком.\n");

bool hasSuffix(const QString& path, const char* suffix)
{
    // Case does not matter, so "ACT.COD" counts as ".cod".
    return path.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

int codToJson(const QString& in, const QString& out)
{
    AtomicSave file(out);
    QString error;
    if (!file.open(error)) {
        return fail(error);
    }
    // The entries go out as they are read; a damaged act leaves the output as it was.
    const PhraseTable phrases = PhraseTable::fromCaptionData();
    const DayNumber today = dayNumber(Clock::current().today());
    ActHeader header;
    // Declared outside the block below because the commit needs it after the JSON stream is gone.
    bool written = false;
    {
        JsonStream json(file.device());
        std::optional<ActJsonWriter> writer;
        const ActLoadResult loaded = VisitActFile(
            in, header,
            [&](const DefectEntry& entry) {
                // The writer takes the header, which VisitActFile fills, so it is made at the
                // first entry and not before the call.
                if (!writer) {
                    writer.emplace(json, header, phrases, today);
                }
                writer->entry(entry);
            },
            error);
        if (loaded != ActLoadResult::Loaded) {
            file.cancel();
            return fail(error);
        }
        // An act without entries never runs the callback; its JSON still needs the header and the
        // closing part.
        if (!writer) {
            writer.emplace(json, header, phrases, today);
        }
        writer->finish();
        written = json.flush();
    }
    if (!file.commit(error, written)) {
        return fail(error);
    }
    return 0;
}

int jsonToCod(const QString& in, const QString& out)
{
    QByteArray bytes;
    QString error;
    // The order of the || matters: a failed conversion stops before the save, so the output file
    // is not touched. Either step leaves its reason in `error`.
    if (!ActJsonFileToActBytes(in, bytes, error) || !SaveWholeFile(out, bytes, error)) {
        return fail(error);
    }
    return 0;
}

} // namespace

int runConvert(const QStringList& args)
{
    if (isHelpRequest(args)) {
        printOut(kUsage);
        return 0;
    }
    Arguments parsed;
    if (const int code =
            readArguments(args, {QStringLiteral("convert"), {}, {}, 2, kUsage}, parsed)) {
        return code;
    }
    if (parsed.positional.size() != 2) {
        return fail(QStringLiteral("convert: нужны два файла: ВХОД и ВЫХОД\n") + kUsage);
    }
    const QString& in = parsed.positional[0];
    const QString& out = parsed.positional[1];
    // Pairs of the same kind, such as a.cod to b.cod, match neither test and end in the message
    // below.
    if (hasSuffix(in, ".cod") && hasSuffix(out, ".json")) {
        return codToJson(in, out);
    }
    if (hasSuffix(in, ".json") && hasSuffix(out, ".cod")) {
        return jsonToCod(in, out);
    }
    return fail(QStringLiteral("convert: «%1» -> «%2»: переводить можно только .cod в .json "
                               "или .json в .cod")
                    .arg(in, out));
}

} // namespace dorvant::cli
