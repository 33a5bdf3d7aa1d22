/*
 * Holds the composition input by control name and puts it back to its starting state between
 * places. Ticks are kept as a set of names and texts as a map that falls back to
 * InitialPanelText(), so an untouched PanelState already reads correctly. The interlock rules are
 * evaluated from the ticks on demand; nothing here stores an enabled state or changes a tick
 * because of one.
 */
#include "editor/composition/CompositionState.h"

#include "common/text/Cp1251.h"

namespace dorvant {

namespace {

constexpr const char* kTextControls[] = {
    "ComboBox141", "Edit231", "Edit232", "Edit233", "Edit234",  "Edit235",
    "Edit236",     "Edit237", "Edit238", "Edit239", "Edit2310", "ComboBox71",
    "ComboBox341", "Edit12",  "Edit13",  "Edit311",
};

constexpr Interlock kInterlocks[] = {
    {"CheckBox133", "CheckBox134", "CheckBox135"},
    {"ComboBox71", "CheckBox73", nullptr},
    {"Label73", "RadioBox71", nullptr},
    {"CheckBox78", "CheckBox76", nullptr},
    {"CheckBox79", "CheckBox76", nullptr},
    {"Label72", "CheckBox78", "CheckBox79"},
    {"Edit311", "CheckBox311", nullptr},
};

} // namespace

bool PanelState::isTicked(std::string_view control) const
{
    if (control == "RadioBox71") {
        return !RadioBox72;
    }
    if (control == "RadioBox72") {
        return RadioBox72;
    }
    return ticked.find(control) != ticked.end();
}

void PanelState::setTicked(std::string_view control, bool on)
{
    if (control == "RadioBox71" || control == "RadioBox72") {
        // Both buttons share one flag, so switching one off selects the other: RadioBox71 with
        // `on` false compares false == false and sets RadioBox72 to true.
        RadioBox72 = (control == "RadioBox72") == on;
        return;
    }
    if (on) {
        ticked.emplace(control);
    } else if (const auto it = ticked.find(control); it != ticked.end()) {
        ticked.erase(it);
    }
}

QByteArray PanelState::text(std::string_view control) const
{
    const auto it = texts.find(control);
    return it != texts.end() ? it->second : InitialPanelText(control);
}

void PanelState::setText(std::string_view control, const QByteArray& text)
{
    texts.insert_or_assign(std::string(control), text);
}

std::span<const char* const> PanelTextControls()
{
    return kTextControls;
}

QByteArray InitialPanelText(std::string_view control)
{
    return control == "Edit311" ? QByteArray("1") : QByteArray();
}

std::span<const Interlock> Interlocks()
{
    return kInterlocks;
}

bool InterlockEnabled(const PanelState& state, std::string_view control)
{
    // The first matching row decides, so a target needs a single row. Sources are judged by their
    // ticks, not by whether they are enabled: with CheckBox78 ticked and CheckBox76 not,
    // CheckBox78 is disabled but Label72 stays enabled.
    for (const Interlock& rule : kInterlocks) {
        if (control == rule.target) {
            return state.isTicked(rule.source) ||
                   (rule.otherSource != nullptr && state.isTicked(rule.otherSource));
        }
    }
    return true;
}

CompositionControls::CompositionControls() : Edit1(cp("Стр.")), ComboBox17(cp("ПД")) {}

const char* ResetCompositionPanel(CompositionControls& controls, bool focusPlace)
{
    PanelState& panels = controls.panels;
    panels.ticked.clear();
    panels.RadioBox72 = false;
    for (const char* name : kTextControls) {
        // The road sign number stays for the next crossing.
        if (std::string_view(name) != "ComboBox71") {
            // Texts are reset one by one because clearing the whole map would also lose
            // ComboBox71.
            panels.setText(name, InitialPanelText(name));
        }
    }
    controls.ComboBox_Dop.clear();
    controls.ComboBox_DD.clear();
    controls.ComboBox4.clear();
    controls.ComboBox41.clear();
    controls.Edit1 = cp("Стр.");
    controls.ComboBox17 = cp("ПД");
    return focusPlace ? "Edit1" : nullptr;
}

} // namespace dorvant
