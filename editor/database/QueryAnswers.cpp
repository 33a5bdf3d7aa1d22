/*
 * Answers queries over stored units as JSON: defect lists, repeats, an analysis, dashboard counts
 * and a search. AnswerQuery chooses a reader by the kind of list, and the reader passes acts or
 * entries through callbacks to the code that counts or lists them. The overdue, late and due lists
 * share one path through ReadQueryList, where the store narrows the entries and the collector
 * decides on each. SelectUnits turns unit names into the stored units that such a request carries.
 * A failed read returns false with the message in error.
 */
#include "editor/database/QueryAnswers.h"

#include "common/text/Cp1251.h"
#include "common/text/JsonStream.h"
#include "editor/analysis/DashboardStats.h"
#include "editor/analysis/ListAnswers.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/database/ActSync.h"
#include "editor/storage/ActJson.h"
#include "editor/storage/EntryRules.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

namespace dorvant {

namespace {

struct ListName
{
    const char* name;
    QueryList list;
};

// Both the parsing of a name and the list of names read this table, so a new row serves both, and
// its place here is its place in QueryListNames().
const ListName kLists[] = {
    {"analyze", QueryList::Analyze}, {"overdue", QueryList::Overdue}, {"late", QueryList::Late},
    {"due", QueryList::Due},         {"repeats", QueryList::Repeats}, {"stats", QueryList::Stats},
};

// The header's fields in the order QJsonObject sorts their names, as `show --json` has them.
const std::array<int, ActHeader::FieldCount>& sortedHeaderFields()
{
    // Sorted once, at the first call. What is sorted are field indexes, so that a caller can get
    // both the name and the value from each.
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

} // namespace

// The match is case-sensitive; `out` is left as it was when the name is unknown.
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

// Any other kind falls to DueSoon too, so analyze, repeats and stats have to be handled before
// this is called, as AnswerQuery does.
DefectListKind DefectListKindOf(QueryList list)
{
    return list == QueryList::Overdue ? DefectListKind::Expired
           : list == QueryList::Late  ? DefectListKind::Late
                                      : DefectListKind::DueSoon;
}

// Both ends are days that count. With today 100 and dueLimit 110, Expired asks for everything up
// to 99 and DueSoon for 100 to 110, so a deadline of today is not yet overdue. Late gets the same
// bounds as DueSoon and differs by its flag.
EntryFilter ListEntryFilter(DefectListKind kind, DayNumber today, DayNumber dueLimit)
{
    EntryFilter filter;
    filter.eliminatedLate = kind == DefectListKind::Late;
    filter.from = kind == DefectListKind::Expired ? std::numeric_limits<DayNumber>::min() : today;
    filter.to = kind == DefectListKind::Expired ? today - 1 : dueLimit;
    return filter;
}

// No names means all units. A name given twice still yields its unit once, since the stored units
// are filtered rather than looked up one by one. Use `out` only after true: on an unknown name it
// already holds the units that did match.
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
        // Each name must have found a unit; otherwise a mistyped one would just make the answer
        // smaller without a word.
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
    // Without a `keep` function every entry passes.
    const auto kept = [&](const DefectEntry& entry) {
        return !request.keep || request.keep(entry);
    };
    switch (request.list) {
    case QueryList::Repeats:
        return AnswerRepeats(
            [&](const std::function<void(const DefectEntry&, qint64)>& visit,
                std::vector<DamagedAct>& out) {
                return ReadUnits(
                    store, request.units, StoredScope::Tree,
                    [&](ReadBackAct& act) {
                        // A damaged act is reported, and the entries it does hold are still
                        // visited.
                        if (!act.error.isNull()) {
                            out.push_back({act.path, act.error});
                        }
                        for (const DefectEntry& entry : act.content.entries) {
                            if (kept(entry)) {
                                visit(entry, act.id);
                            }
                        }
                    },
                    error);
            },
            json, damaged, request.rowActs);
    // Whole acts go to the fold here, so request.keep plays no part. Units are read with the
    // Folder scope, where repeats use Tree.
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
        // The dashboard of the units' trees, counted by the folder command's counter.
        DashboardCounter counter(request.today);
        // The day of the act announced last. An entry comes without its act's day, so the count
        // relies on the store calling the act callback before those of its entries.
        DayNumber inspection = 0;
        for (const StoredUnit& unit : request.units) {
            const bool ok = store.readDashboard(
                unit.id,
                [&](const QString& path, const QString& why, DayNumber day) {
                    // Set for a damaged act as well, or entries following it would be counted with
                    // the previous act's day.
                    inspection = day;
                    if (why.isNull()) {
                        counter.addAct(day);
                    } else {
                        damaged.push_back({path, why});
                    }
                },
                [&](const DefectEntry& entry) {
                    if (kept(entry)) {
                        counter.add(entry, inspection);
                    }
                });
            if (!ok) {
                error = store.error();
                return false;
            }
        }
        // One counter spans all the units, and nothing is written until the last is read, so a
        // failed read leaves the JSON untouched.
        WriteDashboardJson(json, counter.result(request.months));
        return true;
    }
    // Named rather than left to a default, so that a compiler can warn when a new kind of list is
    // not handled.
    case QueryList::Overdue:
    case QueryList::Late:
    case QueryList::Due:
        break;
    }
    const DefectListKind kind = DefectListKindOf(request.list);
    return AnswerDefectList(
        kind, request.today, request.dueWithin,
        [&](DefectListCollector& collector, std::vector<DamagedAct>& out) {
            return ReadQueryList(store, request, collector, out, error);
        },
        json, damaged);
}

