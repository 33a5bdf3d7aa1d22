/*
 * Turns the JSON of an act back into an act or into act file bytes, in one pass over a token
 * stream. readAct drives the pass: readMembers collects the members of an object into Field slots,
 * EntryMapping checks them and fills one reused entry, and the caller's `take` keeps or writes
 * that entry before the next is read. Field errors are held back while the rest is read for
 * syntax. The public functions differ in where the text comes from and what `take` does, and they
 * hand over their result only when the outcome is Read.
 */
#include "editor/storage/ActJson.h"

#include "common/platform/SystemError.h"
#include "common/text/BinaryIO.h"
#include "common/text/JsonTokenizer.h"
#include "editor/storage/JsonFields.h"

#include <QBuffer>
#include <QFile>
#include <QJsonDocument>

#include <array>
#include <cmath>
#include <cstring>

namespace dorvant {

namespace {

// The JSON of an act mapped onto its fields as the tokenizer reads it, one entry at a time.
// Members may come in any order and a repeated key counts with its last value, as in a
// QJsonObject; every message is the one the fields give in ActFromJson's order (the header's
// fields, then the entries in turn), told only once the whole text is known to be JSON.

// The value of a member the last time its key came.
struct Field
{
    // Undefined means the key has not come. Setting the type back to Undefined is enough to forget
    // a value, since text and number are used only under their own types.
    QJsonValue::Type type = QJsonValue::Undefined;
    QByteArray text; // of a string, in Windows-1251
    double number = 0;

    void set(const JsonTokenizer& json, JsonTokenizer::Token token)
    {
        switch (token) {
        case JsonTokenizer::String: {
            type = QJsonValue::String;
            const QByteArrayView bytes = json.text();
            text.resize(bytes.size());
            // An empty view may have a null pointer, which memcpy must not be given even for zero
            // bytes.
            if (!bytes.isEmpty()) {
                std::memcpy(text.data(), bytes.data(), static_cast<size_t>(bytes.size()));
            }
            break;
        }
        case JsonTokenizer::Number:
            type = QJsonValue::Double;
            number = json.number();
            break;
        case JsonTokenizer::True:
        // Which of the two it was is not kept: no field of an act is a boolean, so the type is
        // needed only for a message.
        case JsonTokenizer::False:
            type = QJsonValue::Bool;
            break;
        case JsonTokenizer::Null:
            type = QJsonValue::Null;
            break;
        case JsonTokenizer::BeginArray:
            type = QJsonValue::Array;
            break;
        default:
            type = QJsonValue::Object;
            break;
        }
    }

