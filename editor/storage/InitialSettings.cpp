/*
 * Builds the default settings twice over: as a SettingsData value and as the bytes of a whole
 * file. The UTF-8 texts of the table pass through cp into the Windows-1251 records,
 * WriteSettingsBytes turns the records into the stored layout, and zero bytes pad the result. The
 * same writer serves ordinary saves, so a change of the layout reaches these bytes as well.
 */
#include "editor/storage/InitialSettings.h"

#include "common/text/Cp1251.h"

namespace dorvant {

namespace {

struct InitialDefect
{
    const char* text; // UTF-8
    quint16 days;
};

// In the order the installer's file holds them; the editor sorts them when it reads.
const InitialDefect InitialDefects[] = {
    {"В хвосте крестовины установить типовые накладки.", 7},
    {"Очистить полярный изостык от стружки.", 3},
    {"Шестидырные накладки закрепить на шесть болтов.", 7},
    {"Навести порядок.", 3},
    {"Наплавить усовик.", 7},
    {"Закрепить станину.", 3},
    {"Отрегулировать указатель направления движения.", 3},
    {"Наплавить сердечник крестовины.", 7},
    {"Отрегулировать стрелочную закладку.", 3},
    {"Произвести подрезку балласта.", 14},
    {"Убрать регулировочные карточки.", 7},
    {"Пополнить балластом.", 21},
    {"Отсутствует плечо балластной призмы.", 30},
    {"Перешить по ординатам.", 3},
    {"Угол в переводной кривой.", 3},
};

} // namespace

SettingsData InitialSettingsData()
{
    SettingsData data;
    data.ModeByte = 0;
    for (const InitialDefect& defect : InitialDefects) {
        data.ExtraDefects.push_back(ExtraDefectRecord{cp(defect.text), defect.days});
    }
    data.SkinIndex = InitialSettingsSkinIndex;
    return data;
}

QByteArray InitialSettingsBytes()
{
    QByteArray bytes = WriteSettingsBytes(InitialSettingsData());
    // The padding follows the skin index, the last field ReadSettingsBytes takes, so the zeros are
    // not read as settings. Bytes already at or over the size are returned uncut.
    if (bytes.size() < InitialSettingsFileSize) {
        bytes.append(InitialSettingsFileSize - bytes.size(), '\0');
    }
    return bytes;
}

} // namespace dorvant
