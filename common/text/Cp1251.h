#pragma once

#include <QByteArray>
#include <QString>

// Windows-1251 is the code page of every text the logic keeps. Unicode appears only at
// the edges (widgets, XML, JSON, console); these helpers are the only way across.
namespace dorvant {

// Unicode to Windows-1251; a character the code page cannot hold becomes "?".
QByteArray toCp1251(const QString& text);
QString fromCp1251(const QByteArray& bytes);
// The character a byte stands for, as fromCp1251 decodes it.
char16_t unicodeOfCp1251(unsigned char byte);
// The byte of a character, or -1 when the code page has none (toCp1251 writes "?").
int cp1251OfUnicode(char16_t unit);
// Appends the text as UTF-8, as fromCp1251(bytes).toUtf8() gives it, without the detour.
void appendCp1251AsUtf8(QByteArray& out, QByteArrayView bytes);

// Shorthand for literals written in UTF-8 source files.
inline QByteArray cp(const char* utf8) { return toCp1251(QString::fromUtf8(utf8)); }

// Upper/lower-casing of one Windows-1251 byte: Latin, а..я, ё and the other Cyrillic
// letters of the code page; everything else is returned unchanged.
char upperCp1251(char c);
char lowerCp1251(char c);
QByteArray upperCp1251(const QByteArray& text);
QByteArray lowerCp1251(const QByteArray& text);

} // namespace dorvant
