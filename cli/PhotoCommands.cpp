// attach and photos: the pictures of an act's defects, beside the act.
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "common/text/JsonStream.h"
#include "editor/storage/ActFile.h"
#include "editor/storage/ActPhotos.h"
#include "editor/word/PhotoPictures.h"

#include <QDir>
#include <QFileInfo>

namespace dorvant::cli {

namespace {

const QString kAttachUsage = QStringLiteral(
    "Использование: dorvant-cli attach АКТ.cod N ФАЙЛ... [--after]\n\n"
    "Прикладывает снимки к неисправности с номером N (как их нумерует диспетчер): копии\n"
    "ложатся в папку «<акт>.фото» рядом с актом, исходные файлы остаются на месте. Когда\n"
    "хотя бы один файл не читается как рисунок, не прикладывается ничего (код 1).\n\n"
    "  --after                снимки сделаны после устранения («после»; иначе «до»)\n");

const QString kPhotosUsage = QStringLiteral(
    "Использование: dorvant-cli photos АКТ.cod [--json]\n\n"
    "Перечисляет снимки неисправностей акта: по номерам неисправностей «до» и «после»,\n"
    "снимки папки, не относящиеся ни к одной неисправности, снимки из списка, которых\n"
    "нет в папке, и файлы папки, которые не читаются как снимки (с причиной).\n\n"
    "  --json                 в JSON\n");

// The files of an entry's pictures before or after its elimination.
QStringList files(const std::vector<PhotoRecord>& records, bool after)
{
    // The records' order is kept, so the names are listed in the order in which byEntry holds
    // them.
    QStringList names;
    for (const PhotoRecord& r : records) {
        if (r.after == after) {
            names << r.file;
        }
    }
    return names;
}

} // namespace

// Each refusal comes before AttachPhotos, the one call here that attaches something. The checks
// run from the arguments to the act, then the entry number, then the pictures, and the first
// failure ends the command with its own message.
int runAttach(const QStringList& args)
{
    if (isHelpRequest(args)) {
        printOut(kAttachUsage);
        return 0;
    }
    Arguments parsed;
    if (const int code = readArguments(
            args, {QStringLiteral("attach"), {QStringLiteral("--after")}, {}, 100000, kAttachUsage},
            parsed)) {
        return code;
    }
    // Three is the act, the number and at least one file. The indexing of positional[0] and
    // positional[1] below depends on this check, and so does the list of files not being empty.
    if (parsed.positional.size() < 3) {
        return fail(QStringLiteral("attach: нужны акт, номер неисправности и файлы снимков\n") +
                    kAttachUsage);
    }
    const QString actPath = parsed.positional[0];
    bool ok = false;
    // The result of the conversion is tested only after the act is loaded, because the refusal
    // also tells how many entries the act has. An unreadable act is therefore reported ahead of a
    // bad number.
    const int number = parsed.positional[1].toInt(&ok);
    ActContent act;
    QString error;
    if (LoadActFile(actPath, act, error) != ActLoadResult::Loaded) {
        return fail(error);
    }
    // With 5 entries the numbers 1 to 5 pass, while 0, 6 and a word such as "abc" (ok is false)
    // are refused. An act without entries refuses every number.
    if (!ok || number < 1 || number > static_cast<int>(act.entries.size())) {
        return fail(QStringLiteral("attach: в акте нет неисправности с номером «%1» (их %2)")
                        .arg(parsed.positional[1])
                        .arg(act.entries.size()));
    }
    // Within this function the local list hides the files() helper above.
    const QStringList files = parsed.positional.mid(2);
    // The whole list is checked before anything is attached, so one bad picture stops the good
    // ones too, and the message names the problems one per line.
    const QStringList problems = PictureProblems(files);
    if (!problems.isEmpty()) {
        return fail(QStringLiteral("attach: ничего не приложено:\n") + problems.join(u'\n'));
    }
    // The user counts from 1 and the entries from 0: number 3 goes on as index 2. runPhotos makes
    // the opposite step when it prints i + 1.
    if (!AttachPhotos(actPath, act.entries, number - 1, files,
                      parsed.flags.contains(QStringLiteral("--after")), error)) {
        return fail(error);
    }
    printOut(QStringLiteral("Приложено снимков: %1 (папка «%2»)\n")
                 .arg(files.size())
                 .arg(QDir::toNativeSeparators(PhotoFolderOf(actPath))));
    return 0;
}

int runPhotos(const QStringList& args)
{
    if (isHelpRequest(args)) {
        printOut(kPhotosUsage);
        return 0;
    }
    Arguments parsed;
    if (const int code = readArguments(
            args, {QStringLiteral("photos"), {QStringLiteral("--json")}, {}, 1, kPhotosUsage},
            parsed)) {
        return code;
    }
    if (parsed.positional.isEmpty()) {
        return fail(QStringLiteral("photos: не указан файл акта\n") + kPhotosUsage);
    }
    const QString actPath = parsed.positional.front();
    ActContent act;
    QString error;
    if (LoadActFile(actPath, act, error) != ActLoadResult::Loaded) {
        return fail(error);
    }
    const PhotoListing listing = ListPhotos(actPath, act.entries);
    // Problems go to the error stream in both output modes, which keeps the JSON on stdout
    // parseable. They don't change the exit code.
    for (const QString& problem : listing.problems(PhotoFolderOf(actPath))) {
        printErr(problem + u'\n');
    }
    if (!parsed.flags.contains(QStringLiteral("--json"))) {
        QString text;
        // Entries without pictures are left out but still counted: if only the second and fourth
        // have pictures, the lines start with 2 and 4.
        for (std::size_t i = 0; i < listing.byEntry.size(); ++i) {
            if (listing.byEntry[i].empty()) {
                continue;
            }
            // The number is filled in first, then both name lists in a single arg call. That call
            // replaces its markers in one pass, so a file name containing "%3" is printed as it
            // stands.
            text += QStringLiteral("%1. до: %2; после: %3\n")
                        .arg(i + 1)
                        .arg(files(listing.byEntry[i], false).join(QStringLiteral(", ")),
                             files(listing.byEntry[i], true).join(QStringLiteral(", ")));
        }
        if (!listing.unlinked.isEmpty()) {
            text += QStringLiteral("Не относятся к неисправностям: %1\n")
                        .arg(listing.unlinked.join(QStringLiteral(", ")));
        }
        if (!listing.missing.isEmpty()) {
            text +=
                QStringLiteral("Нет в папке: %1\n").arg(listing.missing.join(QStringLiteral(", ")));
        }
        for (const PhotoProblem& p : listing.unreadable) {
            text += QStringLiteral("Не читается: %1 (%2)\n").arg(p.file, p.reason);
        }
        // The text is empty only when all four groups (linked, unlinked, missing and unreadable)
        // had nothing to print.
        printOut(text.isEmpty() ? QStringLiteral("Снимков нет.\n") : text);
        return 0;
    }
    return printPhotoListingJson(QFileInfo(actPath).fileName(),
                                 QFileInfo(PhotoFolderOf(actPath)).fileName(), listing);
}

// Used by both runPhotos and the photos answer of query, so a change to the keys or their order
// changes both outputs. The keys of each object go out in alphabetical order.
int printPhotoListingJson(const QString& actName, const QString& folderName,
                          const PhotoListing& listing)
{
    JsonStream json(stdout);
    // Writes a complete array as one value, so each call has to follow the key it belongs to.
    const auto names = [&](const QStringList& list) {
        json.beginArray();
        for (const QString& name : list) {
            json.string(name);
        }
        json.endArray();
    };
    json.beginObject();
    json.key("Act").string(actName);
    json.key("Defects").beginArray();
    for (std::size_t i = 0; i < listing.byEntry.size(); ++i) {
        // Skipping keeps the numbering intact, since Number comes from the index: pictures of the
        // third entry alone give one object with Number 3.
        if (listing.byEntry[i].empty()) {
            continue;
        }
        json.beginObject();
        json.key("After");
        names(files(listing.byEntry[i], true));
        json.key("Before");
        names(files(listing.byEntry[i], false));
        json.key("Number").integer(static_cast<int>(i) + 1);
        json.endObject();
    }
    json.endArray();
    json.key("Folder").string(folderName);
    json.key("Missing");
    names(listing.missing);
    json.key("Unlinked");
    names(listing.unlinked);
    json.key("Unreadable").beginArray();
    for (const PhotoProblem& p : listing.unreadable) {
        json.beginObject();
        json.key("File").string(p.file);
        json.key("Reason").string(p.reason);
        json.endObject();
    }
    json.endArray();
    json.endObject();
    return finishJson(json);
}

} // namespace dorvant::cli
