// query: the folder commands' answers from the acts database.
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/FolderOutput.h"
#include "editor/database/ActSync.h"

#include <algorithm>
#include <limits>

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
    static const QStringList kinds = {QStringLiteral("analyze"), QStringLiteral("overdue"),
                                      QStringLiteral("late"), QStringLiteral("due"),
                                      QStringLiteral("repeats")};
    const QString kind = parsed.positional.value(0);
    if (!kinds.contains(kind)) {
        return fail(QStringLiteral("query: укажите одно из: %1\n%2")
                        .arg(kinds.join(QStringLiteral(", ")), kQueryUsage));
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
