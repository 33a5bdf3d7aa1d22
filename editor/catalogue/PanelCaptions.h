#pragma once

#include <span>

namespace dorvant {

// A control of the composition panels and its caption (UTF-8).
struct ControlCaption
{
    const char* name;
    const char* caption;
};

std::span<const ControlCaption> PanelCaptions();
// The caption of a control, or nullptr when the control has none in the data.
const char* PanelCaption(const char* controlName);
// The items (UTF-8) of a drop-down box of the panels; empty for any other control.
std::span<const char* const> PanelItems(const char* controlName);

} // namespace dorvant
