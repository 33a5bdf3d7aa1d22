/*
 * Small operations on the entry list and the staging record that entries are copied from.
 */
#include "editor/storage/EntryListOps.h"

namespace dorvant {

void AppendCurrentEntry(EntryList& list, const DefectEntry& current)
{
    list.push_back(current);
}

void AppendWithCode(EntryList& list, DefectEntry& current, quint8 phraseCode)
{
    current.PhraseCode = phraseCode;
    current.EliminationDate = 0;
    AppendCurrentEntry(list, current);
}

const DefectEntry& EntryAt(const EntryList& list, int position)
{
    // Throws std::out_of_range for a bad position; a negative one becomes a huge size_t and throws
    // too.
    return list.at(static_cast<size_t>(position));
}

DefectEntry& EntryAt(EntryList& list, int position)
{
    return list.at(static_cast<size_t>(position));
}

void ClearEntries(EntryList& list, DocumentState& state)
{
    list.clear();
    // clear() alone keeps the capacity; this asks for the memory back.
    list.shrink_to_fit();
    state.OrderLocked = false;
    // Nothing is left that could be lost.
    state.EntriesChanged = false;
}

} // namespace dorvant
