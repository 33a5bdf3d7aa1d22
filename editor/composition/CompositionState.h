#pragma once

#include <QByteArray>

#include <functional>
#include <map>
#include <set>
#include <span>
#include <string>
#include <string_view>

namespace dorvant {

// The ticks, the radio choice and the texts of the two composition panels, by the controls'
// names. This is what the composition reads; the panels fill it from their controls, and
// dorvant-cli from its input.
struct PanelState
{
    std::set<std::string, std::less<>> ticked; // check boxes that are ticked
    bool RadioBox72 = false; // "Заменить" selected instead of "Уложить"
    // Windows-1251; a control without an entry holds its initial text.
    std::map<std::string, QByteArray, std::less<>> texts;

    // RadioBox71 and RadioBox72 answer for the radio pair.
    bool isTicked(std::string_view control) const;
    void setTicked(std::string_view control, bool on);
    QByteArray text(std::string_view control) const;
    void setText(std::string_view control, const QByteArray& text);
};

// The edits and editable boxes of the panels whose texts the composition reads.
std::span<const char* const> PanelTextControls();
// The text a panel control holds initially (Windows-1251).
QByteArray InitialPanelText(std::string_view control);

// A control whose enabled state follows the ticks of one or two boxes: it is enabled exactly
// when one of them is ticked (selected, for RadioBox71). Disabling never unticks.
struct Interlock
{
    const char* target;
    const char* source;
    const char* otherSource; // nullptr when there is one source
};
std::span<const Interlock> Interlocks();
// The enabled state of a control under the interlocks; controls outside them are always
// enabled.
bool InterlockEnabled(const PanelState& state, std::string_view control);

// The controls of the main window that "Далее" reads and writes in act editing mode, as
// texts (Windows-1251) and values.
struct CompositionControls
{
    // Act header.
    QByteArray DateEdit1;
    QByteArray ComboBoxNO;
    QByteArray ComboBox2;
    QByteArray Edit6;
    QByteArray Edit4;
    QByteArray ComboBox7;
    QByteArray ComboBox8;
    // Place row.
    QByteArray Edit1;
    int SpinEdit1 = 0;
    QByteArray ComboBox4;
    QByteArray ComboBox41;
    QByteArray ComboBox17;
    // Additional defect.
    QByteArray ComboBox_Dop;
    QByteArray ComboBox_DD;

    PanelState panels;

    // The place edit and the responsible box as a fresh window shows them.
    CompositionControls();
};

// Clears the composition controls for the next place: every tick, "Уложить" selected, the
// measured values, pickets and the additional defect emptied, Edit311 "1", Edit1 "Стр.",
// ComboBox17 "ПД". The kilometre, the road sign number and the header stay. Returns the
// control to focus: Edit1 when `focusPlace` is set, otherwise nullptr.
const char* ResetCompositionPanel(CompositionControls& controls, bool focusPlace);

} // namespace dorvant
