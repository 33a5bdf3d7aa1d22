/*
 * Turns the open entries of the selected units into one list of items per person. People and units
 * are read first; then each unit's entries pass through a callback that keeps the overdue and the
 * soon due, finds the responsible person and adds an item to that person's slot. The filled slots
 * reach the caller only after the last unit, so a database error on the way leaves the output
 * empty.
 */
#include "editor/reminders/Reminders.h"

#include "common/text/Cp1251.h"
#include "editor/analysis/DefectLists.h"
#include "editor/catalogue/DayOffCalendar.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/database/QueryAnswers.h"
#include "editor/reminders/People.h"
#include "editor/storage/EntryRules.h"

namespace dorvant {

bool CollectReminders(ActStore& store, const ReminderRequest& request, std::vector<Reminder>& out,
                      QString& error)
{
    static const PhraseTable phrases = PhraseTable::fromCaptionData();
    out.clear();
    std::vector<Person> people;
    std::vector<StoredUnit> units;
    if (!store.people(people)) {
        error = store.error();
        return false;
    }
    if (people.empty()) {
        return true;
    }
    if (!SelectUnits(store, {}, units, error)) {
        return false;
    }
    const PersonIndex index(people);
    // Slot i belongs to people[i]: the position found through the index picks the slot, so the
    // people must keep their order from here to the final loop.
    std::vector<Reminder> reminders(people.size());
    const DayOffCalendar& calendar = DayOffCalendar::current();
    const DayNumber dueLimit = AddWorkingDays(calendar, request.today, request.dueWithin);
    QByteArray text;
    for (const StoredUnit& unit : units) {
        // The person of each responsible text, looked up once per unit.
        QHash<QByteArray, int> personOf;
        const bool ok = store.openEntries(unit.id, dueLimit, [&](const OpenEntry& open) {
            const DefectEntry& e = open.entry;
            // The lists' own rules: overdue once today is past the deadline, due from today up
            // to the last working day ahead.
            const bool overdue = request.today > e.Deadline;
            if (!overdue && !(e.Deadline >= request.today && e.Deadline <= dueLimit)) {
                return;
            }
            // The buffer is shared by all entries and the label is appended to it, so it has to be
            // emptied first.
            text.resize(0);
            AppendResponsibleLabel(text, e);
            auto found = personOf.constFind(text);
            if (found == personOf.constEnd()) {
                // A failed search, a negative position, is stored too, so a text that matches
                // nobody is not looked up again within the unit.
                found = personOf.insert(text, index.find(unit.name, PersonNameOf(e)));
            }
            if (*found < 0) {
                return;
            }
            Reminder& reminder = reminders[std::size_t(*found)];
            ReminderItem item;
            item.unit = unit.name;
            item.actId = open.actId;
            item.actPath = open.path;
            item.inspection = open.inspection;
            item.station = fromCp1251(open.station);
            item.number = int(open.position) + 1;
            item.defect = fromCp1251(DefectText(e, phrases));
            item.place = fromCp1251(e.Station.text());
            item.deadline = e.Deadline;
            item.overdue = overdue;
            // A deadline of 0 stands for none: with any today above 0 it passes the overdue test
            // and is counted, but its days stay unset.
            if (overdue && e.Deadline != 0) {
                item.days = int(request.today - e.Deadline);
            } else if (!overdue) {
                item.days = WorkingDaysBetween(calendar, request.today, e.Deadline);
            }
            (overdue ? reminder.overdue : reminder.dueSoon) += 1;
            reminder.items.push_back(std::move(item));
        });
        if (!ok) {
            error = store.error();
            return false;
        }
    }
    for (std::size_t i = 0; i < people.size(); ++i) {
        if (!reminders[i].items.empty()) {
            reminders[i].person = people[i];
            out.push_back(std::move(reminders[i]));
        }
    }
    return true;
}

} // namespace dorvant