    // The same value for JsonFields, whose messages name its type.
    QJsonValue value() const
    {
        switch (type) {
        case QJsonValue::Double:
            return QJsonValue(number);
        case QJsonValue::String:
            return QJsonValue(QString());
        default:
            return QJsonValue(type);
        }
    }
};

bool isExactly(const JsonTokenizer& json, QByteArrayView name)
{
    // Equal bytes are not enough: a key whose text is not exact counts as unknown, even when it
    // looks like a known name.
    return json.text() == name && json.textIsExact();
}

// Skips the rest of a value whose first token was `token`; false when the text fails.
bool skipValue(JsonTokenizer& json, JsonTokenizer::Token token)
{
    if (token != JsonTokenizer::BeginObject && token != JsonTokenizer::BeginArray) {
        return true;
    }
    // The opening token is already counted in depth(). If it brought the depth to 3, the loop
    // reads on until the matching close brings it back to 2, however much is nested between.
    const int depth = json.depth() - 1;
    while (json.depth() > depth) {
        if (json.next() == JsonTokenizer::Failed) {
            return false;
        }
    }
    return true;
}

// The members of an object whose BeginObject was just read: each known key (one of `names`,
// -1 for others) into `fields`; other values are skipped.
template <std::size_t N>
bool readMembers(JsonTokenizer& json, const QByteArrayView* names, Field (&fields)[N])
{
    while (true) {
        const JsonTokenizer::Token key = json.next();
        if (key != JsonTokenizer::Key) {
            // A token that is not a key ends the loop: the object's own end is success, anything
            // else a failed text. Nested ends do not show up here, because skipValue consumes
            // them.
            return key == JsonTokenizer::EndObject;
        }
        std::size_t i = 0;
        while (i < N && !isExactly(json, names[i])) {
            ++i;
        }
        if (i == N) {
            // Has to be asked before next(), which reads the value that nobody wants.
            json.skipNextText();
        }
        const JsonTokenizer::Token token = json.next();
        if (token == JsonTokenizer::Failed) {
            return false;
        }
        if (i < N) {
            // Stored before skipValue moves the tokenizer on. For an object or array under a known
            // key only the type is kept, and its contents are then skipped.
            fields[i].set(json, token);
        }
        if (!skipValue(json, token)) {
            return false;
        }
    }
}

// These values index both kEntryKeys and EntryMapping::fields, so a new key needs its place in the
// enum and in the name table alike.
enum EntryKey
{
    Place,
    PhraseCode,
    FreeText,
    Deadline,
    ResponsibleIndex,
    ResponsibleText,
    EliminationDate,
    Station,
    SectionNo,
    EntryKeyCount
};
constexpr QByteArrayView kEntryKeys[EntryKeyCount] = {
    "Place",           "PhraseCode",      "FreeText", "Deadline",  "ResponsibleIndex",
    "ResponsibleText", "EliminationDate", "Station",  "SectionNo",
};

// The entry from its members in ActFromJson's order, or the message of the first field that
// is wrong. Messages are made only then: an act has many entries.
class EntryMapping
{
public:
    // Stops at the first wrong field, so `entry` may be half filled after false and must not be
    // used. On success each stored field has been set anew, which lets the caller pass the same
    // entry again, even after its texts were moved out.
    bool map(qint64 index, DefectEntry& entry, QString& error)
    {
        m_index = index;
        m_error = &error;
        if (!text(Place, entry.Place)) {
            return false;
        }
        qint64 number = 0;
        // The range 0 to 255 makes the narrowing to quint8 below lossless.
        if (!whole(PhraseCode, 0, 255, number)) {
            return false;
        }
        entry.PhraseCode = static_cast<quint8>(number);
        // The phrase code has to be known first, as it decides whether FreeText is needed. When it
        // is not, a missing or mistyped FreeText is no error.
        if (usesFreeText(entry.PhraseCode)) {
            if (!text(FreeText, entry.FreeText)) {
                return false;
            }
        } else {
            // The entry is reused, so without this the free text of the entry before would stay in
            // this one.
            entry.FreeText.assign({});
        }
        if (!day(Deadline, entry.Deadline) || !whole(ResponsibleIndex, 0, 255, number)) {
            return false;
        }
        entry.ResponsibleIndex = static_cast<quint8>(number);
        if (usesResponsibleText(entry.ResponsibleIndex)) {
            if (!text(ResponsibleText, entry.ResponsibleText)) {
                return false;
            }
        } else {
            entry.ResponsibleText.assign({});
        }
        // The && chain keeps the field order: a wrong EliminationDate is reported before a wrong
        // Station.
        return day(EliminationDate, entry.EliminationDate) && text(Station, entry.Station) &&
               text(SectionNo, entry.SectionNo);
    }

    Field fields[EntryKeyCount];

private:
    QString name(EntryKey key) const
    {
        return QStringLiteral("entries[%1].%2").arg(m_index).arg(QLatin1String(kEntryKeys[key]));
    }

    bool missing(EntryKey key)
    {
        // False when the key did come, so the callers go on to JsonFields for a message about the
        // value itself.
        if (fields[key].type != QJsonValue::Undefined) {
            return false;
        }
        JsonFields(*m_error).fail(name(key), QStringLiteral("поле отсутствует"));
        return true;
    }

