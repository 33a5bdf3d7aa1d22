/*
 * Builds the data that PostgreSQL's COPY takes for acts and for their entries. An act is a text
 * line: tab-separated columns closed by a newline. An entry is a binary row: a field count, then
 * each field after its length, with one header before the first row and one end mark after the
 * last. Rows are appended to the caller's buffer, so many can be gathered before a send.
 */
#include "editor/database/PostgresCopy.h"

#include "editor/database/Schema.h"
#include "editor/database/SearchText.h"

#include <QtEndian>

namespace dorvant {

namespace {

// A text in COPY's text format: the characters it gives a meaning escaped.
void appendCopyText(QByteArray& line, const QString& text)
{
    // Going byte by byte is enough: in UTF-8 each byte of a multibyte character is 0x80 or above,
    // so none can look like a backslash or a tab.
    for (const char c : text.toUtf8()) {
        switch (c) {
        case '\\':
            line += "\\\\";
            break;
        case '\t':
            line += "\\t";
            break;
        case '\n':
            line += "\\n";
            break;
        case '\r':
            line += "\\r";
            break;
        default:
            line += c;
        }
    }
}

void appendCopyBytes(QByteArray& line, const QByteArray& bytes)
{
    // In COPY's text format a backslash is doubled: "\\x" reaches bytea as "\x".
    line += "\\\\x";
    line += bytes.toHex();
}

// COPY's binary format: big-endian numbers, each field after its length.
template <typename T> void appendNumber(QByteArray& out, T value)
{
    char bytes[sizeof(T)];
    qToBigEndian<T>(value, bytes);
    out.append(bytes, sizeof(T));
}

template <typename T> void appendField(QByteArray& out, T value)
{
    // A qint16 of 5 goes as 00 00 00 02 00 05: four bytes of length, then the value.
    appendNumber<qint32>(out, sizeof(T));
    appendNumber<T>(out, value);
}

void appendField(QByteArray& out, const QByteArray& bytes)
{
    appendNumber<qint32>(out, qint32(bytes.size()));
    out += bytes;
}

} // namespace

void AppendActCopyLine(QByteArray& line, qint64 actId, qint64 unitId, const ActRecord& act,
                       qint64 entries, qint64 open, qint64 late)
{
    line += QByteArray::number(actId);
    line += '\t';
    line += QByteArray::number(unitId);
    line += '\t';
    appendCopyText(line, act.path);
    line += '\t';
    appendCopyBytes(line, act.nativePath);
    line += '\t';
    appendCopyBytes(line, act.sortKey);
    line += act.archived ? "\tt\t" : "\tf\t";
    line += QByteArray::number(act.size);
    line += '\t';
    line += QByteArray::number(act.modifiedNs);
    line += '\t';
    appendCopyBytes(line, act.digest);
    line += '\t';
    // A null error becomes SQL NULL, an empty one an empty string. A text that itself reads \N has
    // its backslash doubled, so it is not taken for NULL.
    if (act.error.isNull()) {
        line += "\\N";
    } else {
        appendCopyText(line, act.error);
    }
    for (int i = 0; i < ActHeader::FieldCount; ++i) {
        line += '\t';
        appendCopyBytes(line, act.header.field(i));
    }
    // The list needs one element type, hence the cast of the day.
    for (const qint64 number : {entries, open, qint64(InspectionDay(act.header)), late}) {
        line += '\t';
        line += QByteArray::number(number);
    }
    line += '\n';
}

QByteArray EntryCopyHeader()
{
    // The length is given because the signature ends in a zero byte, which strlen would leave out.
    QByteArray data("PGCOPY\n\xff\r\n\0", 11);
    appendNumber<qint32>(data, 0); // flags
    appendNumber<qint32>(data, 0); // header extension
    return data;
}

void AppendEntryCopyEnd(QByteArray& data)
{
    // -1 stands where a row would have its field count.
    appendNumber<qint16>(data, -1);
}

void AppendEntryCopyRow(QByteArray& chunk, qint64 actId, qint64 unitId, qint32 position,
                        const DefectEntry& e)
{
    // The extra field is search_text, sent last. The explicit types below fix the width sent,
    // whatever the member's own type: the server refuses a number whose length does not fit its
    // column.
    appendNumber<qint16>(chunk, kEntryInsertColumnCount + 1);
    appendField<qint64>(chunk, actId);
    appendField<qint64>(chunk, unitId);
    appendField<qint32>(chunk, position);
    appendField(chunk, e.Place.text());
    appendField<qint16>(chunk, e.PhraseCode);
    appendField(chunk, e.FreeText.text());
    appendField<qint32>(chunk, e.Deadline);
    appendField<qint16>(chunk, e.ResponsibleIndex);
    appendField(chunk, e.ResponsibleText.text());
    appendField<qint32>(chunk, e.EliminationDate);
    appendField(chunk, e.Station.text());
    appendField(chunk, e.SectionNo.text());
    appendField(chunk, EntrySearchText(e).toUtf8());
}

} // namespace dorvant
