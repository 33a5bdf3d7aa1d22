// query: the folder commands' answers from the acts database.
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/FolderOutput.h"
#include "cli/StatsOutput.h"
#include "common/text/Cp1251.h"
#include "common/text/JsonStream.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/database/ActSync.h"
#include "editor/storage/ActJson.h"
#include "editor/storage/EntryRules.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace dorvant::cli {

namespace {

const QString kQueryUsage = QStringLiteral(
    "Использование: dorvant-cli query --db БАЗА analyze|overdue|late|due|repeats|stats\n"
    "                                 [--unit ИМЯ] [--today дд.ММ.гггг] [--days N]\n"
    "                                 [--calendar Праздники.txt] [--months N|all]\n"
    "       dorvant-cli query --db БАЗА search ТЕКСТ [--unit ИМЯ] [--from дд.ММ.гггг]\n"
    "                                 [--to дд.ММ.гггг] [--limit N]\n\n"
    "Печатает тот же JSON, что команда с тем же именем по папке подразделения (stats — как\n"
    "stats ПАПКА --json по всему дереву папки); без --unit — по всем подразделениям базы\n"
    "одно за другим в порядке их имён (stats — по всем вместе).\n"
    "search ищет записи, в тексте неисправности, месте, станции или ответственном которых\n"
    "есть все слова ТЕКСТА в любой форме («рельс» найдёт «рельсов»), новые акты первыми.\n\n"
    "  --db БАЗА              файл SQLite или адрес postgresql://...\n"
    "  --unit ИМЯ             только это подразделение\n"
    "  --today дд.ММ.гггг     считать сегодняшним днём эту дату\n"
    "  --days N, --calendar ФАЙЛ  для due, как у команды due\n"
    "  --months N|all         для stats, как у команды stats\n"
    "  --from, --to дд.ММ.гггг  для search: акты, проверенные в эти дни\n"
    "  --limit N              для search: не больше N записей (по умолчанию 100)\n");

// The header's fields in the order QJsonObject sorts their names, as `show --json` has them.
const std::array<int, ActHeader::FieldCount>& sortedHeaderFields()
{
    static const std::array<int, ActHeader::FieldCount> order = [] {
        std::array<int, ActHeader::FieldCount> out{};
        for (int i = 0; i < ActHeader::FieldCount; ++i) {
            out[std::size_t(i)] = i;
        }
        std::sort(out.begin(), out.end(), [](int a, int b) {
            return std::strcmp(ActHeader::fieldName(a), ActHeader::fieldName(b)) < 0;
        });
        return out;
    }();
    return order;
}

constexpr qint64 kDefaultLimit = 100;
constexpr qint64 kMostLimit = 1000000;

// --from or --to as a day; 0 or the failure exit code.
int readDay(const Arguments& parsed, const QString& option, DayNumber& day)
{
    const auto given = parsed.values.constFind(option);
    if (given != parsed.values.constEnd() && !tryParseShortDate(*given, day)) {
        return fail(
            QStringLiteral("query: %1: %2").arg(option, InvalidDateError(*given).message()));
    }
    return 0;
}

// The dashboard of the units' trees, counted by the folder command's counter.
int printStoredStats(ActStore& store, const std::vector<StoredUnit>& units, DayNumber today,
                     int months)
{
    DashboardCounter counter(today);
    std::vector<DamagedAct> damaged;
    DayNumber inspection = 0;
    for (const StoredUnit& unit : units) {
        const bool ok = store.readDashboard(
            unit.id,
            [&](const QString& path, const QString& error, DayNumber day) {
                inspection = day;
                if (error.isNull()) {
                    counter.addAct(day);
                } else {
                    damaged.push_back({path, error});
                }
            },
            [&](const DefectEntry& entry) { counter.add(entry, inspection); });
        if (!ok) {
            return fail(QStringLiteral("query: %1").arg(store.error()));
        }
    }
    reportDamaged(damaged);
    JsonStream json(stdout);
    writeStats(json, counter.result(months));
    return finishJson(json);
}

// {"Found": N, "Rows": [{"Act": {"Path", "header"}, "Entry": {...}, "Unit"}]}: the entry's
// fields as `show --json` names them, its number in its act.
int printSearch(ActStore& store, const SearchRequest& request, DayNumber today)
{
    static const PhraseTable phrases = PhraseTable::fromCaptionData();
    JsonStream json(stdout);
    json.beginObject();
    json.key("Rows").beginArray();
    qint64 found = 0;
    QByteArray text;
    const bool ok = store.search(request, [&](const FoundEntry& row) {
        ++found;
        const DefectEntry& e = row.entry;
        DayNumber inspection = 0;
        const bool dated = tryParseShortDate(QByteArrayView(row.header.InspectionDate), inspection);
        json.beginObject();
        json.key("Act").beginObject();
        json.key("Path").string(row.path);
        json.key("header").beginObject();
        for (const int i : sortedHeaderFields()) {
            json.key(ActHeader::fieldName(i)).cp1251(row.header.field(i));
        }
        json.endObject().endObject();
        json.key("Entry").beginObject();
        json.key("Deadline").integer(e.Deadline);
        json.key("DeadlineText");
        if (dated) {
            text.resize(0);
            AppendDeadlineText(text, e, inspection);
            json.cp1251(text);
        } else {
            json.null();
        }
        text.resize(0);
        AppendDefectText(text, e, phrases);
        json.key("DefectText").cp1251(text);
        json.key("EliminationDate").integer(e.EliminationDate);
        text.resize(0);
        AppendEliminationText(text, e);
        json.key("EliminationText").cp1251(text);
        json.key("Number").integer(row.position + 1);
        json.key("PhraseCode").integer(e.PhraseCode);
        json.key("Place").cp1251(e.Place.text());
        text.resize(0);
        AppendResponsibleLabel(text, e);
        json.key("ResponsibleLabel").cp1251(text);
        json.key("SectionNo").cp1251(e.SectionNo.text());
        json.key("Station").cp1251(e.Station.text());
        json.key("Status");
        if (dated) {
            json.string(StatusName(ClassifyEntry(e, inspection, today)));
        } else {
            json.null();
        }
        json.endObject();
        json.key("Unit").string(row.unit);
        json.endObject();
    });
    if (!ok) {
        return fail(QStringLiteral("query: %1").arg(store.error()));
    }
    json.endArray();
    json.key("Found").integer(found);
    json.endObject();
    return finishJson(json);
}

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
    static const QStringList kinds = {QStringLiteral("analyze"), QStringLiteral("overdue"),
                                      QStringLiteral("late"),    QStringLiteral("due"),
                                      QStringLiteral("repeats"), QStringLiteral("stats"),
                                      QStringLiteral("search")};
    const QString kind = parsed.positional.value(0);
    if (!kinds.contains(kind)) {
        return fail(QStringLiteral("query: укажите одно из: %1\n%2")
                        .arg(kinds.join(QStringLiteral(", ")), kQueryUsage));
    }
    const bool search = kind == QLatin1String("search");
    if (parsed.positional.size() != (search ? 2 : 1)) {
        return fail(search ? QStringLiteral("query: search: укажите текст поиска\n") + kQueryUsage
                           : QStringLiteral("query: лишний аргумент «%1»\n%2")
                                 .arg(parsed.positional.value(1), kQueryUsage));
    }
    int months = 12;
    if (const int code = readMonths(parsed, QStringLiteral("query"), months)) {
        return code;
    }
    SearchRequest request;
    request.words = parsed.positional.value(1);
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
    std::vector<StoredUnit> units;
    if (!store->units(units)) {
        return fail(QStringLiteral("query: %1").arg(store->error()));
    }
    if (parsed.values.contains(QStringLiteral("--unit"))) {
        const QString name = parsed.values.value(QStringLiteral("--unit"));
        std::erase_if(units, [&](const StoredUnit& unit) { return unit.name != name; });
        if (units.empty()) {
            return fail(QStringLiteral("query: подразделения «%1» нет в базе").arg(name));
        }
    }
    std::sort(units.begin(), units.end(),
              [](const StoredUnit& a, const StoredUnit& b) { return a.name < b.name; });

