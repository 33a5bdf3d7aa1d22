/*
 * Converts the settings between SettingsData, the binary file and JSON. Loading reads the whole
 * file, then ReadSettingsBytes takes the parts in stored order and stops at the first one it
 * cannot read, reporting which it was. Saving goes the other way through WriteSettingsBytes and
 * SaveWholeFile. The binary layout has no field names, so the writer and the reader must keep the
 * same order and field widths. JSON is only written here, and does not serve for loading the
 * settings.
 */
#include "editor/storage/SettingsFile.h"

#include "common/platform/AtomicSave.h"

#include "common/platform/SystemError.h"
#include "common/text/BinaryIO.h"
#include "common/text/Cp1251.h"
#include "common/text/JsonStream.h"
#include "editor/catalogue/CapitaliseFirst.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>

#include <algorithm>

namespace dorvant {

namespace {

// Both chairman texts are cut to this length on writing. The texts of the list records are bounded
// by their CountedString types instead.
constexpr int ChairmanCapacity = 250;

void writeCount(ByteWriter& w, std::size_t count)
{
    // The file holds the index of the last record, not the number of records: fifteen records are
    // stored as 14 and an empty list as -1. readList relies on this.
    w.writeI32(static_cast<qint32>(count) - 1);
}

bool readU16(ByteReader& r, quint16& value, const QString& what)
{
    // The low byte comes first: 0x2C then 0x01 gives 300. `value` changes only when both bytes
    // were read.
    quint8 low = 0;
    quint8 high = 0;
    if (!r.readU8(low, what) || !r.readU8(high, what)) {
        return false;
    }
    value = static_cast<quint16>(low | (high << 8));
    return true;
}

const QString& partName(SettingsPart part)
{
    // Indexed by the value of the enumerator, so the names must stay in the order of SettingsPart.
    // They are static, which lets callers keep the returned reference.
    static const QString names[] = {
        QStringLiteral("режим"),
        QStringLiteral("ФИО председателя"),
        QStringLiteral("должность председателя"),
        QStringLiteral("список членов комиссии"),
        QStringLiteral("список станций"),
        QStringLiteral("список дополнительных недостатков"),
        QStringLiteral("номер скина"),
        QString(),
    };
    return names[static_cast<int>(part)];
}

// Reads a count field and its records; a record read only in part is not appended. The
// count is never trusted for allocation: records are read one by one until it is reached.
template <typename Record, typename ReadOne>
bool readList(ByteReader& r, std::vector<Record>& list, const QString& what, ReadOne readOne)
{
    qint32 countField = 0;
    if (!r.readI32(countField, what)) {
        return false;
    }
    // The bound is inclusive because the field holds the last index; -1 or any lower value reads
    // nothing. The 64-bit counter can pass the largest 32-bit field, where a 32-bit one would
    // overflow.
    for (qint64 i = 0; i <= qint64(countField); ++i) {
        Record record;
        if (!readOne(record)) {
            return false;
        }
        // Records are added to whatever the list already holds, and those read before a failure
        // stay in it.
        list.push_back(record);
    }
    return true;
}

} // namespace

QByteArray WriteSettingsBytes(const SettingsData& data)
{
    // The order is mode, chairman, people, stations, defects, skin. Any change here needs the same
    // change in ReadSettingsBytes, or old and new fields would be read as one another.
    ByteWriter w;
    w.writeU8(data.ModeByte);
    w.writeStoredString(cutTo(data.ChairmanName, ChairmanCapacity));
    w.writeStoredString(cutTo(data.ChairmanPost, ChairmanCapacity));
    writeCount(w, data.People.size());
    for (const PersonRecord& p : data.People) {
        w.writeStoredString(p.Name);
        w.writeStoredString(p.Post);
    }
    writeCount(w, data.Stations.size());
    for (const StationRecord& s : data.Stations) {
        w.writeStoredString(s.Foreman);
        w.writeStoredString(s.Section);
        w.writeStoredString(s.Station);
    }
    writeCount(w, data.ExtraDefects.size());
    for (const ExtraDefectRecord& d : data.ExtraDefects) {
        w.writeStoredString(d.Text);
        // Two bytes, matched by readU16 on the way back.
        w.writeU16(d.Days);
    }
    w.writeI32(data.SkinIndex);
    return w.bytes();
}

QByteArray NormalisedChairmanName(const QByteArray& stored)
{
    // The chairman's post has no such step; ReadSettingsBytes keeps it as stored.
    return CapitaliseFirst(stored);
}

PersonRecord NormalisedPerson(const QByteArray& name, const QByteArray& post)
{
    // PostOfPerson capitalises the typed name before comparing, so a stored name without its
    // capital would not be found. The post is not a search key and stays as it is.
    return PersonRecord{CapitaliseFirst(name), post};
}

StationRecord NormalisedStation(const QByteArray& foreman, const QByteArray& section,
                                const QByteArray& station)
{
    // The station name needs its capital for StationByName. The section is left alone because
    // StationsOfSection compares it as given.
    return StationRecord{CapitaliseFirst(foreman), section, CapitaliseFirst(station)};
}

ExtraDefectRecord NormalisedExtraDefectRecord(const QByteArray& text, quint16 days)
{
    // Adds no full stop, unlike NormalisedExtraDefect, so a stored text without one stays without
    // it.
    return ExtraDefectRecord{CapitaliseFirst(text), days};
}

SettingsReadResult ReadSettingsBytes(const QByteArray& bytes, SettingsData& out,
                                     SettingsReading reading)
{
    const bool normalise = reading == SettingsReading::Normalised;
    ByteReader r(bytes);
    SettingsReadResult result;
    // Each failed read leaves through here. `out` then holds the parts before the damaged one,
    // perhaps some records of a damaged list, and the caller's own values in what follows.
    const auto damaged = [&](SettingsPart part) {
        result.damagedAt = part;
        result.error = r.error();
        return result;
    };

    quint8 mode = 0;
    if (!r.readU8(mode, partName(SettingsPart::Mode))) {
        return damaged(SettingsPart::Mode);
    }
    out.ModeByte = mode;

    QByteArray text;
    if (!r.readStoredString(text, partName(SettingsPart::ChairmanName))) {
        return damaged(SettingsPart::ChairmanName);
    }
    // The text is read into a local first, so a failed read leaves the field of `out` unchanged.
    out.ChairmanName = normalise ? NormalisedChairmanName(text) : text;
    if (!r.readStoredString(text, partName(SettingsPart::ChairmanPost))) {
        return damaged(SettingsPart::ChairmanPost);
    }
    out.ChairmanPost = text;

    const QString& peopleWhat = partName(SettingsPart::People);
    if (!readList(r, out.People, peopleWhat, [&](PersonRecord& record) {
            QByteArray name;
            QByteArray post;
            if (!r.readStoredString(name, peopleWhat) || !r.readStoredString(post, peopleWhat)) {
                return false;
            }
            // Built only after both texts were read. A raw reading keeps the stored letters, while
            // a normalised one may differ from the file.
            record = normalise ? NormalisedPerson(name, post) : PersonRecord{name, post};
            return true;
        })) {
        return damaged(SettingsPart::People);
    }

    const QString& stationsWhat = partName(SettingsPart::Stations);
    if (!readList(r, out.Stations, stationsWhat, [&](StationRecord& record) {
            QByteArray foreman;
            QByteArray section;
            QByteArray station;
            if (!r.readStoredString(foreman, stationsWhat) ||
                !r.readStoredString(section, stationsWhat) ||
                !r.readStoredString(station, stationsWhat)) {
                return false;
            }
            record = normalise ? NormalisedStation(foreman, section, station)
                               : StationRecord{foreman, section, station};
            return true;
        })) {
        return damaged(SettingsPart::Stations);
    }

    const QString& defectsWhat = partName(SettingsPart::ExtraDefects);
    if (!readList(r, out.ExtraDefects, defectsWhat, [&](ExtraDefectRecord& record) {
            QByteArray defect;
            quint16 days = 0;
            // Text first, then days, as written. If the days are cut off, the whole record is
            // dropped.
            if (!r.readStoredString(defect, defectsWhat) || !readU16(r, days, defectsWhat)) {
                return false;
            }
            record = normalise ? NormalisedExtraDefectRecord(defect, days)
                               : ExtraDefectRecord{defect, days};
            return true;
        })) {
        return damaged(SettingsPart::ExtraDefects);
    }

    qint32 skin = 0;
    if (!r.readI32(skin, partName(SettingsPart::Skin))) {
        return damaged(SettingsPart::Skin);
    }
    // Reading ends here without asking whether bytes remain, so a file padded with zeros, as
    // InitialSettingsBytes makes it, loads as sound.
    out.SkinIndex = skin;
    return result;
}

void CleanLearnedLists(SettingsData& data)
{
    // Changes the caller's data. The save functions below do not call this, so it has to run
    // before them for the clean-up to reach the file.
    RemoveNamelessPeople(data.People);
    RemoveRepeatedStations(data.Stations);
}

std::vector<QByteArray> DistinctPeopleNames(const PeopleList& people)
{
    // Names keep the order of their first appearance and are compared exactly. Each one is
    // searched for among those already taken, which suits short lists.
    std::vector<QByteArray> names;
    for (const PersonRecord& person : people) {
        if (std::find(names.begin(), names.end(), person.Name.text()) == names.end()) {
            names.push_back(person.Name);
        }
    }
    return names;
}

std::vector<QByteArray> DistinctSections(const StationList& stations)
{
    // A section with several stations is listed once, at the place of its first record.
    std::vector<QByteArray> sections;
    for (const StationRecord& record : stations) {
        if (std::find(sections.begin(), sections.end(), record.Section.text()) == sections.end()) {
            sections.push_back(record.Section);
        }
    }
    return sections;
}

// Keys go in the order QJsonObject sorts them.
void WriteSettingsJson(JsonStream& json, const SettingsData& data)
{
    json.beginObject();
    json.key("ChairmanName").cp1251(data.ChairmanName);
    json.key("ChairmanPost").cp1251(data.ChairmanPost);
    // The mode goes out as the stored byte's number, not as true or false.
    json.key("DispatcherMode").integer(data.ModeByte);
    json.key("ExtraDefects").beginArray();
    for (const ExtraDefectRecord& d : data.ExtraDefects) {
        json.beginObject()
            .key("Days")
            .integer(d.Days)
            .key("Text")
            .cp1251(d.Text.text())
            .endObject();
    }
    json.endArray();
    json.key("People").beginArray();
    for (const PersonRecord& p : data.People) {
        json.beginObject()
            .key("Name")
            .cp1251(p.Name.text())
            .key("Post")
            .cp1251(p.Post.text())
            .endObject();
    }
    json.endArray();
    json.key("SkinIndex").integer(data.SkinIndex);
    json.key("Stations").beginArray();
    for (const StationRecord& s : data.Stations) {
        json.beginObject();
        json.key("Foreman").cp1251(s.Foreman.text());
        json.key("Section").cp1251(s.Section.text());
        json.key("Station").cp1251(s.Station.text());
        json.endObject();
    }
    json.endArray();
    json.endObject();
}

QJsonObject SettingsToJson(const SettingsData& data)
{
    QByteArray bytes;
    {
        // The inner scope ends the stream before its bytes are parsed.
        JsonStream json(bytes);
        WriteSettingsJson(json, data);
    }
    // Parsing the streamed text keeps WriteSettingsJson as the one place that decides keys and
    // values, so the object and the streamed form cannot drift apart.
    return QJsonDocument::fromJson(bytes).object();
}

SettingsLoad LoadSettingsFile(const QString& path, SettingsData& out, SettingsReading reading)
{
    SettingsLoad load;
    QFile file(path);
    // On this return and the next one `out` has not been touched; only a file read whole goes on
    // to be parsed.
    if (!file.open(QIODevice::ReadOnly)) {
        load.error = QStringLiteral("Не удаётся открыть файл «%1»: %2")
                         .arg(QDir::toNativeSeparators(path), SystemErrorText(file.errorString()));
        return load;
    }
    const QByteArray bytes = file.readAll();
    // readAll cannot report a failure itself and may return only part of the data. Without this
    // check a read error would be taken for a damaged file.
    if (file.error() != QFileDevice::NoError) {
        load.error = QStringLiteral("Не удаётся прочитать файл «%1»: %2")
                         .arg(QDir::toNativeSeparators(path), SystemErrorText(file.errorString()));
        return load;
    }
    const SettingsReadResult read = ReadSettingsBytes(bytes, out, reading);
    load.damagedAt = read.damagedAt;
    if (read.sound()) {
        load.result = SettingsLoadResult::Loaded;
        return load;
    }
    // Unlike a file that cannot be opened, a damaged one has already filled part of `out`;
    // `damagedAt` tells the caller how far the reading got.
    load.result = SettingsLoadResult::Damaged;
    load.error = QStringLiteral("Файл настроек «%1» повреждён: %2.")
                     .arg(QDir::toNativeSeparators(path), read.error);
    return load;
}

bool SaveSettingsFile(const QString& path, const SettingsData& data, QString& error)
{
    // The lists are written as they stand, repeats and nameless people included.
    return SaveSettingsBytes(path, WriteSettingsBytes(data), error);
}

bool SaveSettingsBytes(const QString& path, const QByteArray& bytes, QString& error)
{
    // Takes finished bytes, so the padded initial settings and an ordinary save share one way to
    // the disk.
    return SaveWholeFile(path, bytes, error);
}

} // namespace dorvant
