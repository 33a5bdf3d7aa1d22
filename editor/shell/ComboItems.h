#pragma once

#include <QString>

class QComboBox;

namespace dorvant {

// Whether the form marks a drop-down list as sorted (the dynamic property "sorted").
bool IsSortedCombo(const QComboBox* box);

// Adds an item to a drop-down list without touching the text the box shows (Qt would show
// the first item of an empty list). A sorted box keeps its items in the order of the user's
// language, ignoring letter case; others append.
void AddComboItem(QComboBox* box, const QString& text);

// Empties the drop-down list and keeps the text the box shows.
void ClearComboItems(QComboBox* box);

} // namespace dorvant
