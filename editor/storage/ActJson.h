#pragma once

#include "common/text/Dates.h"
#include "editor/storage/ActFile.h"
#include "editor/storage/EntryRules.h"

#include <QJsonObject>
#include <QString>

namespace dorvant {

class PhraseTable;

// "DoneInTime", "DoneLate", "NotDone" or "Overdue".
QString StatusName(EntryStatus status);

// The act as JSON: the ten header texts, and per entry its number, its stored fields and
// its display texts. DeadlineText and Status are null when the inspection date is not a
// date; `today` drives the status rules.
QJsonObject ActToJson(const ActContent& act, const PhraseTable& phrases, DayNumber today);

// Reads the stored fields back (display fields are ignored); texts become Windows-1251 and
// are cut to their capacities as a save cuts them. False with `error` naming the field
// that is wrong; `out` is then untouched.
bool ActFromJson(const QJsonObject& json, ActContent& out, QString& error);

} // namespace dorvant
