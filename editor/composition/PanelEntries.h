#pragma once

#include "common/text/Dates.h"
#include "editor/composition/CompositionState.h"
#include "editor/storage/DefectEntry.h"

namespace dorvant {

// Appends one entry per ticked phrase of the turnout panel, row by row, each with the
// deadline of its row counted from the inspection date. The shared fields of `current`
// (place, responsible, station, section) are set by the caller.
void ComposeTurnoutEntries(DayNumber inspection, const PanelState& panel, DefectEntry& current,
                           EntryList& list);

// The same for the track panel. With an empty place edit the crossing rows get the place
// prefix "Переезд "; `current.Place` is as it was afterwards.
void ComposeTrackEntries(DayNumber inspection, const QByteArray& placeEdit, const PanelState& panel,
                         DefectEntry& current, EntryList& list);

// The texts of the track panel's composed entries (Windows-1251), from the captions of the
// panel and its state.
QByteArray RoadSignText(const PanelState& panel);
QByteArray SlabText(const PanelState& panel);
QByteArray GuardRailText(const PanelState& panel);
QByteArray BasePlateText(const PanelState& panel);
QByteArray ClusterText(const PanelState& panel);
// The deadline offset of a cluster of bad sleepers: the bigger, the sooner.
int ClusterDays(const PanelState& panel);

} // namespace dorvant