    template <int N> bool text(EntryKey key, CountedString<N>& out)
    {
        // The usual case takes the bytes directly. Otherwise the result is false, and JsonFields
        // is called just for its wrong-type message, hence the unused output.
        if (fields[key].type == QJsonValue::String) {
            out.assign(fields[key].text);
            return true;
        }
        QByteArray unused;
        return !missing(key) && JsonFields(*m_error).text(fields[key].value(), name(key), unused);
    }

    bool whole(EntryKey key, qint64 low, qint64 high, qint64& out)
    {
        const Field& f = fields[key];
        // 3.0 passes and 3.5 does not, since floor changes it. The range is tested before the cast
        // because converting a double that qint64 cannot hold is undefined. Only values that fail
        // here take the slower way through JsonFields.
        if (f.type == QJsonValue::Double && std::floor(f.number) == f.number &&
            f.number >= static_cast<double>(low) && f.number <= static_cast<double>(high)) {
            out = static_cast<qint64>(f.number);
            return true;
        }
        return !missing(key) && JsonFields(*m_error).whole(f.value(), name(key), low, high, out);
    }

    // The range of dates a file may hold (up to 31.12.9999 either side of day 0).
    bool day(EntryKey key, DayNumber& out)
    {
        qint64 number = 0;
        return whole(key, -2958465, 2958465, number) &&
               dayFromStored(static_cast<double>(number), out);
    }