    const auto failed = [&] { return fail(QStringLiteral("query: %1").arg(error)); };
    if (kind == QLatin1String("stats")) {
        return printStoredStats(*store, units, today, months);
    }
    if (search) {
        request.unitId = parsed.values.contains(QStringLiteral("--unit")) ? units.front().id : 0;
        return printSearch(*store, request, today);
    }
    if (kind == QLatin1String("repeats")) {
        return printRepeats([&](const std::function<void(const DefectEntry&)>& visit,
                                std::vector<DamagedAct>& damaged) {
            const bool ok = ReadUnits(
                *store, units, StoredScope::Tree,
                [&](ReadBackAct& act) {
                    if (!act.error.isNull()) {
                        damaged.push_back({act.path, act.error});
                    }
                    for (const DefectEntry& entry : act.content.entries) {
                        visit(entry);
                    }
                },
                error);
            return ok ? 0 : failed();
        });
    }
    if (kind == QLatin1String("analyze")) {
        return printAnalysis(today, [&](ActScanFold& fold) {
            const bool ok = ReadUnits(
                *store, units, StoredScope::Folder,
                [&](ReadBackAct& act) {
                    if (!act.error.isNull()) {
                        fold.damaged(act.path, act.error);
                    } else {
                        fold.read(act.path, act.content);
                    }
                },
                error);
            return ok ? 0 : failed();
        });
    }
    const DefectListKind list = kind == QLatin1String("overdue") ? DefectListKind::Expired
                                : kind == QLatin1String("late")  ? DefectListKind::Late
                                                                 : DefectListKind::DueSoon;
    // The database hands over only the entries that may be listed; the list's own rule
    // decides on each.
    return printDefectList(
        list, today, dueWithin,
        [&](DefectListCollector& collector, std::vector<DamagedAct>& damaged) {
            EntryFilter filter;
            filter.eliminatedLate = list == DefectListKind::Late;
            filter.from =
                list == DefectListKind::Expired ? std::numeric_limits<DayNumber>::min() : today;
            filter.to = list == DefectListKind::Expired ? today - 1 : collector.dueLimit();
            StoredList stored;
            if (!ReadUnitsList(
                    *store, units, filter, [&](const DefectEntry& e) { collector.add(e); }, stored,
                    error)) {
                return failed();
            }
            collector.table().entries = int(stored.entries);
            damaged = std::move(stored.damaged);
            return 0;
        });
}

} // namespace dorvant::cli
