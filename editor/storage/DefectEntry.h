#pragma once

#include "common/text/CountedString.h"
#include "common/text/Dates.h"

#include <QtGlobal>

#include <vector>

namespace dorvant {

// One defect of an act. Texts are Windows-1251 and cut to their capacities on assignment.
struct DefectEntry
{
    CountedString<150> Place;
    quint8 PhraseCode = 0;
    CountedString<250> FreeText;
    DayNumber Deadline = 0; // 0 = none
    quint8 ResponsibleIndex = 0;
    CountedString<150> ResponsibleText;
    DayNumber EliminationDate = 0; // 0 = not eliminated
    CountedString<150> Station;
    CountedString<2> SectionNo;

    bool operator==(const DefectEntry&) const = default;
};

// Position + 1 is the defect's number in every document.
using EntryList = std::vector<DefectEntry>;

// Whether an entry of this code stores and shows its FreeText.
inline bool usesFreeText(int phraseCode) { return phraseCode == 0 || (phraseCode >= 82 && phraseCode <= 93); }
// Whether an entry of this responsible index stores its ResponsibleText.
inline bool usesResponsibleText(int responsibleIndex) { return responsibleIndex >= 5; }

} // namespace dorvant