    qint64 m_index = 0;
    QString* m_error = nullptr;
};

enum class Outcome
{
    // After any other outcome the header may be partly filled and some entries already taken, so
    // callers must drop both.
    Read,
    NotJson,     // the tokenizer's error says why
    CannotRead,  // the device failed
    NotAnObject, // JSON, but not an object
    WrongField   // the message names the field
};

// Reads the act: the header into `header`, each entry handed to `take` in order; `restart`
// drops the entries taken so far when "entries" comes again (the last one counts).
template <typename Take, typename Restart>
Outcome readAct(JsonTokenizer& json, ActHeader& header, Take take, Restart restart,
                QString& fieldError)
{
    JsonTokenizer::Token token = json.next();
    if (token == JsonTokenizer::Failed) {
        return json.readFailed() ? Outcome::CannotRead : Outcome::NotJson;
    }
    // A text whose top value is no object is still read to its end, so that broken syntax is
    // reported ahead of the wrong shape.
    const bool object = token == JsonTokenizer::BeginObject;
    static const auto headerNames = [] {
        std::array<QByteArrayView, ActHeader::FieldCount> names;
        for (int i = 0; i < ActHeader::FieldCount; ++i) {
            names[static_cast<size_t>(i)] = ActHeader::fieldName(i);
        }
        return names;
    }();
    Field headerFields[ActHeader::FieldCount];
    QJsonValue::Type headerType = QJsonValue::Undefined;
    QJsonValue::Type entriesType = QJsonValue::Undefined;
    QString entriesError;
    EntryMapping entry;
    DefectEntry scratch;

    bool ok = true;
    while (ok) {
        token = json.next();
        if (token == JsonTokenizer::End || token == JsonTokenizer::Failed) {
            break;
        }
        if (!object || token != JsonTokenizer::Key) {
            // Values of top-level keys are consumed below, so for an object each key that arrives
            // here belongs to the outermost level.
            continue; // an array's elements, or the end of the object
        }
        const bool isHeader = isExactly(json, "header");
        const bool isEntries = !isHeader && isExactly(json, "entries");
        if (!isHeader && !isEntries) {
            json.skipNextText();
        }
        token = json.next();
        if (token == JsonTokenizer::Failed) {
            break;
        }
        if (isHeader) {
            Field probe;
            probe.set(json, token);
            headerType = probe.type;
            // A second header replaces the first as a whole. If the second lacks Station, the
            // Station of the first must not fill the gap.
            for (Field& f : headerFields) {
                f.type = QJsonValue::Undefined;
            }
            ok = token == JsonTokenizer::BeginObject
                     ? readMembers(json, headerNames.data(), headerFields)
                     : skipValue(json, token);
        } else if (isEntries && token == JsonTokenizer::BeginArray) {
            entriesType = QJsonValue::Array;
            entriesError.clear();
            // Entries of an earlier array have already gone to `take`, so the caller has to undo
            // them, and the error they left is cleared with them.
            restart();
            for (qint64 n = 0;; ++n) {
                token = json.next();
                if (token == JsonTokenizer::EndArray || token == JsonTokenizer::Failed) {
                    ok = token == JsonTokenizer::EndArray;
                    break;
                }
                // The first wrong entry decides the message. Later elements are only skipped,
                // which still checks their syntax, and nothing more is taken.
                if (!entriesError.isEmpty()) {
                    ok = skipValue(json, token);
                } else if (token != JsonTokenizer::BeginObject) {
                    Field element;
                    element.set(json, token);
                    JsonFields(entriesError)
                        .wrongType(QStringLiteral("entries[%1]").arg(n), element.value(),
                                   QStringLiteral("объект"));
                    ok = skipValue(json, token);
                } else {
                    // The slots are shared by all entries. Without the reset, an entry lacking
                    // Place would silently get the Place of the one before.
                    for (Field& f : entry.fields) {
                        f.type = QJsonValue::Undefined;
                    }
                    ok = readMembers(json, kEntryKeys, entry.fields);
                    // Mapped only when the object has been read to its end, because a later repeat
                    // of a key may still change a value.
                    if (ok && entry.map(n, scratch, entriesError)) {
                        take(scratch); // may take the texts over
                    }
                }
                if (!ok) {
                    break;
                }
            }
        } else {
            // An "entries" of another type also replaces an earlier array. Its type is kept for
            // the message after the loop, unless a later array replaces it in turn.
            if (isEntries) {
                Field probe;
                probe.set(json, token);
                entriesType = probe.type;
                entriesError.clear();
                restart();
            }
            ok = skipValue(json, token);
        }
    }
    // The loop may have stopped on End, on Failed or inside a value that failed. This relies on
    // next() giving the same answer again once the text has ended or failed, so one test covers
    // all three.
    if (json.next() != JsonTokenizer::End) {
        return json.readFailed() ? Outcome::CannotRead : Outcome::NotJson;
    }
    if (!object) {
        return Outcome::NotAnObject;
    }
    JsonFields fields(fieldError);
    // A header that never came is still Undefined here and gets the same kind of message as one of
    // a wrong type.
    if (headerType != QJsonValue::Object) {
        Field probe;
        probe.type = headerType;
        fields.wrongType(QStringLiteral("header"), probe.value(), QStringLiteral("объект"));
        return Outcome::WrongField;
    }
    // Checked in stored order, not in the order of the text, so the same faults give the same
    // message however the members are arranged.
    for (int i = 0; i < ActHeader::FieldCount; ++i) {
        const Field& f = headerFields[i];
        const QString name =
            QStringLiteral("header.%1").arg(QLatin1String(ActHeader::fieldName(i)));
        if (f.type == QJsonValue::Undefined) {
            fields.fail(name, QStringLiteral("поле отсутствует"));
            return Outcome::WrongField;
        }
        if (f.type != QJsonValue::String) {
            QByteArray unused;
            fields.text(f.value(), name, unused);
            return Outcome::WrongField;
        }
        header.field(i) = f.text;
    }
    if (entriesType != QJsonValue::Array) {
        Field probe;
        probe.type = entriesType;
        fields.wrongType(QStringLiteral("entries"), probe.value(), QStringLiteral("массив"));
        return Outcome::WrongField;
    }
    // Looked at last, so a wrong header field wins over a wrong entry even though ActJsonWriter
    // puts the entries first in the text.
    if (!entriesError.isEmpty()) {
        fieldError = entriesError;
        return Outcome::WrongField;
    }
    return Outcome::Read;
}

// The message of a failed read, naming the file.
QString failure(Outcome outcome, const JsonTokenizer& json, const QString& fileName,
                const QString& fieldError)
{
    switch (outcome) {
    case Outcome::NotJson:
        return QStringLiteral("Файл «%1» не является JSON: %2 (байт %3)")
            .arg(fileName, json.error().errorString())
            .arg(json.error().offset);
    case Outcome::CannotRead:
        return QStringLiteral("Не удалось прочитать файл «%1»: %2")
            .arg(fileName, SystemErrorText(json.readError()));
    case Outcome::NotAnObject:
        return QStringLiteral("Файл «%1»: ожидается объект с полями header и entries")
            .arg(fileName);
    // Callers come here only when the outcome is not Read; that case is listed to make the switch
    // complete.
    case Outcome::WrongField:
    case Outcome::Read:
        break;
    }
    return QStringLiteral("Файл «%1»: %2").arg(fileName, fieldError);
}

bool openJson(QFile& file, QString& error)
{
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Не удалось открыть файл «%1»: %2")
                    .arg(file.fileName(), SystemErrorText(file.errorString()));
        return false;
    }
    return true;
}

} // namespace

