#include "editor/database/QueryAnswers.h"

#include "common/text/Cp1251.h"
#include "editor/analysis/DashboardStats.h"
#include "editor/analysis/ListAnswers.h"
#include "editor/database/ActSync.h"

#include <algorithm>
#include <limits>

namespace dorvant {

namespace {

struct ListName
{
    const char* name;
    QueryList list;
};

const ListName kLists[] = {
    {"analyze", QueryList::Analyze}, {"overdue", QueryList::Overdue}, {"late", QueryList::Late},
    {"due", QueryList::Due},         {"repeats", QueryList::Repeats}, {"stats", QueryList::Stats},
};

} // namespace

bool QueryListOf(const QString& name, QueryList& out)
{
    for (const ListName& entry : kLists) {
        if (name == QLatin1String(entry.name)) {
            out = entry.list;
            return true;
        }
    }
    return false;
}

QStringList QueryListNames()
{
    QStringList names;
    for (const ListName& entry : kLists) {
        names.append(QString::fromLatin1(entry.name));
    }
    return names;
}

bool SelectUnits(ActStore& store, const QStringList& names, std::vector<StoredUnit>& out,
                 QString& error)
{
    out.clear();
    if (!store.units(out)) {
        error = store.error();
        return false;
    }
    if (!names.isEmpty()) {
        std::erase_if(out, [&](const StoredUnit& unit) { return !names.contains(unit.name); });
        for (const QString& name : names) {
            if (std::none_of(out.begin(), out.end(),
                             [&](const StoredUnit& unit) { return unit.name == name; })) {
                error = QStringLiteral("подразделения «%1» нет в базе").arg(name);
                return false;
            }
        }
    }
    std::sort(out.begin(), out.end(),
              [](const StoredUnit& a, const StoredUnit& b) { return a.name < b.name; });
    return true;
}

bool AnswerQuery(ActStore& store, const QueryRequest& request, JsonStream& json,
                 std::vector<DamagedAct>& damaged, QString& error)
{
    const auto kept = [&](const DefectEntry& entry) {
        return !request.keep || request.keep(entry);
    };
    switch (request.list) {
    case QueryList::Repeats:
        return AnswerRepeats(
            [&](const std::function<void(const DefectEntry&)>& visit,
                std::vector<DamagedAct>& out) {
                return ReadUnits(
                    store, request.units, StoredScope::Tree,
                    [&](ReadBackAct& act) {
                        if (!act.error.isNull()) {
                            out.push_back({act.path, act.error});
                        }
                        for (const DefectEntry& entry : act.content.entries) {
                            if (kept(entry)) {
                                visit(entry);
                            }
                        }
                    },
                    error);
            },
            json, damaged);
    case QueryList::Analyze:
        return AnswerAnalysis(
            request.today,
            [&](ActScanFold& fold) {
                return ReadUnits(
                    store, request.units, StoredScope::Folder,
                    [&](ReadBackAct& act) {
                        if (!act.error.isNull()) {
                            fold.damaged(act.path, act.error);
                        } else {
                            fold.read(act.path, act.content);
                        }
                    },
                    error);
            },
            json);
    case QueryList::Stats: {
        // The dashboard counts the whole tree, as `stats` counts a folder's.
        DashboardCounter counter(request.today);
        if (!ReadUnits(
                store, request.units, StoredScope::Tree,
                [&](ReadBackAct& act) {
                    if (!act.error.isNull()) {
                        damaged.push_back({act.path, act.error});
                        return;
                    }
                    DayNumber inspection = 0;
                    tryParseShortDate(act.content.header.InspectionDate, inspection);
                    counter.addAct(inspection);
                    for (const DefectEntry& entry : act.content.entries) {
                        if (kept(entry)) {
                            counter.add(entry, inspection);
                        }
                    }
                },
                error)) {
            return false;
        }
        WriteDashboardJson(json, counter.result(request.months));
        return true;
    }
    case QueryList::Overdue:
    case QueryList::Late:
    case QueryList::Due:
        break;
    }
    const DefectListKind kind = request.list == QueryList::Overdue ? DefectListKind::Expired
                                : request.list == QueryList::Late  ? DefectListKind::Late
                                                                   : DefectListKind::DueSoon;
    // The database hands over only the entries that may be listed; the list's own rule
    // decides on each.
    return AnswerDefectList(
        kind, request.today, request.dueWithin,
        [&](DefectListCollector& collector, std::vector<DamagedAct>& out) {
            EntryFilter filter;
            filter.eliminatedLate = kind == DefectListKind::Late;
            filter.from = kind == DefectListKind::Expired ? std::numeric_limits<DayNumber>::min()
                                                          : request.today;
            filter.to = kind == DefectListKind::Expired ? request.today - 1 : collector.dueLimit();
            StoredList stored;
            if (!ReadUnitsList(
                    store, request.units, filter,
                    [&](const DefectEntry& e) {
                        if (kept(e)) {
                            collector.add(e);
                        }
                    },
                    stored, error)) {
                return false;
            }
            collector.table().entries = int(stored.entries);
            out = std::move(stored.damaged);
            return true;
        },
        json, damaged);
}

} // namespace dorvant
