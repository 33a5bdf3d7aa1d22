/*
 * Turns the filled-in controls into list entries in one pass. Checks on place, pickets, term and
 * header refuse with a message and a control to focus; the fields shared by the entries go into
 * `current`, the turnout or track composer works from the panels, and the additional defect is
 * appended last. The shared fields have to be set before anything is appended. A later refusal can
 * leave `current.Place` and other shared fields already changed.
 */
#include "editor/composition/ComposeDefects.h"

#include "common/text/Cp1251.h"
#include "editor/catalogue/CapitaliseFirst.h"
#include "editor/catalogue/Deadlines.h"
#include "editor/composition/PanelEntries.h"
#include "editor/composition/PlaceText.h"
#include "editor/storage/EntryListOps.h"
#include "editor/storage/EntryRules.h"

namespace dorvant {

namespace {

constexpr int kExtraDefectCapacity = 250;

ComposeOutcome refuse(const char* message, const char* focus)
{
    return {false, cp(message), focus};
}

// "луговая - озёрная" reads "Луговая - Озёрная": the second station is capitalised too.
QByteArray capitaliseStretch(const QByteArray& station)
{
    // With "Луговая - озёрная" the dash is found at 7, so the first 10 characters stay and
    // "озёрная" is capitalised. Only the first " - " counts, and a station with nothing after it
    // is returned as it is.
    const qsizetype dash = station.indexOf(" - ");
    if (dash < 0 || dash + 3 >= station.size()) {
        return station;
    }
    return station.left(dash + 3) + CapitaliseFirst(station.mid(dash + 3));
}

// A listed post is stored by its index alone, leaving ResponsibleText as it was;
// ResponsiblePostCount, one past the last index, marks a typed text.
void setResponsible(const QByteArray& typed, DefectEntry& current)
{
    for (int index = 0; index < ResponsiblePostCount; ++index) {
        if (typed == ResponsiblePost(index)) {
            current.ResponsibleIndex = static_cast<quint8>(index);
            return;
        }
    }
    current.ResponsibleText = typed;
    current.ResponsibleIndex = ResponsiblePostCount;
}

} // namespace

ComposeOutcome ComposeDefects(CompositionControls& controls, DefectEntry& current, EntryList& list,
                              DocumentState& state, const ComposeHooks& hooks)
{
    if ((controls.Edit1 == cp("Стр.") || controls.Edit1.isEmpty()) &&
        controls.ComboBox4.isEmpty()) {
        return refuse("Отсутствует место недостатков.", "Edit1");
    }
    if (!controls.ComboBox4.isEmpty() && controls.ComboBox4 == controls.ComboBox41) {
        return refuse("Равные пикеты.", "ComboBox41");
    }
    const bool turnout = PlaceIsTurnout(controls.Edit1);
    current.Place =
        PlaceText(controls.Edit1, controls.SpinEdit1, controls.ComboBox4, controls.ComboBox41);
    if (!controls.ComboBox_Dop.isEmpty() && controls.ComboBox_DD.isEmpty()) {
        return refuse("Не указан срок исполнения для дополнительного пункта.", "ComboBox_DD");
    }
    setResponsible(controls.ComboBox17, current);
    current.EliminationDate = 0;

    const QByteArray station = CapitaliseFirst(controls.ComboBox2);
    if (station.isEmpty() || controls.Edit6.isEmpty() || controls.ComboBoxNO.isEmpty()) {
        return refuse("Не указаны станция/перегон проверки или ПД.", "ComboBox2");
    }
    controls.ComboBox2 = capitaliseStretch(station);

    const DayNumber inspection = parseShortDate(controls.DateEdit1);

    current.Station = controls.ComboBox2;
    current.SectionNo = controls.ComboBoxNO;
    // Also when nothing follows: the header was normalised.
    state.Modified = true;
    for (QByteArray* name :
         {&controls.ComboBox7, &controls.Edit4, &controls.ComboBox8, &controls.Edit6}) {
        *name = CapitaliseFirst(*name);
    }

    const std::size_t countBefore = list.size();
    if (turnout) {
        ComposeTurnoutEntries(inspection, controls.panels, current, list);
    } else {
        ComposeTrackEntries(inspection, controls.Edit1, controls.panels, current, list);
    }

    if (!controls.ComboBox_Dop.isEmpty()) {
        current.PhraseCode = 0;
        // A text of 249 characters without a full stop gains one and fills the 250; one of 250
        // without it stays as it is, since the added stop is cut off again.
        QByteArray text = CapitaliseFirst(controls.ComboBox_Dop).left(kExtraDefectCapacity);
        if (!text.endsWith('.')) {
            text = (text + '.').left(kExtraDefectCapacity);
        }
        current.FreeText = text;
        current.Deadline = WorkdayDeadline(inspection, TermDays(controls.ComboBox_DD));
        AppendCurrentEntry(list, current);
        // The hook receives the text as typed, not the capitalised and cut version stored in the
        // entry.
        if (hooks.learnExtraDefect) {
            hooks.learnExtraDefect(controls.ComboBox_Dop, current.Deadline, inspection);
        }
    }
    if (list.size() > countBefore) {
        state.EntriesChanged = true;
    }
    if (hooks.setRowCount) {
        hooks.setRowCount();
    }
    // Reached only on success, so after a refusal the input is still there to correct.
    return {true, QByteArray(), ResetCompositionPanel(controls, true)};
}

} // namespace dorvant
