#pragma once

#include "editor/storage/LearnedLists.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// "Nastr.ini": the binary settings file beside the editor's executable. Despite its name it
// holds stored strings and little-endian numbers: mode byte, chairman's name and post, the
// three learned lists (each behind a count field of records - 1) and the skin index.
namespace dorvant {

class JsonStream;

inline const QString SettingsFileName = QStringLiteral("Nastr.ini");

// The file's values. Record texts are held at their capacities.
struct SettingsData
{
    quint8 ModeByte = 0; // 1 = dispatcher mode, anything else act editing
    QByteArray ChairmanName;
    QByteArray ChairmanPost;
    PeopleList People;
    StationList Stations;
    ExtraDefectList ExtraDefects;
    qint32 SkinIndex = 26;

    bool dispatcherMode() const { return ModeByte == 1; }
    bool operator==(const SettingsData&) const = default;
};

// The sections of the file in their order; a damaged file is read up to the first
// section it could not read whole.
enum class SettingsPart
{
    Mode,
    ChairmanName,
    ChairmanPost,
    People,
    Stations,
    ExtraDefects,
    Skin,
    End
};

struct SettingsReadResult
{
    // The first part not read whole; End when the file is sound.
    SettingsPart damagedAt = SettingsPart::End;
    QString error; // what was wrong and where, empty when sound
    bool sound() const { return damagedAt == SettingsPart::End; }
};

// The bytes of the file, chairman's texts cut to 250 bytes.
QByteArray WriteSettingsBytes(const SettingsData& data);

// AsStored keeps the texts as they are in the file; Normalised applies the editor's
// normalisations while reading (see the functions below).
enum class SettingsReading
{
    AsStored,
    Normalised
};

// Reads the bytes into `out`, which must hold the initial values. A file that ends early or
// holds a size field above 251 leaves every value from the damage on at its initial value:
// the records read whole before the damage stay, the one being read is dropped.
// Bytes after the skin index are ignored.
SettingsReadResult ReadSettingsBytes(const QByteArray& bytes, SettingsData& out,
                                     SettingsReading reading = SettingsReading::Normalised);

// The normalisations of reading: names, foremen, stations and defect texts through
// CapitaliseFirst, then cut to their capacities; posts, sections and the chairman's post
// stay as read.
QByteArray NormalisedChairmanName(const QByteArray& stored);
PersonRecord NormalisedPerson(const QByteArray& name, const QByteArray& post);
StationRecord NormalisedStation(const QByteArray& foreman, const QByteArray& section,
                                const QByteArray& station);
ExtraDefectRecord NormalisedExtraDefectRecord(const QByteArray& text, quint16 days);

// The clean-ups done before every write, applied to the lists in memory.
void CleanLearnedLists(SettingsData& data);

// Items the header's drop-down lists get when the settings are read: each distinct name
// (ComboBox7 and ComboBox8) and each distinct section (ComboBoxNO), first occurrence first.
std::vector<QByteArray> DistinctPeopleNames(const PeopleList& people);
std::vector<QByteArray> DistinctSections(const StationList& stations);

// The values as JSON: DispatcherMode (the mode byte), ChairmanName, ChairmanPost,
// People [{Name, Post}], Stations [{Foreman, Section, Station}], ExtraDefects [{Text, Days}],
// SkinIndex.
void WriteSettingsJson(JsonStream& json, const SettingsData& data);
QJsonObject SettingsToJson(const SettingsData& data);

enum class SettingsLoadResult
{
    Loaded,
    CannotOpen,
    Damaged
};
struct SettingsLoad
{
    SettingsLoadResult result = SettingsLoadResult::CannotOpen;
    SettingsPart damagedAt = SettingsPart::End;
    QString error; // names the file and the damage
};
// Missing or unreadable: CannotOpen and `out` untouched. Damaged: what was read before the
// damage is in `out`. Texts are normalised as the editor reads them.
SettingsLoad LoadSettingsFile(const QString& path, SettingsData& out,
                              SettingsReading reading = SettingsReading::Normalised);
// Atomic: on failure the previous file stays intact and `error` holds the system's text.
bool SaveSettingsFile(const QString& path, const SettingsData& data, QString& error);
bool SaveSettingsBytes(const QString& path, const QByteArray& bytes, QString& error);

} // namespace dorvant
