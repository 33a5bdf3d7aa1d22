#pragma once

#include "common/text/Dates.h"
#include "editor/database/ActStore.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <vector>

// Who is reminded of what: each person with an address gets the entries not eliminated of
// which they are the responsible person, those of the lists `overdue` and `due` (with the
// installed calendar), grouped by unit and act.
namespace dorvant {

struct ReminderItem
{
    QString unit;
    qint64 actId = 0;
    QString actPath;
    DayNumber inspection = 0;
    QString station; // of the act
    int number = 0;  // of the entry in its act
    QString defect;
    QString place; // the entry's station, as the lists group them
    DayNumber deadline = 0;
    bool overdue = false;
    // Days past the deadline when overdue, working days left when due; none without a
    // deadline.
    std::optional<int> days;
};

struct Reminder
{
    Person person;
    std::vector<ReminderItem> items; // by unit (by name), then act (scan order)
    int overdue = 0;
    int dueSoon = 0;
};

struct ReminderRequest
{
    DayNumber today = 0;
    int dueWithin = 3; // working days ahead, as `due --days`
};

// One reminder per person with something to say, in the order of the people (by name and
// unit). False with `error` when the database failed.
bool CollectReminders(ActStore& store, const ReminderRequest& request, std::vector<Reminder>& out,
                      QString& error);

} // namespace dorvant
