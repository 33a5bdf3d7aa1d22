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

// The entry of a row that holds kEntryColumns from `first` on.
DefectEntry entryOf(const SqlRow& row, int first)
{
    DefectEntry e;
    e.Place = row.bytes(first);
    e.PhraseCode = static_cast<quint8>(row.integer(first + 1));
    e.FreeText = row.bytes(first + 2);
    e.Deadline = static_cast<DayNumber>(row.integer(first + 3));
    e.ResponsibleIndex = static_cast<quint8>(row.integer(first + 4));
    e.ResponsibleText = row.bytes(first + 5);
    e.EliminationDate = static_cast<DayNumber>(row.integer(first + 6));
    e.Station = row.bytes(first + 7);
    e.SectionNo = row.bytes(first + 8);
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
        "AND NOT archived AND sort_key >= ?",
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
    QByteArray sql = QByteArray("SELECT a.id, ") + kEntryColumns +
                     " FROM entries e JOIN acts a ON a.id = e.act_id WHERE e.unit_id = ? "
                     "AND NOT a.archived AND a.sort_key >= ? AND ";
    SqlParams params{unitId, SqlValue::blob(sortKey)};
    if (filter.eliminatedLate) {
        sql += "e.elimination_date <> 0 AND e.deadline < e.elimination_date";
    } else {
        sql += "e.elimination_date = 0 AND e.deadline BETWEEN ? AND ?";
        params.push_back(qint64(filter.from));
        params.push_back(qint64(filter.to));
    }
    sql += " ORDER BY a.sort_key, a.id, e.position";
    return select(
        sql.constData(), params,
        [&](const SqlRow& row) {
            visit(entryOf(row, 1), row.integer(0));
            return true;
        },
        kReadingEntries);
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
                entry(entryOf(row, 4));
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
    if (NormalizeSearchText(request.words).isEmpty()) {
        return true; // no word: nothing holds it
    }
    // The entries found are chosen by their acts alone; only those shown are read.
    QByteArray sql = "SELECT a.id, u.name, a.path" + headerColumns("a.") + ", e.position, " +
                     kEntryColumns +
                     " FROM (SELECT hit.act, hit.pos FROM {search_hits} hit "
                     "JOIN acts a ON a.id = hit.act WHERE a.inspection_day BETWEEN ? AND ?";
    SqlParams params{NormalizeSearchText(request.words), qint64(request.from), qint64(request.to)};
    if (!request.unitIds.empty()) {
        sql += " AND a.unit_id IN (?";
        sql += QByteArray(", ?").repeated(qsizetype(request.unitIds.size()) - 1) + ')';
        for (const qint64 id : request.unitIds) {
            params.push_back(id);
        }
    }
    const char* const order = " ORDER BY a.inspection_day DESC, a.unit_id, a.sort_key, ";
    sql += order +
           QByteArray("hit.pos LIMIT ?) top JOIN acts a ON a.id = top.act "
                      "JOIN entries e ON e.act_id = top.act AND e.position = top.pos "
                      "JOIN units u ON u.id = a.unit_id") +
           order + "e.position";
    params.push_back(request.limit);
    if (!beginRead()) {
        return false;
    }
    FoundEntry found;
    constexpr int kEntry = 4 + ActHeader::FieldCount;
    const bool ok = select(
        sql.constData(), params,
        [&](const SqlRow& row) {
            found.actId = row.integer(0);
            found.unit = row.text(1);
            found.path = row.text(2);
            for (int i = 0; i < ActHeader::FieldCount; ++i) {
                found.header.field(i) = row.bytes(3 + i);
            }
            found.position = row.integer(kEntry - 1);
            found.entry = entryOf(row, kEntry);
            visit(found);
            return true;
        },
        QStringLiteral("поиск"));
    endRead();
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
