#pragma once

#include "common/text/Dates.h"
#include "editor/storage/ActHeader.h"
#include "editor/storage/DefectEntry.h"

#include <QString>

// What the search finds an entry by, written by sync and compared by `query search`.
namespace dorvant {

// Lower case, "ё" as "е", the words (letters and digits) with one space between them.
QString NormalizeSearchText(const QString& text);

// The normalised words of an entry's defect text, place, station and responsible person.
QString EntrySearchText(const DefectEntry& entry);

// Each word of a normalised text stemmed by the Snowball Russian stemmer: "рельсов" and
// "рельса" become "рельс". SQLite's search index holds these.
QString StemSearchWords(const QString& normalized);

// An FTS5 query that finds every stemmed word of the text, each quoted: no word of it is
// read as an operator. Empty when the text has no word.
QString Fts5WordsQuery(const QString& normalized);

// The act's inspection day as the folder commands read it: 0 when the text is not a date.
DayNumber InspectionDay(const ActHeader& header);

// The act's entries eliminated after their deadline, as the folder commands count them (an
// entry without a deadline against the day after the inspection).
qint64 LateEntries(const ActHeader& header, const EntryList& entries);

} // namespace dorvant
