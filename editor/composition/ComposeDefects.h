#pragma once

#include "common/text/Dates.h"
#include "editor/composition/CompositionState.h"
#include "editor/storage/DefectEntry.h"
#include "editor/storage/DocumentState.h"

#include <QByteArray>

#include <functional>

namespace dorvant {

// What "Далее" hands to the parts that build on it; either may be left empty.
struct ComposeHooks
{
    // The typed additional defect (Windows-1251), its deadline and the inspection date.
    std::function<void(const QByteArray& typedText, DayNumber deadline, DayNumber inspection)>
        learnExtraDefect;
    // The list is to show the new number of entries.
    std::function<void()> setRowCount;
};

struct ComposeOutcome
{
    bool composed = false;       // false: a check refused and nothing changed in the list
    QByteArray message;          // the refusal (Windows-1251), shown with the warning beep
    const char* focus = nullptr; // the control to focus afterwards, or nullptr
};

// "Далее" in act editing mode on the window's controls: checks the input, sets the fields
// the entries of this place share, appends the panel's entries and the additional defect,
// and resets the panels in `controls`. Header fields are normalised in `controls`.
// An inspection date that is no date throws InvalidDateError; by then ComboBox2 has been
// normalised, and nothing has been appended.
ComposeOutcome ComposeDefects(CompositionControls& controls, DefectEntry& current, EntryList& list,
                              DocumentState& state, const ComposeHooks& hooks = {});

} // namespace dorvant