bool ReadQueryList(ActStore& store, const QueryRequest& request, DefectListCollector& collector,
                   std::vector<DamagedAct>& damaged, QString& error)
{
    const auto kept = [&](const DefectEntry& entry) {
        return !request.keep || request.keep(entry);
    };
    // The database hands over only the entries that may be listed; the list's own rule
    // decides on each.
    const EntryFilter filter =
        ListEntryFilter(DefectListKindOf(request.list), request.today, collector.dueLimit());
    StoredList stored;
    if (!ReadUnitsList(
            store, request.units, filter,
            [&](const DefectEntry& e, qint64 act) {
                if (kept(e)) {
                    // The collector may turn an entry down, so the count is compared around the
                    // call: 4 before and 5 after records the act's id, 4 and 4 does not. This
                    // keeps rowActs in step with the listed rows.
                    const int listed = collector.table().listed;
                    collector.add(e);
                    if (request.rowActs && collector.table().listed != listed) {
                        request.rowActs->push_back(act);
                    }
                }
            },
            stored, error)) {
        return false;
    }
    // The total comes from the store's read because the collector has seen only the entries that
    // passed the filters. The damaged acts replace what the caller's vector held, and only on
    // success.
    collector.table().entries = int(stored.entries);
    damaged = std::move(stored.damaged);
    return true;
}

// {"Found": N, "Rows": [{"Act": {"Path", "header"}, "Entry": {...}, "Unit"}]}: the entry's
// fields as `show --json` names them, its number in its act.
bool AnswerSearch(ActStore& store, const SearchRequest& request, DayNumber today, JsonStream& json,
                  QString& error, std::vector<qint64>* actIds)
{
    // Built at the first search and shared by later ones.
    static const PhraseTable phrases = PhraseTable::fromCaptionData();
    json.beginObject();
    json.key("Rows").beginArray();
    qint64 found = 0;
    QByteArray text;
    // Rows are written as the store finds them, so their number is known only afterwards and
    // "Found" follows "Rows". If the search fails midway, the array and object stay open and
    // actIds may be partly filled: the caller has to drop both.
    const bool ok = store.search(request, [&](const FoundEntry& row) {
        ++found;
        if (actIds) {
            // One id per row, so an act with three matching entries appears three times.
            actIds->push_back(row.actId);
        }
        const DefectEntry& e = row.entry;
        DayNumber inspection = 0;
        // The deadline text and the status both depend on the inspection date; when it cannot be
        // parsed they are written as null.
        const bool dated = tryParseShortDate(QByteArrayView(row.header.InspectionDate), inspection);
        json.beginObject();
        // The stream writes keys in the order of the calls. Within a row they go in byte order,
        // capitals first ("Path" before "header"), so a new key belongs at its sorted place.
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
            // The Append functions add to the buffer, so it is emptied before each use; resize(0)
            // keeps its memory for the next row.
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
        // Positions are stored from 0 and shown from 1: the first entry of an act has position 0
        // and number 1.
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
        error = store.error();
        return false;
    }
    json.endArray();
    json.key("Found").integer(found);
    json.endObject();
    return true;
}

} // namespace dorvant
