// query: the folder commands' answers from the acts database.
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/FolderOutput.h"
#include "cli/StatsOutput.h"
#include "common/text/JsonStream.h"
#include "editor/database/QueryAnswers.h"
#include "editor/storage/ActPhotos.h"

#include <QFileInfo>

#include <limits>

namespace dorvant::cli {

namespace {

const QString kQueryUsage = QStringLiteral(
    "Использование: dorvant-cli query --db БАЗА analyze|overdue|late|due|repeats|stats\n"
    "                                 [--unit ИМЯ] [--today дд.ММ.гггг] [--days N]\n"
    "                                 [--calendar Праздники.txt] [--months N|all]\n"
    "       dorvant-cli query --db БАЗА search ТЕКСТ [--unit ИМЯ] [--from дд.ММ.гггг]\n"
    "                                 [--to дд.ММ.гггг] [--limit N]\n"
    "       dorvant-cli query --db БАЗА photos АКТ [--unit ИМЯ]\n\n"
    "Печатает тот же JSON, что команда с тем же именем по папке подразделения (stats — как\n"
    "stats ПАПКА --json по всему дереву папки); без --unit — по всем подразделениям базы\n"
    "одно за другим в порядке их имён (stats — по всем вместе).\n"
    "search ищет записи, в тексте неисправности, месте, станции или ответственном которых\n"
    "есть все слова ТЕКСТА в любой форме («рельс» найдёт «рельсов»), новые акты первыми.\n"
    "photos печатает то же, что photos АКТ.cod --json по папке снимков акта, какой её видела\n"
    "последняя загрузка; АКТ — путь акта в папке подразделения, как его называют ответы\n"
    "query (\"Отработанные/ПД-3 10.02.2008.cod\"); --unit нужен, когда такой путь есть\n"
    "у нескольких подразделений.\n\n"
    "  --db БАЗА              файл SQLite или адрес postgresql://...\n"
    "  --unit ИМЯ             только это подразделение\n"
    "  --today дд.ММ.гггг     считать сегодняшним днём эту дату\n"
    "  --days N, --calendar ФАЙЛ  для due, как у команды due\n"
    "  --months N|all         для stats, как у команды stats\n"
    "  --from, --to дд.ММ.гггг  для search: акты, проверенные в эти дни\n"
    "  --limit N              для search: не больше N записей (по умолчанию 100)\n");

// The act's photo folder as the last sync stored it, printed as `photos --json` prints it.
int answerPhotos(ActStore& store, const QString& path, const std::vector<StoredUnit>& units)
{
    // Each pair is the act's id in the store, used to fetch its photos, and the name of the unit
    // it belongs to, used in the message below.
    std::vector<std::pair<qint64, QString>> acts;
    // A false result means that the store failed. A path that matches no act is a successful call
    // with an empty list and gets its own message.
    if (!store.actsByPath(path, units, acts)) {
        return fail(QStringLiteral("query: %1").arg(store.error()));
    }
    if (acts.empty()) {
        return fail(QStringLiteral("query: photos: акта «%1» нет в базе").arg(path));
    }
    // The path is relative to a unit's folder, so two units may hold the same one. The command
    // refuses and names the units instead of picking one of them.
    if (acts.size() > 1) {
        QStringList names;
        for (const auto& act : acts) {
            names << act.second;
        }
        return fail(QStringLiteral("query: photos: акт «%1» есть у нескольких подразделений "
                                   "(%2): укажите --unit ИМЯ")
                        .arg(path, names.join(QStringLiteral(", "))));
    }
    StoredPhotoFolder folder;
    std::vector<PhotoLink> links;
    bool found = false;
    if (!store.actPhotos(acts.front().first, folder, links, found)) {
        return fail(QStringLiteral("query: %1").arg(store.error()));
    }
    // The stored links are turned back into the structure that ListPhotos builds from a folder, so
    // that both sources go through the same JSON printer.
    PhotoListing listing;
    for (const PhotoLink& link : links) {
        switch (link.kind) {
        case PhotoLink::Linked: {
            // The vector grows to fit the position, whatever order the links come in. A first link
            // at position 4 makes five slots; the printer skips the empty ones and gives this one
            // the number 5.
            if (std::size_t(link.position) >= listing.byEntry.size()) {
                listing.byEntry.resize(std::size_t(link.position) + 1);
            }
            PhotoRecord record;
            record.file = link.file;
            record.after = link.after;
            listing.byEntry[std::size_t(link.position)].push_back(record);
            break;
        }
        case PhotoLink::Unlinked:
            listing.unlinked << link.file;
            break;
        case PhotoLink::Missing:
            listing.missing << link.file;
            break;
        // Any other kind is listed as unreadable, together with its stored reason.
        default:
            listing.unreadable.push_back({link.file, link.reason});
            break;
        }
    }
    // Stored folder problems go to the error stream, as runPhotos does with those it finds itself,
    // and leave stdout to the JSON.
    if (!folder.problems.isEmpty()) {
        printErr(folder.problems + u'\n');
    }
    // fileName() only cuts the text after the last slash, so the act doesn't have to exist on this
    // machine.
    return printPhotoListingJson(QFileInfo(path).fileName(),
                                 QFileInfo(PhotoFolderOf(path)).fileName(), listing);
}

constexpr qint64 kDefaultLimit = 100;
// The largest value accepted for --limit, itself included.
constexpr qint64 kMostLimit = 1000000;

// --from or --to as a day; 0 or the failure exit code.
int readDay(const Arguments& parsed, const QString& option, DayNumber& day)
{
    // When the option is absent, day is left as the caller set it. Whoever calls this must
    // therefore put the default there first, as runQuery does with the upper bound.
    const auto given = parsed.values.constFind(option);
    if (given != parsed.values.constEnd() && !tryParseShortDate(*given, day)) {
        return fail(
            QStringLiteral("query: %1: %2").arg(option, InvalidDateError(*given).message()));
    }
    return 0;
}

} // namespace

// Options are read and checked before the database is opened, and this is done for every kind,
// even one that makes no use of them: "overdue --limit 0" is refused as well. After that the path
// splits three ways: photos prints its own JSON, search and the lists share one stream.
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
              QStringLiteral("--days"), QStringLiteral("--calendar"), QStringLiteral("--months"),
              QStringLiteral("--from"), QStringLiteral("--to"), QStringLiteral("--limit")},
             2,
             kQueryUsage},
            parsed)) {
        return code;
    }
    const QString target = parsed.values.value(QStringLiteral("--db"));
    if (target.isEmpty()) {
        return fail(QStringLiteral("query: не указана база (--db БАЗА)\n") + kQueryUsage);
    }
    const QStringList kinds = QueryListNames()
                              << QStringLiteral("search") << QStringLiteral("photos");
    // value(0) gives an empty string when there is no positional argument, where an index would be
    // out of range.
    const QString kind = parsed.positional.value(0);
    if (!kinds.contains(kind)) {
        return fail(QStringLiteral("query: укажите одно из: %1\n%2")
                        .arg(kinds.join(QStringLiteral(", ")), kQueryUsage));
    }
    const bool search = kind == QLatin1String("search");
    const bool photos = kind == QLatin1String("photos");
    // search and photos need the kind and one more argument, the lists need the kind alone. A
    // search for several words must therefore arrive as one quoted argument.
    if (parsed.positional.size() != (search || photos ? 2 : 1)) {
        return fail(search ? QStringLiteral("query: search: укажите текст поиска\n") + kQueryUsage
                    : photos ? QStringLiteral("query: photos: укажите акт\n") + kQueryUsage
                             : QStringLiteral("query: лишний аргумент «%1»\n%2")
                                   .arg(parsed.positional.value(1), kQueryUsage));
    }
    int months = 12;
    if (const int code = readMonths(parsed, QStringLiteral("query"), months)) {
        return code;
    }
    SearchRequest request;
    request.words = parsed.positional.value(1);
    // The largest day leaves the period open at its end unless --to replaces it. It has to be set
    // before readDay, which doesn't touch the value without the option.
    request.to = std::numeric_limits<DayNumber>::max();
    request.limit = kDefaultLimit;
    if (const int code = readDay(parsed, QStringLiteral("--from"), request.from)) {
        return code;
    }
    if (const int code = readDay(parsed, QStringLiteral("--to"), request.to)) {
        return code;
    }
    if (parsed.values.contains(QStringLiteral("--limit"))) {
        bool ok = false;
        request.limit = parsed.values.value(QStringLiteral("--limit")).toLongLong(&ok);
        // ok is false for text that isn't a number and for one too large for 64 bits. Of the
        // numbers, 1 and 1000000 pass, 0 and 1000001 don't.
        if (!ok || request.limit < 1 || request.limit > kMostLimit) {
            return fail(QStringLiteral("query: --limit ждёт число записей от 1 до %1, а не «%2»")
                            .arg(kMostLimit)
                            .arg(parsed.values.value(QStringLiteral("--limit"))));
        }
    }
    DayNumber today = 0;
    if (const int code = readToday(parsed, QStringLiteral("query"), today)) {
        return code;
    }
    // The calendar is not a member of the request filled in below, so it has to be read before any
    // answer is computed.
    if (const int code = readCalendar(parsed, QStringLiteral("query"))) {
        return code;
    }
    int dueWithin = DueSoonWorkingDays;
    if (const int code = readDueDays(parsed, QStringLiteral("query"), dueWithin)) {
        return code;
    }
    QString error;
    // Read mode is enough, because the command only asks questions. Opening comes after the option
    // checks, so a mistyped option is reported without touching the database.
    const std::unique_ptr<ActStore> store = OpenActStore(target, StoreMode::Read, error);
    if (!store) {
        return fail(QStringLiteral("query: %1").arg(error));
    }
    // The list stays empty without --unit, and the search branch below uses that to tell whether a
    // unit was asked for.
    QStringList names;
    if (parsed.values.contains(QStringLiteral("--unit"))) {
        names.append(parsed.values.value(QStringLiteral("--unit")));
    }
    std::vector<StoredUnit> units;
    if (!SelectUnits(*store, names, units, error)) {
        return fail(QStringLiteral("query: %1").arg(error));
    }
    // This branch must come before the JsonStream below, since answerPhotos ends in a printer that
    // opens its own stream on stdout.
    if (photos) {
        return answerPhotos(*store, parsed.positional.value(1), units);
    }
    JsonStream json(stdout);
    if (search) {
        // front() relies on SelectUnits having failed above if the named unit wasn't found.
        // Without --unit the request's unitIds are left as they were created.
        if (!names.isEmpty()) {
            request.unitIds = {units.front().id};
        }
        // The answer is written straight into the stream, and finishJson is reached only when it
        // succeeded. A failure is reported through the message and the exit code.
        if (!AnswerSearch(*store, request, today, json, error)) {
            return fail(QStringLiteral("query: %1").arg(error));
        }
        return finishJson(json);
    }
    QueryRequest query;
    // The result needs no check: kind passed the test against kinds, and search and photos have
    // already returned, so it is one of QueryListNames().
    QueryListOf(kind, query.list);
    // units is moved from here and must not be read afterwards.
    query.units = std::move(units);
    query.today = today;
    query.dueWithin = dueWithin;
    query.months = months;
    std::vector<DamagedAct> damaged;
    if (!AnswerQuery(*store, query, json, damaged, error)) {
        return fail(QStringLiteral("query: %1").arg(error));
    }
    // Damaged acts are reported but don't fail the command: the exit code is still the one from
    // finishJson.
    reportDamaged(damaged);
    return finishJson(json);
}

} // namespace dorvant::cli
