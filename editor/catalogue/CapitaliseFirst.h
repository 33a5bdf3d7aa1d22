#pragma once

#include <QByteArray>

namespace dorvant {

// The text with its first letter upper-cased (Windows-1251). Texts under 3 bytes stay as
// they are; leading blanks, ".", "," and "-" are dropped; a text of separators only gives
// its first character.
QByteArray CapitaliseFirst(const QByteArray& text);

} // namespace dorvant
