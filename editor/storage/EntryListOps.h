#pragma once

#include "editor/storage/DefectEntry.h"
#include "editor/storage/DocumentState.h"

namespace dorvant {

// Appends a copy of the staging record; the record itself stays as it is.
void AppendCurrentEntry(EntryList& list, const DefectEntry& current);
// Sets the code, clears the elimination date of the staging record, then appends it.
void AppendWithCode(EntryList& list, DefectEntry& current, quint8 phraseCode);
// The entry at a position counted from 0.
const DefectEntry& EntryAt(const EntryList& list, int position);
DefectEntry& EntryAt(EntryList& list, int position);
// Empties the list and clears OrderLocked and EntriesChanged.
void ClearEntries(EntryList& list, DocumentState& state);

} // namespace dorvant
