// Nastr.ini: a sound file survives a save, as stored and as the editor normalises it; a
// damaged one keeps the initial values from the damage on.
#include "tests/fuzz/FuzzSupport.h"

#include "editor/storage/SettingsFile.h"

namespace {

using namespace dorvant;

// The values of the parts from the damage on are the initial ones; of the list being read
// only the records read whole stay, which are not checked here.
void requireInitialFrom(const SettingsData& data, SettingsPart damagedAt)
{
    const SettingsData initial;
    const auto from = [damagedAt](SettingsPart part) { return part >= damagedAt; };
    const auto after = [damagedAt](SettingsPart part) { return part > damagedAt; };
    DORVANT_FUZZ_REQUIRE(!from(SettingsPart::Mode) || data.ModeByte == initial.ModeByte);
    DORVANT_FUZZ_REQUIRE(!from(SettingsPart::ChairmanName) ||
                         data.ChairmanName == initial.ChairmanName);
    DORVANT_FUZZ_REQUIRE(!from(SettingsPart::ChairmanPost) ||
                         data.ChairmanPost == initial.ChairmanPost);
    DORVANT_FUZZ_REQUIRE(!after(SettingsPart::People) || data.People.empty());
    DORVANT_FUZZ_REQUIRE(!after(SettingsPart::Stations) || data.Stations.empty());
    DORVANT_FUZZ_REQUIRE(!after(SettingsPart::ExtraDefects) || data.ExtraDefects.empty());
    DORVANT_FUZZ_REQUIRE(!from(SettingsPart::Skin) || data.SkinIndex == initial.SkinIndex);
}

// Written and read back with the same reading gives the same values.
void requireSaveKeeps(const SettingsData& data, SettingsReading reading)
{
    SettingsData back;
    const SettingsReadResult result = ReadSettingsBytes(WriteSettingsBytes(data), back, reading);
    DORVANT_FUZZ_REQUIRE(result.sound());
    DORVANT_FUZZ_REQUIRE(result.error.isEmpty());
    DORVANT_FUZZ_REQUIRE(back == data);
}

} // namespace

DORVANT_FUZZ_TARGET(FuzzSettingsFile)
{
    const QByteArray bytes = fuzz::rawBytes(data, size);
    for (const SettingsReading reading : {SettingsReading::AsStored, SettingsReading::Normalised}) {
        SettingsData settings;
        const SettingsReadResult result = ReadSettingsBytes(bytes, settings, reading);
        // `settings show --json` prints what was read, also of a damaged file.
        (void)SettingsToJson(settings);
        if (!result.sound()) {
            DORVANT_FUZZ_REQUIRE(!result.error.isEmpty());
            requireInitialFrom(settings, result.damagedAt);
            continue;
        }
        DORVANT_FUZZ_REQUIRE(result.error.isEmpty());
        requireSaveKeeps(settings, reading);
        // Every save cleans the lists first.
        CleanLearnedLists(settings);
        requireSaveKeeps(settings, reading);
    }
    return 0;
}
