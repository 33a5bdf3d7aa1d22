/*
 * Builds the standard defect phrases from a fixed table of recipes, each listing literals and
 * control names in reading order. build() walks the recipes once, turns every piece into
 * Windows-1251 bytes and stores the finished text in m_phrases under the recipe's code, so
 * phrase() is a plain lookup behind a range check. Captions come through the lookup passed in,
 * which lets the same recipes work on window controls or on the caption data. A
 * default-constructed table holds empty texts, so one of the two factory methods has to run first.
 */
#include "editor/catalogue/PhraseTable.h"

#include "common/text/Cp1251.h"
#include "editor/catalogue/CapitaliseFirst.h"
#include "editor/catalogue/PanelCaptions.h"

#include <vector>

namespace dorvant {

namespace {

// How a piece becomes text. The two altered caption kinds serve phrases that open with a caption
// but get no capitalising at the end, and captions that stand inside a sentence.
enum class PieceKind
{
    Literal,
    Caption,
    CaptionCapitalised,
    CaptionLowered
};

// Only a pointer is kept, so the text must outlive the recipe table; string literals do, as they
// last for the whole run.
struct Piece
{
    PieceKind kind;
    const char* text; // a literal (UTF-8) or a control name
};

constexpr Piece L(const char* text)
{
    return {PieceKind::Literal, text};
}
constexpr Piece C(const char* name)
{
    return {PieceKind::Caption, name};
}
// Needed in codes 82..86, which open with a caption and skip the capitalising at the end of
// build().
constexpr Piece Cap(const char* name)
{
    return {PieceKind::CaptionCapitalised, name};
}
// Used for GroupBox20 in codes 42..53, where the caption closes the sentence and a capital would
// be out of place.
constexpr Piece Low(const char* name)
{
    return {PieceKind::CaptionLowered, name};
}

// One row of the table. Codes have to be unique, as a second row with the same code would silently
// replace the first phrase in m_phrases.
struct Recipe
{
    // Doubles as the index into m_phrases, so it must lie within 1..PhraseTable::Size; a row with
    // code 122 would write past the array unless Size grows with it.
    int code;
    std::vector<Piece> pieces;
};

// Each phrase joined from its pieces without separators. The block words of codes 54..77
// are " в рамном", " в среднем", " в крестовинном", " в закрестовинном" + " блоке".
const std::vector<Recipe>& recipes()
{
    // Built on the first call and then shared by reference; the language guards the initialisation
    // if threads race for it. Spaces belong to the literals, and some splits fall inside a word:
    // code 79 joins " болт в" and "о второй " into " болт во второй ", while code 78 joins " болт
    // в" and " первой " into " болт в первой ". A space added after the shared part would break
    // code 79.
    static const std::vector<Recipe> table = {
        {1, {C("GroupBox13"), L(" "), C("CheckBox131"), L(" по износу")}},
        {2, {C("GroupBox13"), L(" "), C("CheckBox134"), L(" "), C("Label13"), L(" по износу")}},
        {3, {C("GroupBox13"), L(" "), C("CheckBox135"), L(" "), C("Label13"), L(" по износу")}},
        {4,
         {C("GroupBox13"), L(" "), C("CheckBox134"), L(" "), C("Label13"), L(" "), C("CheckBox133"),
          L(" по износу")}},
        {5,
         {C("GroupBox13"), L(" "), C("CheckBox135"), L(" "), C("Label13"), L(" "), C("CheckBox133"),
          L(" по износу")}},
        {6, {C("GroupBox13"), L(" "), C("Label14")}},
        {7, {C("GroupBox13"), L(" "), C("CheckBox128")}},
        {8, {C("GroupBox13"), L(" "), C("CheckBox129"), L(" "), C("Label125")}},
        {9, {C("GroupBox13"), L(" "), C("CheckBox1210"), L(" "), C("Label125")}},
        {10, {C("GroupBox11"), L(" "), C("CheckBox111")}},
        {11,
         {C("GroupBox11"), L(" "), C("Label113"), L(" "), C("CheckBox115"), L(" "), C("Label111")}},
        {12,
         {C("GroupBox11"), L(" "), C("Label113"), L(" "), C("CheckBox116"), L(" "), C("Label111")}},
        {13,
         {C("GroupBox11"), L(" "), C("Label114"), L(" "), C("CheckBox112"), L(" "), C("Label111")}},
        {14,
         {C("GroupBox11"), L(" "), C("Label114"), L(" "), C("CheckBox113"), L(" "), C("Label111")}},
        {15,
         {C("GroupBox12"), L(" "), C("Label124"), L(" "), C("CheckBox126"), L(" "), C("Label123")}},
        {16,
         {C("GroupBox12"), L(" "), C("Label124"), L(" "), C("CheckBox127"), L(" "), C("Label123")}},
        {17, {C("GroupBox12"), L(" "), C("CheckBox122")}},
        {18, {C("GroupBox12"), L(" "), C("CheckBox123"), L(" по строганной части")}},
        {19,
         {C("GroupBox12"), L(" "), C("Label121"), L(" "), C("CheckBox124"), L(" "), C("Label122")}},
        {20,
         {C("GroupBox12"), L(" "), C("Label121"), L(" "), C("CheckBox125"), L(" "), C("Label122")}},
        {21, {C("GroupBox12"), L(" "), C("Label121"), L(" обоих остряков")}},
        {22, {C("CheckBox144"), L(" негодный болт "), C("Label143")}},
        {23, {C("CheckBox144"), L(" негодный болт "), C("Label144")}},
        {24, {C("CheckBox144"), L(" негодный болт "), C("Label145")}},
        {25, {C("CheckBox144"), L(" негодный болт "), L("в корне правого "), C("Label112")}},
        {26, {C("CheckBox144"), L(" негодный болт "), L("в корне левого "), C("Label112")}},
        {27, {C("CheckBox145"), L(" типовой болт в "), L("крестовине")}},
        {28, {C("CheckBox145"), L(" типовой болт в "), L("правом контррельсе")}},
        {29, {C("CheckBox145"), L(" типовой болт в "), L("левом контррельсе")}},
        {30, {C("CheckBox145"), L(" типовой болт в "), L("корне правого "), C("Label112")}},
        {31, {C("CheckBox145"), L(" типовой болт в "), L("корне левого "), C("Label112")}},
        {32, {L("Отрегулировать "), L("зазор "), L("в правом стыку рамы")}},
        {33, {L("Отрегулировать "), L("зазор "), L("в левом стыку рамы")}},
        {34, {L("Отрегулировать "), L("зазор "), L("в корне правого остряка")}},
        {35, {L("Отрегулировать "), L("зазор "), L("в корне левого остряка")}},
        {36, {L("Отрегулировать "), L("зазор "), L("правого полярного изостыка")}},
        {37, {L("Отрегулировать "), L("зазор "), L("левого полярного изостыка")}},
        {38, {C("GroupBox12"), L(" накат в корнях обоих остряков")}},
        {39, {C("GroupBox12"), L(" "), C("CheckBox1233")}},
        {40,
         {L("Отрегулировать "), L("зазор "), C("CheckBox2214"), L(" направлению "), C("Label225")}},
        {41, {L("Отрегулировать "), L("зазор "), L("по боковому направлению "), C("Label225")}},
        {42,
         {L("В хвосте крестовины по боковому направлению "), C("CheckBox204"), L(" "),
          Low("GroupBox20")}},
        {43,
         {L("В хвосте крестовины по боковому направлению "), C("CheckBox205"), L(" "),
          Low("GroupBox20")}},
        {44,
         {L("В хвосте крестовины по прямому направлению "), C("CheckBox2011"), L(" "),
          Low("GroupBox20")}},
        {45,
         {L("В хвосте крестовины по прямому направлению "), C("CheckBox2012"), L(" "),
          Low("GroupBox20")}},
        {46,
         {L("В правом корне "), C("Label111"), L(" "), C("CheckBox206"), L(" "),
          Low("GroupBox20")}},
        {47,
         {L("В правом корне "), C("Label111"), L(" "), C("CheckBox207"), L(" "),
          Low("GroupBox20")}},
        {48,
         {L("В левом корне "), C("Label111"), L(" "), C("CheckBox2014"), L(" "),
          Low("GroupBox20")}},
        {49,
         {L("В левом корне "), C("Label111"), L(" "), C("CheckBox2015"), L(" "),
          Low("GroupBox20")}},
        {50, {L("В правом стыке рамы "), C("CheckBox2017"), L(" "), Low("GroupBox20")}},
        {51, {L("В правом стыке рамы "), C("CheckBox2018"), L(" "), Low("GroupBox20")}},
        {52, {L("В левом стыке рамы "), C("CheckBox208"), L(" "), Low("GroupBox20")}},
        {53, {L("В левом стыке рамы "), C("CheckBox209"), L(" "), Low("GroupBox20")}},
        {54, {C("GroupBox13"), L(" "), C("Label14"), L(" в рамном"), L(" блоке")}},
        {55, {C("GroupBox13"), L(" "), C("Label14"), L(" в среднем"), L(" блоке")}},
        {56, {C("GroupBox13"), L(" "), C("Label14"), L(" в крестовинном"), L(" блоке")}},
        {57, {C("GroupBox13"), L(" "), C("Label14"), L(" в закрестовинном"), L(" блоке")}},
        {58, {C("GroupBox24"), L(" "), C("Label241"), L(" в рамном"), L(" блоке")}},
        {59, {C("GroupBox24"), L(" "), C("Label241"), L(" в среднем"), L(" блоке")}},
        {60, {C("GroupBox24"), L(" "), C("Label241"), L(" в крестовинном"), L(" блоке")}},
        {61, {C("GroupBox24"), L(" "), C("Label241"), L(" в закрестовинном"), L(" блоке")}},
        {62, {C("GroupBox24"), L(" "), C("Label242"), L(" в рамном"), L(" блоке")}},
        {63, {C("GroupBox24"), L(" "), C("Label242"), L(" в среднем"), L(" блоке")}},
        {64, {C("GroupBox24"), L(" "), C("Label242"), L(" в крестовинном"), L(" блоке")}},
        {65, {C("GroupBox24"), L(" "), C("Label242"), L(" в закрестовинном"), L(" блоке")}},
        {66, {C("GroupBox24"), L(" "), C("Label243"), L(" в рамном"), L(" блоке")}},
        {67, {C("GroupBox24"), L(" "), C("Label243"), L(" в среднем"), L(" блоке")}},
        {68, {C("GroupBox24"), L(" "), C("Label243"), L(" в крестовинном"), L(" блоке")}},
        {69, {C("GroupBox24"), L(" "), C("Label243"), L(" в закрестовинном"), L(" блоке")}},
        {70, {C("GroupBox27"), L(" "), C("Label271"), L(" в рамном"), L(" блоке")}},
        {71, {C("GroupBox27"), L(" "), C("Label271"), L(" в среднем"), L(" блоке")}},
        {72, {C("GroupBox27"), L(" "), C("Label271"), L(" в крестовинном"), L(" блоке")}},
        {73, {C("GroupBox27"), L(" "), C("Label271"), L(" в закрестовинном"), L(" блоке")}},
        {74, {C("GroupBox27"), L(" "), C("Label272"), L(" в рамном"), L(" блоке")}},
        {75, {C("GroupBox27"), L(" "), C("Label272"), L(" в среднем"), L(" блоке")}},
        {76, {C("GroupBox27"), L(" "), C("Label272"), L(" в крестовинном"), L(" блоке")}},
        {77, {C("GroupBox27"), L(" "), C("Label272"), L(" в закрестовинном"), L(" блоке")}},
        {78, {C("GroupBox27"), L(" болт в"), L(" первой "), C("Label141")}},
        {79, {C("GroupBox27"), L(" болт в"), L("о второй "), C("Label141")}},
        {80, {C("GroupBox27"), L(" болт в"), L(" третьей "), C("Label141")}},
        {81, {C("CheckBox270")}},
        {82, {Cap("Label231"), L(" Ш-")}},
        {83, {Cap("Label232"), L(" Ш-")}},
        {84, {Cap("Label233"), L(" Ш-")}},
        {85, {Cap("Label234"), L(" Ш-")}},
        {86, {Cap("Label235"), L(" Ш-")}},
        {87, {L("Уровень "), C("Label231"), L(" - ")}},
        {88, {L("Уровень "), C("Label232"), L(" - ")}},
        {89, {L("Уровень "), C("Label233"), L(" - ")}},
        {90, {L("Уровень "), C("Label234"), L(" - ")}},
        {91, {L("Уровень "), C("Label235"), L(" - ")}},
        {92, {L("Ш-")}},
        {93, {C("Label333"), L(" ")}},
        {94, {C("Label71"), L(" "), C("CheckBox71")}},
        {95, {C("Label71"), L(" "), C("CheckBox72")}},
        {96, {C("Label71"), L(" "), C("CheckBox71"), L(" и "), C("CheckBox72")}},
        {97, {C("GroupBox30"), L(" "), C("CheckBox300")}},
        {98, {C("GroupBox30"), L(" "), C("CheckBox301")}},
        {99, {C("GroupBox30"), L(" "), C("CheckBox302")}},
        {100, {C("GroupBox30"), L(" "), C("CheckBox303")}},
        {101, {C("GroupBox31"), L(" "), C("CheckBox310")}},
        {102, {C("GroupBox31"), L(" "), C("CheckBox312")}},
        {103, {C("GroupBox32"), L(" "), C("CheckBox320"), L(" "), C("Label321")}},
        {104, {C("GroupBox32"), L(" "), C("CheckBox321"), L(" "), C("Label321")}},
        {105, {L("Заменить "), C("CheckBox313")}},
        {106, {C("GroupBox17"), L(" "), C("CheckBox171")}},
        {107, {C("GroupBox17"), L(" "), C("CheckBox172")}},
        {108, {C("GroupBox34"), L(" "), C("CheckBox340")}},
        {109, {C("GroupBox34"), L(" "), C("CheckBox341")}},
        {110, {C("GroupBox34"), L(" "), C("CheckBox342")}},
        {111, {C("GroupBox33"), L(" "), C("CheckBox330")}},
        {112, {C("GroupBox33"), L(" "), C("CheckBox331")}},
        {113, {C("CheckBox332")}},
        {114, {C("GroupBox33"), L(" "), C("CheckBox333"), L(" "), C("Label330")}},
        {115, {C("GroupBox33"), L(" "), C("CheckBox334"), L(" "), C("Label330")}},
        {116, {C("GroupBox33"), L(" "), C("CheckBox335"), L(" "), C("Label330")}},
        {117, {C("GroupBox32"), L(" "), C("CheckBox322"), L(" "), C("Label321")}},
        {118, {C("GroupBox17"), L(" "), C("CheckBox173")}},
        {119, {C("GroupBox35"), L(" "), C("CheckBox35")}},
        {120, {C("GroupBox35"), L(" не работающие "), C("CheckBox36")}},
        {121, {C("CheckBox399")}},
    };
    return table;
}

// Tells phrases that are openings from those that are whole sentences. Codes 82..93, both ends
// included, finish with "Ш-", " - " or a space, ready for something to be joined on, so a full
// stop there would land in the middle of the text.
bool isHead(int code)
{
    return code >= 82 && code <= 93;
}

} // namespace

// captionOf must hold a function, since calling an empty std::function throws
// std::bad_function_call. It is called afresh for each caption piece, so GroupBox13 is asked for
// once per recipe that names it. The finished table is a snapshot: captions changed later do not
// reach the phrases.
PhraseTable PhraseTable::build(const CaptionLookup& captionOf)
{
    PhraseTable table;
    for (const Recipe& recipe : recipes()) {
        QByteArray text;
        for (const Piece& piece : recipe.pieces) {
            switch (piece.kind) {
            case PieceKind::Literal:
                // Literals are UTF-8 in the source while captions arrive in Windows-1251;
                // converting here keeps the joined bytes in one encoding.
                text += cp(piece.text);
                break;
            case PieceKind::Caption:
                // An empty result is appended like any other and the spaces around it stay, so
                // code 7 without a caption for CheckBox128 has a space before its full stop.
                text += captionOf(piece.text);
                break;
            case PieceKind::CaptionCapitalised:
                text += CapitaliseFirst(captionOf(piece.text));
                break;
            case PieceKind::CaptionLowered:
                // The lowering has to know Windows-1251, because ASCII case rules leave Cyrillic
                // letters alone.
                text += lowerCp1251(captionOf(piece.text));
                break;
            }
        }
        // Done on the joined phrase, so it works whether a literal or a caption comes first. Code
        // 32 joins three literals to "Отрегулировать зазор в правом стыку рамы" and gets its full
        // stop here; code 82 keeps its trailing "Ш-".
        if (!isHead(recipe.code)) {
            text = CapitaliseFirst(text) + '.';
        }
        // Indexed by the code itself, not code minus one; slot 0 stays empty and is never
        // returned, because phrase() rejects code 0.
        table.m_phrases[static_cast<size_t>(recipe.code)] = text;
    }
    return table;
}

PhraseTable PhraseTable::fromCaptionData()
{
    return build([](const char* name) {
        // A control without a caption becomes an empty text, so cp() is never given nullptr.
        const char* caption = PanelCaption(name);
        return caption ? cp(caption) : QByteArray();
    });
}

QByteArray PhraseTable::phrase(int code) const
{
    // The check comes before the indexing, so negative and too large codes never reach the array.
    // Code 0 would be a valid index but has no phrase: phrase(0) gives "(неизвестный код 0)", and
    // phrase(122) the same with 122.
    if (!isKnown(code)) {
        return cp("(неизвестный код ") + QByteArray::number(code) + ')';
    }
    return m_phrases[static_cast<size_t>(code)];
}

} // namespace dorvant
