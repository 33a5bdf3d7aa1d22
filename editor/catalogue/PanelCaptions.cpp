/*
 * Holds the fixed texts of the panels' controls and finds them by control name. Captions and
 * drop-down items are in separate tables: a caption look-up goes through the first, an item
 * look-up through the second, and the whole caption table can also be walked as a span. Everything
 * is constant data with static lifetime, so the pointers and spans handed out stay valid while the
 * program runs and must not be freed. The control name is the key, since captions repeat:
 * CheckBox144 and CheckBox146 both read "заменить".
 */
#include "editor/catalogue/PanelCaptions.h"

#include <cstring>

namespace dorvant {

namespace {

// Captions of the composition panels' controls, exactly as the controls show them.
// The panels take their captions from here, and the phrase table is built from the
// controls, so a phrase always reads like the box that was ticked.
constexpr ControlCaption kCaptions[] = {
    {"GroupBox13", "Заменить"},
    {"CheckBox131", "крестовину"},
    {"CheckBox134", "правый"},
    {"Label13", "рамный рельс с остряком"},
    {"CheckBox135", "левый"},
    {"CheckBox133", "и прилегающие рельсы"},
    {"Label14", "негодные брусья"},
    {"CheckBox128", "стыковые соединители"},
    {"CheckBox129", "боковую"},
    {"Label125", "изоляцию полярного изостыка"},
    {"CheckBox1210", "торцевую"},
    {"GroupBox11", "Обточить"},
    {"CheckBox111", "накат сердечника крестовины"},
    {"Label113", "накат"},
    {"CheckBox115", "правого"},
    {"Label111", "остряка"},
    {"CheckBox116", "левого"},
    {"Label114", "полку"},
    {"CheckBox112", "правого"},
    {"CheckBox113", "левого"},
    {"GroupBox12", "Устранить"},
    {"Label124", "накат в корне"},
    {"CheckBox126", "левого"},
    {"Label123", "остряка"},
    {"CheckBox127", "правого"},
    {"CheckBox122", "накат в полярных изостыках"},
    {"CheckBox123", "неприлегание остряка к рамному рельсу"},
    {"Label121", "провесы"},
    {"CheckBox124", "левого"},
    {"Label122", "остряка"},
    {"CheckBox125", "правого"},
    {"CheckBox144", "заменить"},
    {"Label143", "крестовины"},
    {"Label144", "правого контррельса"},
    {"Label145", "левого контррельса"},
    {"Label112", "остряка"},
    {"CheckBox145", "установить"},
    {"CheckBox1233", "неприлегание остряка к упорным накладкам"},
    {"CheckBox2214", "по прямому"},
    {"Label225", "в хвосте крестовины"},
    {"CheckBox204", "горизонтальная"},
    {"CheckBox205", "вертикальная"},
    {"CheckBox2011", "горизонтальная"},
    {"CheckBox2012", "вертикальная"},
    {"CheckBox206", "горизонтальная"},
    {"CheckBox207", "вертикальная"},
    {"CheckBox2014", "горизонтальная"},
    {"CheckBox2015", "вертикальная"},
    {"CheckBox2017", "горизонтальная"},
    {"CheckBox2018", "вертикальная"},
    {"CheckBox208", "горизонтальная"},
    {"CheckBox209", "вертикальная"},
    {"GroupBox24", "Устранить"},
    {"Label241", "отбои"},
    {"Label242", "провесы"},
    {"Label243", "выплески"},
    {"GroupBox27", "Закрепить"},
    {"Label271", "клемные болты"},
    {"Label272", "закладные болты"},
    {"Label141", "соединительной тяге"},
    {"CheckBox270", "заменить нетиповые стыковые болты"},
    {"Label231", "в крестовине по боковому"},
    {"Label232", "в крестовине по прямому"},
    {"Label233", "в среднем блоке"},
    {"Label234", "в корнях остряков"},
    {"Label235", "в рамном блоке"},
    {"Label333", "Уровень"},
    {"Label71", "Очистить"},
    {"CheckBox71", "желоба"},
    {"CheckBox72", "подходы"},
    {"GroupBox30", "Произвести"},
    {"CheckBox300", "смазку скреплений"},
    {"CheckBox301", "отделку балластной призмы"},
    {"CheckBox302", "подрезку балласта"},
    {"CheckBox303", "окоску"},
    {"GroupBox31", "Заменить"},
    {"CheckBox310", "негодные шпалы"},
    {"CheckBox312", "аммартизационные прокладки"},
    {"GroupBox32", "Закрепить"},
    {"CheckBox320", "закладные"},
    {"Label321", "болты"},
    {"CheckBox321", "клемные"},
    {"CheckBox313", "стыковые болты"},
    {"GroupBox17", "Выправить"},
    {"CheckBox171", "в профиле"},
    {"CheckBox172", "в плане"},
    {"GroupBox34", "Устранить"},
    {"CheckBox340", "отбои"},
    {"CheckBox341", "провесы"},
    {"CheckBox342", "выплески"},
    {"GroupBox33", "Установить"},
    {"CheckBox330", "штепсельные соединители"},
    {"CheckBox331", "аммартизационные прокладки"},
    {"CheckBox332", "приварить соединители"},
    {"CheckBox333", "закладные"},
    {"Label330", "болты"},
    {"CheckBox334", "клемные"},
    {"CheckBox335", "стыковые"},
    {"CheckBox322", "стыковые"},
    {"CheckBox173", "по уровню"},
    {"GroupBox35", "Добить"},
    {"CheckBox35", "костыли"},
    {"CheckBox36", "противоугоны"},
    {"CheckBox399", "Разогнать шпалы по эпюре"},
    {"GroupBox20", "Ступенька"},

    // The rest of the turnout panel.
    {"GroupBox_Str", "Стрелочный перевод"},
    {"CheckBox132", "1"},
    {"CheckBox136", "2"},
    {"CheckBox137", "3"},
    {"CheckBox138", "4"},
    {"Label17", "блоке"},
    {"GroupBox14", "Заменить / установить болт"},
    {"CheckBox146", "заменить"},
    {"CheckBox147", "установить"},
    {"CheckBox1411", "заменить"},
    {"CheckBox1412", "установить"},
    {"Label146", "правого корня остряка"},
    {"CheckBox148", "заменить"},
    {"CheckBox149", "установить"},
    {"Label147", "левого корня остряка"},
    {"CheckBox1414", "заменить"},
    {"CheckBox1415", "установить"},
    {"Label142", "в"},
    {"Label201", "хвост крестовины на бок"},
    {"Label202", "хвост крестовины по прямому"},
    {"Label203", "корень остряка правый"},
    {"Label204", "корень остряка левый"},
    {"Label205", "стык рамы правый"},
    {"Label206", "стык рамы левый"},
    {"GroupBox22", "Отрегулировать зазор"},
    {"Label221", "в стыке рамы"},
    {"CheckBox222", "правый"},
    {"CheckBox223", "левый"},
    {"Label222", "в корне остряка"},
    {"CheckBox225", "правый"},
    {"CheckBox226", "левый"},
    {"Label223", "в полярном изостыке"},
    {"CheckBox228", "правый"},
    {"CheckBox229", "левый"},
    {"CheckBox2215", "на бок"},
    {"GroupBox23", "Шаблон / Уровень"},
    {"LabelSh1", "Ш -"},
    {"LabelSh2", "Ш -"},
    {"LabelSh3", "Ш -"},
    {"LabelSh4", "Ш -"},
    {"LabelSh5", "Ш -"},
    {"LabelUr1", "Ур -"},
    {"LabelUr2", "Ур -"},
    {"LabelUr3", "Ур -"},
    {"LabelUr4", "Ур -"},
    {"LabelUr5", "Ур -"},
    {"CheckBox241", "1"},
    {"CheckBox242", "2"},
    {"CheckBox243", "3"},
    {"CheckBox244", "4"},
    {"LabelBl24", "блоков"},
    {"CheckBox251", "1"},
    {"CheckBox252", "2"},
    {"CheckBox253", "3"},
    {"CheckBox254", "4"},
    {"LabelBl25", "блоков"},
    {"CheckBox261", "1"},
    {"CheckBox262", "2"},
    {"CheckBox263", "3"},
    {"CheckBox264", "4"},
    {"LabelBl26", "блоков"},
    {"CheckBox271", "1"},
    {"CheckBox272", "2"},
    {"CheckBox273", "3"},
    {"CheckBox274", "4"},
    {"LabelBl27", "блоков"},
    {"CheckBox281", "1"},
    {"CheckBox282", "2"},
    {"CheckBox283", "3"},
    {"CheckBox284", "4"},
    {"LabelBl28", "блоков"},

    // The rest of the track panel.
    {"GroupBox_Put", "Путь"},
    {"GroupBox7", "Переезды"},
    {"CheckBox73", "Установить дорожные знак(и)"},
    {"RadioBox71", "Уложить"},
    {"RadioBox72", "Заменить"},
    {"CheckBox76", "плиту(ы)"},
    {"CheckBox78", "наружного"},
    {"CheckBox79", "внутреннего"},
    {"Label72", "настила"},
    {"Label73", "по типовому"},
    {"CheckBox77", "контррельс(ы)"},
    {"CheckBox311", "сломанную подкладку"},
    {"Label341", "куст из"},
    {"Label342", "шпал"},
    {"Label12", "Шаблон:  15"},
};

// Items of the panels' drop-down boxes.
constexpr const char* kItems141[] = {"1", "2", "3"};
// These are texts, not numbers: two of them have more than one dot, so they have to be carried as
// strings.
constexpr const char* kItems71[] = {"1.3.1", "1.3.2", "2.5"};
// The position in the list is not the number shown: index 0 is "3" and index 2 is "5". Code that
// needs the number should take it from the text, or add 3 to the index for as long as the list
// keeps this run.
constexpr const char* kItems341[] = {"3", "4", "5", "6", "7", "8"};

// Ties a drop-down box to its list. The lists differ in length, so each is an array of its own and
// the span carries its size.
struct ControlItems
{
    // Compared byte for byte with the name asked for, so it must match the control's name exactly,
    // including case.
    const char* name;
    // Only a view: the array behind it must outlive this table, which the namespace-level arrays
    // above do.
    std::span<const char* const> items;
};

// A new drop-down box needs its item array above and a line here; without the line PanelItems
// gives an empty list for it. Names should stay unique, because the search stops at the first
// match.
constexpr ControlItems kItems[] = {
    {"ComboBox141", kItems141},
    {"ComboBox71", kItems71},
    {"ComboBox341", kItems341},
};

} // namespace

// Gives the entries in table order, for callers that need all of them. The look-up below does not
// depend on that order as long as the names are unique.
std::span<const ControlCaption> PanelCaptions()
{
    return kCaptions;
}

// Searches the table from the start and returns the stored text itself, not a copy. The name must
// be a valid zero-terminated string, because strcmp does not accept null. A drop-down box has no
// entry in this table, so "ComboBox71" gives null here although PanelItems knows it.
const char* PanelCaption(const char* controlName)
{
    for (const ControlCaption& entry : kCaptions) {
        // The whole name has to match: "CheckBox13" does not find "CheckBox131". Comparing the
        // pointers instead would fail for a name built at run time.
        if (std::strcmp(entry.name, controlName) == 0) {
            return entry.caption;
        }
    }
    // Null means that the name is not in the table; callers have to test for it before making a
    // text of the result.
    return nullptr;
}

// Works like PanelCaption but over the short table of drop-down boxes, with the same demand for a
// non-null name. The span returned refers to the constant arrays above, so it can be kept without
// copying the items.
std::span<const char* const> PanelItems(const char* controlName)
{
    for (const ControlItems& entry : kItems) {
        if (std::strcmp(entry.name, controlName) == 0) {
            return entry.items;
        }
    }
    // An unknown name gives an empty span rather than an error, so a loop over the result simply
    // does nothing. No list in the table is empty, so an empty result means that the name was not
    // found.
    return {};
}

} // namespace dorvant
