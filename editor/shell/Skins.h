#pragma once

#include <QFont>
#include <QPalette>
#include <QStringList>

namespace dorvant {

// The 27 skins of the window, in their stored order; `SkinIndex` selects one.
constexpr int SkinCount = 27;
// The skin the window starts with, and keeps while the settings name no skin.
constexpr int DefaultSkinIndex = 26;

const QStringList& SkinNames();
bool IsSkinIndex(int index);

// Our own look of each skin: a Qt style and a palette.
QString SkinStyleName(int index);
QPalette SkinPalette(int index);

// The one font of the editor, in pixels so that the fixed layout of the window holds on any
// screen: Liberation Sans has the metrics of the fonts the window was laid out for.
QFont EditorFont();
void InstallEditorFont();

// Puts the look of a skin on the whole application at once; an index outside 0..26 changes
// nothing and gives false.
bool ApplySkinLook(int index);

} // namespace dorvant
