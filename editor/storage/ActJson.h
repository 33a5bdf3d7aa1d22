#pragma once

#include "common/text/Dates.h"
#include "editor/storage/ActFile.h"
#include "editor/storage/EntryRules.h"

#include <QJsonObject>
#include <QString>

class QIODevice;

namespace dorvant {

class JsonStream;
class PhraseTable;

// "DoneInTime", "DoneLate", "NotDone" or "Overdue".
QString StatusName(EntryStatus status);

// The act as JSON: the ten header texts, and per entry its number, its stored fields and
// its display texts. DeadlineText and Status are null when the inspection date is not a
// date; `today` drives the status rules. A text the record does not store (the free text
// of a catalogue phrase, the name of a responsible given by post) is empty, as the file
// would give it back.
void WriteActJson(JsonStream& json, const ActContent& act, const PhraseTable& phrases,
                  DayNumber today);

// The same an entry at a time, for an act whose entries are not all in memory: the
// constructor opens the document, entry() writes the next entry, finish() closes it.
class ActJsonWriter
{
public:
    // `header` and `phrases` must outlive the writer.
    ActJsonWriter(JsonStream& json, const ActHeader& header, const PhraseTable& phrases,
                  DayNumber today);
    void entry(const DefectEntry& entry);
    void finish();

private:
    JsonStream& m_json;
    const ActHeader& m_header;
    const PhraseTable& m_phrases;
    DayNumber m_today;
    DayNumber m_inspection = 0;
    bool m_haveInspection = false;
    qint64 m_number = 0;
    // One buffer for every display text.
    QByteArray m_scratch;
};
// The same as a document tree.
QJsonObject ActToJson(const ActContent& act, const PhraseTable& phrases, DayNumber today);

// Reads the stored fields back (display fields are ignored); texts become Windows-1251 and
// are cut to their capacities as a save cuts them. False with `error` naming the field
// that is wrong; `out` is then untouched. The object goes through the reader below.
bool ActFromJson(const QJsonObject& json, ActContent& out, QString& error);

// The act from a JSON text as `dorvant-cli convert` reads it, token by token without holding
// the text or a document tree (common/text/JsonTokenizer): it takes what QJsonDocument
// takes, members in any order, a repeated key with its last value. Each message names
// `fileName` ("Файл «...» не является JSON: <Qt's reason> (байт N)", "Файл «...»: <field>:
// ..."); a field's message comes only once the whole text is known to be JSON.
bool ReadActJson(QIODevice& device, const QString& fileName, ActContent& out, QString& error);
// The same from a file, or a message when it cannot be opened.
bool ReadActJsonFile(const QString& path, ActContent& out, QString& error);

// The bytes of the act file for a JSON text, as WriteActBytes of what ReadActJson reads:
// the entries go into their records as they are read and are never all held at once.
bool ActJsonToActBytes(QIODevice& device, const QString& fileName, QByteArray& bytes,
                       QString& error);
bool ActJsonFileToActBytes(const QString& path, QByteArray& bytes, QString& error);

} // namespace dorvant
