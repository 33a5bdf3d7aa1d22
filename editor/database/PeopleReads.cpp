// The responsible people's addresses and the reminders sent to them, written once for both
// back ends.
#include "editor/database/ActStore.h"

namespace dorvant {

namespace {

// These texts go last into select and exec to name the operation; PgConnection, for one, puts such
// a text before the server's message as "text: message".
const QString kReadingPeople = QStringLiteral("чтение адресов ответственных");
const QString kWritingPeople = QStringLiteral("запись адреса ответственного");
const QString kReminders = QStringLiteral("отметки о напоминаниях");

} // namespace

// The braces follow the field order of Person, so the columns of the SELECT must keep that order
// too. On false the list may hold the rows read before the failure.
bool ActStore::people(std::vector<Person>& out)
{
    out.clear();
    return select(
        "SELECT name, unit_name, email FROM people ORDER BY name, unit_name", {},
        [&](const SqlRow& row) {
            out.push_back({row.text(0), row.text(1), row.text(2)});
            return true;
        },
        kReadingPeople);
}

namespace {

// `excluded` is the row that the INSERT tried to add. The conflict target needs a unique key on
// (name, unit_name); a person known in another unit is therefore a separate row.
const char* const kUpsertPerson =
    "INSERT INTO people (name, unit_name, email) VALUES (?, ?, ?) "
    "ON CONFLICT (name, unit_name) DO UPDATE SET email = excluded.email";

} // namespace

// The upsert can't tell an insert from an update, so the SELECT asks first, in the same
// transaction. `added` means something only when the call returns true.
bool ActStore::putPerson(const Person& person, bool& added)
{
    added = false;
    return inTransaction([&] {
        bool found = false;
        if (!select(
                "SELECT 1 FROM people WHERE name = ? AND unit_name = ?", {person.name, person.unit},
                [&](const SqlRow&) {
                    found = true;
                    // One row settles the question: false here ends the reading and is not an
                    // error.
                    return false;
                },
                kReadingPeople) ||
            !exec(kUpsertPerson, {person.name, person.unit, person.email}, kWritingPeople)) {
            return false;
        }
        added = !found;
        return true;
    });
}

// All or none are stored. A pair that comes twice in the list keeps its last email, and people
// absent from the list stay in the table.
bool ActStore::putPeople(const std::vector<Person>& people)
{
    return inTransaction([&] {
        for (const Person& person : people) {
            if (!exec(kUpsertPerson, {person.name, person.unit, person.email}, kWritingPeople)) {
                return false;
            }
        }
        return true;
    });
}

// An unknown person is no error: the DELETE then matches nothing, and the call returns true with
// `removed` false.
bool ActStore::removePerson(const QString& name, const QString& unit, bool& removed)
{
    removed = false;
    return inTransaction([&] {
        return select(
                   "SELECT 1 FROM people WHERE name = ? AND unit_name = ?", {name, unit},
                   [&](const SqlRow&) {
                       removed = true;
                       return false;
                   },
                   kReadingPeople) &&
               exec("DELETE FROM people WHERE name = ? AND unit_name = ?", {name, unit},
                    kWritingPeople);
    });
}

bool ActStore::responsibleUses(bool openOnly,
                               const std::function<void(const ResponsibleUse&)>& visit)
{
    QByteArray sql = "SELECT DISTINCT u.name, e.responsible_index, e.responsible_text, "
                     "e.section_no FROM entries e JOIN units u ON u.id = e.unit_id";
    if (openOnly) {
        sql += " WHERE e.elimination_date = 0";
    }
    // One object serves all rows, so `visit` must copy what it wants to keep. Only the unit and
    // three fields of the entry are filled; DISTINCT gives a combination once, however many
    // entries share it.
    ResponsibleUse use;
    return select(
        sql.constData(), {},
        [&](const SqlRow& row) {
            use.unit = row.text(0);
            use.entry.ResponsibleIndex = static_cast<quint8>(row.integer(1));
            use.entry.ResponsibleText = row.bytes(2);
            use.entry.SectionNo = row.bytes(3);
            visit(use);
            return true;
        },
        QStringLiteral("чтение ответственных"));
}

bool ActStore::reminders(DayNumber day, std::vector<ReminderRecord>& out)
{
    out.clear();
    return select(
        "SELECT person_name, unit_name, day, email, state, answer, at FROM reminders "
        "WHERE day = ? ORDER BY person_name, unit_name",
        {qint64(day)},
        [&](const SqlRow& row) {
            out.push_back({row.text(0), row.text(1), DayNumber(row.integer(2)), row.text(3),
                           row.text(4), row.text(5), row.integer(6)});
            return true;
        },
        kReminders);
}

// The key is person, unit and day, so another day gets its own row. When the stored state is
// 'sent' the WHERE skips the update, and the call still succeeds with the old row kept.
bool ActStore::putReminder(const ReminderRecord& r)
{
    // A refusal never replaces a message sent the same day.
    return exec("INSERT INTO reminders (person_name, unit_name, day, email, state, answer, at) "
                "VALUES (?, ?, ?, ?, ?, ?, ?) ON CONFLICT (person_name, unit_name, day) "
                "DO UPDATE SET email = excluded.email, state = excluded.state, "
                "answer = excluded.answer, at = excluded.at WHERE reminders.state <> 'sent'",
                {r.name, r.unit, qint64(r.day), r.email, r.state, r.answer, r.at}, kReminders);
}

} // namespace dorvant
