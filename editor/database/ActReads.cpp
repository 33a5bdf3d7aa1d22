// Every read of the acts database, written once for both back ends.
#include "editor/database/ActStore.h"

#include "editor/database/Schema.h"
#include "editor/database/SearchText.h"
#include "editor/database/StoreCommon.h"

#include <limits>

namespace dorvant {

namespace {

const QString kReadingActs = QStringLiteral("чтение актов");
const QString kReadingEntries = QStringLiteral("чтение записей");

// The entry of a row that holds kEntryColumns from `first` on, into `e`'s buffers: a list
// reads a million rows, and a new entry per row was a fifth of its time.
void readEntry(const SqlRow& row, int first, DefectEntry& e, QByteArray& scratch)
{
    e.Place.assign(row.view(first, scratch));
    e.PhraseCode = static_cast<quint8>(row.integer(first + 1));
    e.FreeText.assign(row.view(first + 2, scratch));
    e.Deadline = static_cast<DayNumber>(row.integer(first + 3));
    e.ResponsibleIndex = static_cast<quint8>(row.integer(first + 4));
    e.ResponsibleText.assign(row.view(first + 5, scratch));
    e.EliminationDate = static_cast<DayNumber>(row.integer(first + 6));
    e.Station.assign(row.view(first + 7, scratch));
    e.SectionNo.assign(row.view(first + 8, scratch));
}

DefectEntry entryOf(const SqlRow& row, int first)
{
    DefectEntry e;
    QByteArray scratch;
    readEntry(row, first, e, scratch);
    return e;
}

QByteArray headerColumns(const char* alias)
{
    QByteArray out;
    for (const char* column : kHeaderColumns) {
        out += QByteArray(", ") + alias + column;
    }
    return out;
}

} // namespace

bool ActStore::unit(const QString& name, bool create, qint64& id)
{
    const QString what = QStringLiteral("чтение подразделений");
    const auto find = [&] {
        id = 0;
        return select(
            "SELECT id FROM units WHERE name = ?", {name},
            [&](const SqlRow& row) {
                id = row.integer(0);
                return false;
            },
            what);
    };
    if (!find()) {
        return false;
    }
    if (id != 0 || !create) {
        return true;
    }
    // Two syncs may add the same unit at once: the second finds the first's.
    return exec("INSERT INTO units (name) VALUES (?) ON CONFLICT (name) DO NOTHING", {name},
                QStringLiteral("запись подразделения")) &&
           find();
}

bool ActStore::units(std::vector<StoredUnit>& out)
{
    return select(
        "SELECT id, name FROM units", {},
        [&](const SqlRow& row) {
            out.push_back({row.integer(0), row.text(1)});
            return true;
        },
        QStringLiteral("чтение подразделений"));
}

bool ActStore::actFiles(qint64 unitId, std::vector<StoredActFile>& out)
{
    return select(
        "SELECT id, native_path, size, modified_ns, digest, error FROM acts "
        "WHERE unit_id = ?",
        {unitId},
        [&](const SqlRow& row) {
            out.push_back({row.integer(0), row.bytes(1), row.integer(2), row.integer(3),
                           row.bytes(4), row.textOrNull(5)});
            return true;
        },
        kReadingActs);
}

bool ActStore::damagedActs(
    qint64 unitId, const std::function<void(const QString& path, const QString& error)>& visit)
{
    return select(
        "SELECT path, error FROM acts WHERE unit_id = ? AND NOT archived "
        "AND error IS NOT NULL ORDER BY sort_key",
        {unitId},
        [&](const SqlRow& row) {
            visit(row.text(0), row.text(1));
            return true;
        },
        kReadingActs);
}

bool ActStore::firstOpenAct(qint64 unitId, QByteArray& sortKey, bool& found)
{
    found = false;
    sortKey.clear();
    return select(
        "SELECT sort_key FROM acts WHERE unit_id = ? AND NOT archived "
        "AND open_count > 0 ORDER BY sort_key LIMIT 1",
        {unitId},
        [&](const SqlRow& row) {
            found = true;
            sortKey = row.bytes(0);
            return false;
        },
        kReadingActs);
}

bool ActStore::entriesFrom(qint64 unitId, const QByteArray& sortKey, qint64& count)
{
    count = 0;
    return select(
        "SELECT coalesce(sum(entry_count), 0) FROM acts WHERE unit_id = ? "
        "AND archived = FALSE AND sort_key >= ?",
        {unitId, SqlValue::blob(sortKey)},
        [&](const SqlRow& row) {
            count = row.integer(0);
            return false;
        },
        kReadingActs);
}

bool ActStore::readFiltered(qint64 unitId, const QByteArray& sortKey, const EntryFilter& filter,
                            const std::function<void(const DefectEntry&, qint64 actId)>& visit)
{
    // The unit's acts in their order (acts_listed), each act's listed entries from a covering
    // index (entries_open_rows, entries_late_rows): no table page and no sort. CROSS JOIN
    // keeps SQLite's loop on the acts: with the statistics of a big table it otherwise
    // scans the open entries by deadline and sorts them.
    QByteArray sql = QByteArray("SELECT a.id, ") + kEntryColumns +
                     " FROM acts a CROSS JOIN entries e WHERE e.act_id = a.id AND a.unit_id = ? "
                     "AND a.archived = FALSE AND a.sort_key >= ? AND ";
    SqlParams params{unitId, SqlValue::blob(sortKey)};
    if (filter.eliminatedLate) {
        sql += "e.elimination_date <> 0 AND e.deadline < e.elimination_date";
    } else {
        sql += "e.elimination_date = 0 AND e.deadline BETWEEN ? AND ?";
        params.push_back(qint64(filter.from));
        params.push_back(qint64(filter.to));
    }
    sql += " ORDER BY a.sort_key, a.id, e.position";
    DefectEntry entry;
    QByteArray scratch;
    // Open entries are a few per act, found by the walk at once; a late list holds most
    // acts' entries, which a hash join and a sort hand over as fast.
    const bool walk = !filter.eliminatedLate;
    if (walk && !walkInIndexOrder(true)) {
        return false;
    }
    const bool read = select(
        sql.constData(), params,
        [&](const SqlRow& row) {
            readEntry(row, 1, entry, scratch);
            visit(entry, row.integer(0));
            return true;
        },
        kReadingEntries);
    return (!walk || walkInIndexOrder(false)) && read;
}

bool ActStore::readActs(qint64 unitId, bool wholeTree,
                        const std::function<void(ReadBackAct&)>& visit)
{
    // In one read transaction: a sync running beside it is not seen half done. The acts
    // with their entries in one statement, read a part at a time.
    QByteArray sql = "SELECT a.id, a.path, a.error" + headerColumns("a.") + ", " + kEntryColumns +
                     " FROM acts a LEFT JOIN entries e ON e.act_id = a.id WHERE a.unit_id = ?";
    if (!wholeTree) {
        sql += " AND NOT a.archived";
    }
    sql += " ORDER BY a.sort_key, a.id, e.position";
    if (!beginRead()) {
        return false;
    }
    ReadBackAct act;
    qint64 current = 0;
    bool have = false;
    constexpr int kEntry = 3 + ActHeader::FieldCount;
    const bool ok = select(
        sql.constData(), {unitId},
        [&](const SqlRow& row) {
            const qint64 id = row.integer(0);
            if (!have || id != current) {
                if (have) {
                    visit(act);
                }
                have = true;
                current = id;
                act.id = id;
                act.path = row.text(1);
                act.error = row.textOrNull(2);
                for (int i = 0; i < ActHeader::FieldCount; ++i) {
                    act.content.header.field(i) = row.bytes(3 + i);
                }
                act.content.entries.clear();
            }
            if (!row.isNull(kEntry)) { // else an act without entries
                act.content.entries.push_back(entryOf(row, kEntry));
            }
            return true;
        },
        kReadingActs);
    if (ok && have) {
        visit(act);
    }
    endRead();
    return ok;
}

bool ActStore::readDashboard(
    qint64 unitId,
    const std::function<void(const QString& path, const QString& error, DayNumber inspection)>& act,
    const std::function<void(const DefectEntry&)>& entry)
{
    const QByteArray sql = QByteArray("SELECT a.id, a.inspection_day, a.error, a.path, ") +
                           kEntryColumns +
                           " FROM acts a LEFT JOIN entries e ON e.act_id = a.id "
                           "WHERE a.unit_id = ? ORDER BY a.sort_key, a.id, e.position";
    if (!beginRead()) {
        return false;
    }
    qint64 current = 0;
    DefectEntry read;
    QByteArray scratch;
    const bool ok = select(
        sql.constData(), {unitId},
        [&](const SqlRow& row) {
            if (const qint64 id = row.integer(0); id != current) {
                current = id;
                // The path is read only for a damaged act's message.
                const bool damaged = !row.isNull(2);
                act(damaged ? row.text(3) : QString(), row.textOrNull(2),
                    DayNumber(row.integer(1)));
            }
            if (!row.isNull(4)) {
                readEntry(row, 4, read, scratch);
                entry(read);
            }
            return true;
        },
        kReadingActs);
    endRead();
    return ok;
}

bool ActStore::search(const SearchRequest& request,
                      const std::function<void(const FoundEntry&)>& visit)
{
    const QString words = NormalizeSearchText(request.words);
    if (words.isEmpty()) {
        return true; // no word: nothing holds it
    }
    QByteArray where = " WHERE a.inspection_day BETWEEN ? AND ?";
    SqlParams filter{qint64(request.from), qint64(request.to)};
    if (!request.unitIds.empty()) {
        where += " AND a.unit_id IN (?";
        where += QByteArray(", ?").repeated(qsizetype(request.unitIds.size()) - 1) + ')';
        for (const qint64 id : request.unitIds) {
            filter.push_back(id);
        }
    }
    const QByteArray order = " ORDER BY a.inspection_day DESC, a.unit_id, a.sort_key";
    // The entries found are chosen by their acts alone (`chosen` gives act and pos); only
    // those shown are read.
    const auto query = [&](const QByteArray& chosen) {
        return "SELECT a.id, u.name, a.path" + headerColumns("a.") + ", e.position, " +
               kEntryColumns + " FROM (" + chosen +
               ") top JOIN acts a ON a.id = top.act "
               "JOIN entries e ON e.act_id = top.act AND e.position = top.pos "
               "JOIN units u ON u.id = a.unit_id" +
               order + ", e.position";
    };
    std::vector<FoundEntry> rows;
    const auto read = [&](const QByteArray& sql, const SqlParams& params) {
        rows.clear();
        constexpr int kEntry = 4 + ActHeader::FieldCount;
        return select(
            sql.constData(), params,
            [&](const SqlRow& row) {
                FoundEntry& found = rows.emplace_back();
                found.actId = row.integer(0);
                found.unit = row.text(1);
                found.path = row.text(2);
                for (int i = 0; i < ActHeader::FieldCount; ++i) {
                    found.header.field(i) = row.bytes(3 + i);
                }
                found.position = row.integer(kEntry - 1);
                found.entry = entryOf(row, kEntry);
                return true;
            },
            QStringLiteral("поиск"));
    };
    if (!beginRead()) {
        return false;
    }
    // A word of many entries is found soonest in the newest acts, looking into each; a rare
    // one only from its index, all its hits first (going through every act for it took
    // minutes in PostgreSQL, and taking every hit of a common word seconds). So the newest
    // acts are tried first: when they hold a whole page of hits, that page is the answer.
    constexpr qint64 kNewestActs = 200;
    SqlParams params = filter;
    params.push_back(words);
    params.push_back(request.limit);
    bool ok =
        request.limit <= kNewestActs &&
        read(query("SELECT hit.act, hit.pos FROM (SELECT a.id, a.inspection_day, "
                   "a.unit_id, a.sort_key FROM acts a" +
                   where + order + " LIMIT " + QByteArray::number(kNewestActs) +
                   ") a JOIN {search_hits} hit ON hit.act = a.id" + order + ", hit.pos LIMIT ?"),
             params);
    if (!ok || qint64(rows.size()) < request.limit) {
        params = {words};
        params.insert(params.end(), filter.begin(), filter.end());
        params.push_back(request.limit);
        ok = read("WITH hit AS MATERIALIZED (SELECT * FROM {search_hits} h) " +
                      query("SELECT hit.act, hit.pos FROM hit JOIN acts a ON a.id = hit.act" +
                            where + order + ", hit.pos LIMIT ?"),
                  params);
    }
    endRead();
    if (ok) {
        for (const FoundEntry& found : rows) {
            visit(found);
        }
    }
    return ok;
}

// The columns a step added that only this program can fill: each act's inspection day and
// each entry's search words, from what the rows hold. Rows are updated a few hundred per
// statement, the entries read a few hundred acts at a time.
bool ActStore::fillDerived()
{
    const QString what = QStringLiteral("заполнение новых столбцов");
    std::vector<std::pair<qint64, qint64>> days; // id, day: only the acts with a date
    std::vector<qint64> ids;
    if (!select(
            "SELECT id, inspection_date FROM acts ORDER BY id", {},
            [&](const SqlRow& row) {
                ActHeader header;
                header.InspectionDate = row.bytes(1);
                ids.push_back(row.integer(0));
                if (const DayNumber day = InspectionDay(header)) {
                    days.emplace_back(row.integer(0), day);
                }
                return true;
            },
            what)) {
        return false;
    }
    constexpr std::size_t kRows = 200;
    const auto update = [&](const char* head, const char* row, const char* tail, std::size_t count,
                            const std::function<void(SqlParams&, std::size_t)>& bind) {
        for (std::size_t from = 0; from < count; from += kRows) {
            QByteArray sql = head;
            SqlParams params;
            for (std::size_t i = from; i < std::min(count, from + kRows); ++i) {
                sql += QByteArray(i == from ? "" : ", ") + row;
                bind(params, i);
            }
            if (!exec((sql + tail).constData(), params, what)) {
                return false;
            }
        }
        return true;
    };
    if (!update("UPDATE acts SET inspection_day = v.column2 FROM (VALUES ",
                "(CAST(? AS BIGINT), CAST(? AS INTEGER))", ") AS v WHERE acts.id = v.column1",
                days.size(), [&](SqlParams& p, std::size_t i) {
                    p.push_back(days[i].first);
                    p.push_back(days[i].second);
                })) {
        return false;
    }
    constexpr std::size_t kActs = 256;
    for (std::size_t from = 0; from < ids.size(); from += kActs) {
        std::vector<EntryWords> words;
        const qint64 last = ids[std::min(ids.size(), from + kActs) - 1];
        if (!select((QByteArray("SELECT e.act_id, e.position, ") + kEntryColumns +
                     " FROM entries e WHERE e.act_id BETWEEN ? AND ?")
                        .constData(),
                    {ids[from], last},
                    [&](const SqlRow& row) {
                        words.push_back(
                            {row.integer(0), row.integer(1), EntrySearchText(entryOf(row, 2))});
                        return true;
                    },
                    what) ||
            !putSearchWords(words)) {
            return false;
        }
    }
    return true;
}

bool ActStore::actById(qint64 id, StoredAct& out, bool& found)
{
    found = false;
    const QByteArray sql = "SELECT a.path, a.error, u.name, a.archived" + headerColumns("a.") +
                           ", " + kEntryColumns +
                           " FROM acts a JOIN units u ON u.id = a.unit_id"
                           " LEFT JOIN entries e ON e.act_id = a.id WHERE a.id = ?"
                           " ORDER BY e.position";
    constexpr int kEntry = 4 + ActHeader::FieldCount;
    out = {};
    out.id = id;
    return select(
        sql.constData(), {id},
        [&](const SqlRow& row) {
            if (!found) {
                found = true;
                out.path = row.text(0);
                out.error = row.textOrNull(1);
                out.unit = row.text(2);
                out.archived = row.integer(3) != 0;
                for (int i = 0; i < ActHeader::FieldCount; ++i) {
                    out.content.header.field(i) = row.bytes(4 + i);
                }
            }
            if (!row.isNull(kEntry)) {
                out.content.entries.push_back(entryOf(row, kEntry));
            }
            return true;
        },
        kReadingActs);
}

} // namespace dorvant

namespace dorvant {

bool ActStore::openEntries(qint64 unitId, DayNumber upTo,
                           const std::function<void(const OpenEntry&)>& visit)
{
    // From the index of open entries; an open entry's act is in the merged list of its unit
    // (it is at or after the first act with one), so the lists' own rule decides the rest.
    const QByteArray sql =
        QByteArray("SELECT a.id, a.path, a.inspection_day, a.station, e.position, ") +
        kEntryColumns +
        " FROM entries e JOIN acts a ON a.id = e.act_id WHERE e.unit_id = ? "
        "AND e.elimination_date = 0 AND e.deadline <= ? AND NOT a.archived "
        "ORDER BY a.sort_key, a.id, e.position";
    if (!beginRead()) {
        return false;
    }
    OpenEntry open;
    const bool ok = select(
        sql.constData(), {unitId, qint64(upTo)},
        [&](const SqlRow& row) {
            open.actId = row.integer(0);
            open.path = row.text(1);
            open.inspection = DayNumber(row.integer(2));
            open.station = row.bytes(3);
            open.position = row.integer(4);
            open.entry = entryOf(row, 5);
            visit(open);
            return true;
        },
        kReadingEntries);
    endRead();
    return ok;
}

} // namespace dorvant
