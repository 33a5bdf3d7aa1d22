#pragma once

#include "common/text/Dates.h"
#include "editor/composition/CompositionState.h"
#include "editor/storage/ActFile.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace dorvant {

// One press of "Далее" captured elsewhere: the controls it gives a value. A control it does
// not give keeps what the window would show at that moment: its initial value, or, after an
// earlier press, what the reset left (the kilometre and the road sign number stay).
struct Press
{
    std::optional<QByteArray> Edit1;
    std::optional<int> SpinEdit1;
    std::optional<QByteArray> ComboBox4;
    std::optional<QByteArray> ComboBox41;
    std::optional<QByteArray> ComboBox17;
    std::optional<QByteArray> ComboBox_Dop;
    std::optional<QByteArray> ComboBox_DD;
    std::set<std::string, std::less<>> ticked;
    std::optional<bool> RadioBox72;
    std::map<std::string, QByteArray, std::less<>> texts;
};

// The input of a composition: the act header and the presses in order.
struct ComposeInput
{
    ActHeader header;
    std::vector<Press> presses;
};

// Reads one press. Unknown fields, check box and text control names, and values of the wrong
// type are refused: false, and `error` names the field below `where` ("presses[0]").
bool ReadPressJson(const QJsonObject& json, const QString& where, Press& out, QString& error);

// Reads {"header": {...}, "presses": [...]}. The header holds the ten header texts by their
// act JSON names; a missing text is empty, a missing inspection date is `today` as a fresh
// window shows it. Nothing is run; every press is checked before the first one runs.
bool ReadComposeInput(const QJsonObject& json, DayNumber today, ComposeInput& out, QString& error);

// The header texts into the controls that hold them, and back (the posts of the commission
// are no composition controls and stay in `header`).
void HeaderToControls(const ActHeader& header, CompositionControls& controls);
void ControlsToHeader(const CompositionControls& controls, ActHeader& header);

// Puts the values a press gives onto the controls.
void ApplyPress(const Press& press, CompositionControls& controls);

struct PressRunResult
{
    ActContent act;      // the header as the controls hold it, and the entries composed
    int pressesDone = 0; // presses that composed before the run stopped
    bool failed = false;
    QString message;             // why the press `pressesDone` refused or ended
    const char* focus = nullptr; // the control the window would focus, or nullptr
};

// Runs the presses in order on one act as the window does: every press normalises the header,
// composes, and resets the panels for the next one. The first press whose check fails (or
// whose inspection date is no date) stops the run; what the earlier presses composed stays.
// Nothing is learned.
PressRunResult RunPresses(const ComposeInput& input);

} // namespace dorvant