bool ActFromJson(const QJsonObject& json, ActContent& out, QString& error)
{
    QBuffer buffer;
    // The object is turned into text so that it passes through the same checks as a file. The
    // error is the field message alone, as there is no file to name.
    buffer.setData(QJsonDocument(json).toJson(QJsonDocument::Compact));
    buffer.open(QIODevice::ReadOnly);
    JsonTokenizer tokenizer(buffer);
    ActContent act;
    QString fieldError;
    // `take` may move the texts out of the reused entry, since map() fills them again for the next
    // one. `restart` empties the list when another "entries" comes.
    const Outcome outcome = readAct(
        tokenizer, act.header, [&](DefectEntry& entry) { act.entries.push_back(std::move(entry)); },
        [&] { act.entries.clear(); }, fieldError);
    if (outcome != Outcome::Read) {
        error = fieldError;
        return false;
    }
    out = std::move(act);
    return true;
}

bool ReadActJson(QIODevice& device, const QString& fileName, ActContent& out, QString& error)
{
    JsonTokenizer json(device);
    ActContent act;
    QString fieldError;
    const Outcome outcome = readAct(
        json, act.header, [&](DefectEntry& entry) { act.entries.push_back(std::move(entry)); },
        [&] { act.entries.clear(); }, fieldError);
    if (outcome != Outcome::Read) {
        error = failure(outcome, json, fileName, fieldError);
        return false;
    }
    // Reached only after the whole text has been accepted, which is what leaves `out` untouched on
    // failure.
    out = std::move(act);
    return true;
}

bool ActJsonToActBytes(QIODevice& device, const QString& fileName, QByteArray& bytes,
                       QString& error)
{
    JsonTokenizer json(device);
    ActHeader header;
    // The count field stands before the records in the file but is known only at the end, so the
    // records gather in a writer of their own and the head is made last.
    ByteWriter records;
    qint64 count = 0;
    QString fieldError;
    const Outcome outcome = readAct(
        json, header,
        [&](const DefectEntry& entry) {
            WriteActRecord(records, entry);
            ++count;
        },
        [&] {
            // Records and count are dropped together; otherwise the head would announce entries of
            // an array that no longer counts.
            records = ByteWriter();
            count = 0;
        },
        fieldError);
    if (outcome != Outcome::Read) {
        error = failure(outcome, json, fileName, fieldError);
        return false;
    }
    ByteWriter head;
    WriteActHead(head, header, count);
    bytes = head.bytes() + records.bytes();
    return true;
}

bool ActJsonFileToActBytes(const QString& path, QByteArray& bytes, QString& error)
{
    QFile file(path);
    // The && skips the read when opening failed, keeping the message openJson has set. The path
    // serves as the file name in later messages.
    return openJson(file, error) && ActJsonToActBytes(file, path, bytes, error);
}

bool ReadActJsonFile(const QString& path, ActContent& out, QString& error)
{
    QFile file(path);
    return openJson(file, error) && ReadActJson(file, path, out, error);
}

} // namespace dorvant
