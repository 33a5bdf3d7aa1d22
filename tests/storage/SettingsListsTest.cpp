/*
 * Checks the lists that grow from what is typed: commission members, stations and extra defects
 * are learned, cleaned of nameless and repeated records, looked up again and sorted.
 * LearnCommission() and LearnExtraDefect() change the lists, CleanLearnedLists() tidies them
 * inside a SettingsData, and the look-ups read what has been gathered. Comparison differs between
 * them: LearnCommission() tells names apart by case, while PostOfPerson(), StationByName(),
 * TermItemOfExtraDefect() and RemoveExtraDefect() ignore it. Texts are CP1251 bytes, which
 * StationCollator orders after upper-casing.
 */
#include "common/text/Cp1251.h"
#include "editor/storage/InitialSettings.h"
#include "editor/storage/LearnedLists.h"
#include "editor/storage/SettingsFile.h"
#include "editor/storage/StationCollator.h"

#include <gtest/gtest.h>

using namespace dorvant;

namespace {

// With the default post even a nameless person carries one, so the clean-up cases show that the
// name alone decides.
PersonRecord person(const char* name, const char* post = "ПД")
{
    return {cp(name), cp(post)};
}
StationRecord station(const char* foreman, const char* section, const char* name)
{
    return {cp(foreman), cp(section), cp(name)};
}

} // namespace

TEST(SettingsCleanUp, PeopleWithoutANameAreDropped)
{
    struct Case
    {
        const char* name;
        PeopleList before;
        PeopleList after;
    };
    // An empty name and a single blank count as no name, whereas two blanks are kept, so the rule
    // is not a general trim. In the second case nameless records stand side by side, where a loop
    // that steps on after erasing would miss one.
    const Case cases[] = {
        {"named, empty, blank", {person("Иванов"), person(""), person(" ")}, {person("Иванов")}},
        {"nameless records in a row",
         {person(""), person(" "), person("Иванов"), person(" "), person("")},
         {person("Иванов")}},
        {"two blanks are a name", {person("  "), person("")}, {person("  ")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsData data;
        data.People = c.before;
        CleanLearnedLists(data);
        EXPECT_EQ(data.People, c.after);
    }
}

TEST(SettingsCleanUp, RepeatedStationsOnlyInListsOfMoreThanTwo)
{
    const StationRecord a = station("Петров", "1", "Луговая");
    const StationRecord b = station("Сидоров", "2", "Озёрная");
    const StationRecord bOtherForeman = station("Козлов", "2", "Озёрная");
    const StationRecord bOtherSection = station("Сидоров", "3", "Озёрная");
    struct Case
    {
        const char* name;
        StationList before;
        StationList after;
    };
    // Records repeat when section and station agree; the foreman is not compared, so bOtherForeman
    // goes and the first foreman stays. The added record a lifts that list to three, since a list
    // of two is left as it is. Repeats need not be adjacent.
    const Case cases[] = {
        {"two equal records stay", {a, a}, {a, a}},
        {"three equal records", {a, a, a}, {a}},
        {"A, B, B, B", {a, b, b, b}, {a, b}},
        {"repeat further on", {a, b, a, b, a}, {a, b}},
        {"the first of equal records stays", {b, bOtherForeman, a}, {b, a}},
        {"another section is another record", {b, bOtherSection, a}, {b, bOtherSection, a}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SettingsData data;
        data.Stations = c.before;
        CleanLearnedLists(data);
        EXPECT_EQ(data.Stations, c.after);
    }
}

TEST(LearnCommission, MembersAndStations)
{
    PeopleList people = {person("Иванов", "ПЧУ")};
    StationList stations = {station("Петров", "1", "Луговая")};

    CommissionTexts texts;
    texts.Member1Name = cp("Иванов");
    texts.Member1Post = cp("ПЧЗ");
    texts.Member2Name = cp("иванов"); // differs only in case: a new person
    texts.Member2Post = cp("ПД");
    texts.ForemanName = cp("Сидоров");
    texts.SectionNo = "1";
    texts.Station = cp("Луговая");
    // Иванов is already known, so the typed post ПЧЗ does not replace the stored ПЧУ.
    LearnCommission(people, stations, texts);
    EXPECT_EQ(people, PeopleList({person("Иванов", "ПЧУ"), person("иванов", "ПД")}));
    // Same section and station: known, whatever the foreman.
    EXPECT_EQ(stations, StationList({station("Петров", "1", "Луговая")}));

    texts.Member1Name = "";
    texts.Member2Name = " ";
    texts.SectionNo = "2";
    // Fields that were not reassigned keep their values: the station is still Луговая and the
    // foreman Сидоров, and section 2 makes them a new record.
    LearnCommission(people, stations, texts);
    ASSERT_EQ(people.size(), 4u); // nameless members are appended; the next save drops them
    EXPECT_EQ(people[2].Name.text(), QByteArray());
    EXPECT_EQ(people[3].Name.text(), QByteArray(" "));
    EXPECT_EQ(stations.back(), station("Сидоров", "2", "Луговая"));

    texts.Member1Name = QByteArray(120, 'n');
    texts.Member1Post = QByteArray(12, 'p');
    texts.SectionNo = "1234";
    texts.Station = QByteArray(260, 's');
    // The records cut their texts to 100, 10, 3 and 250 bytes. Four people were present, so the
    // new member lands at index 4.
    LearnCommission(people, stations, texts);
    EXPECT_EQ(people[4].Name.text(), QByteArray(100, 'n'));
    EXPECT_EQ(people[4].Post.text(), QByteArray(10, 'p'));
    EXPECT_EQ(stations.back().Section.text(), QByteArray("123"));
    EXPECT_EQ(stations.back().Station.text(), QByteArray(250, 's'));
}

// A returned text means that a record was added, and shows its stored form with a capital and a
// full stop; nullopt means that the text was empty or already known.
TEST(LearnExtraDefect, LooksUpTheTypedTextAndStoresItNormalised)
{
    ExtraDefectList defects;
    const DayNumber inspection = 40000;

    // The term is the deadline minus the inspection day, here 60.
    EXPECT_EQ(LearnExtraDefect(defects, cp("заменить знак"), inspection + 60, inspection),
              std::optional<QByteArray>(cp("Заменить знак.")));
    EXPECT_EQ(defects, ExtraDefectList({{cp("Заменить знак."), 60}}));

    // The look-up compares the text as typed: this makes a second record.
    EXPECT_EQ(LearnExtraDefect(defects, cp("заменить знак"), inspection + 3, inspection),
              std::optional<QByteArray>(cp("Заменить знак.")));
    EXPECT_EQ(defects.size(), 2u);

    // Typed exactly as stored: the term follows, nothing is offered anew.
    EXPECT_EQ(LearnExtraDefect(defects, cp("Заменить знак."), inspection + 14, inspection),
              std::nullopt);
    // Both equal records take the new term, not just the first.
    EXPECT_EQ(defects, ExtraDefectList({{cp("Заменить знак."), 14}, {cp("Заменить знак."), 14}}));

    EXPECT_EQ(LearnExtraDefect(defects, QByteArray(), inspection + 7, inspection), std::nullopt);
    EXPECT_EQ(defects.size(), 2u);

    // A text that already ends in "." keeps its single full stop.
    EXPECT_EQ(LearnExtraDefect(defects, cp("навести порядок."), inspection + 7, inspection),
              std::optional<QByteArray>(cp("Навести порядок.")));

    // Removal ignores case but compares the full stop too: both records go here, while the text
    // without its stop below removes none.
    EXPECT_EQ(RemoveExtraDefect(defects, cp("заменить знак.")), 2);
    EXPECT_EQ(defects, ExtraDefectList({{cp("Навести порядок."), 7}}));
    EXPECT_EQ(RemoveExtraDefect(defects, cp("Навести порядок")), 0);
}

TEST(LearnedLookUps, HeaderBoxesFindTheirRecords)
{
    const PeopleList people = {person("Иванов", "ПЧУ"), person("Петров", "ПД"),
                               person("Иванов", "ПЧЗ")};
    // Two records match when case is ignored, and the later one wins: ПЧЗ, not ПЧУ.
    EXPECT_EQ(PostOfPerson(people, cp("иванов")), std::optional<QByteArray>(cp("ПЧЗ")));
    EXPECT_EQ(PostOfPerson(people, cp("Сидоров")), std::nullopt);

    const StationList stations = {station("Петров", "1", "Луговая"),
                                  station("Козлов", "2", "Озёрная"),
                                  station("Сидоров", "1", "Речная")};
    // The pointers refer into stations, so they hold just as long as that list is neither changed
    // nor destroyed. Sections are compared as text, which is why 01 does not find 1.
    const std::vector<const StationRecord*> ofSection = StationsOfSection(stations, "1");
    ASSERT_EQ(ofSection.size(), 2u);
    EXPECT_EQ(ofSection[0]->Station.text(), cp("Луговая"));
    EXPECT_EQ(ofSection[1]->Station.text(), cp("Речная"));
    EXPECT_TRUE(StationsOfSection(stations, "01").empty());
    ASSERT_NE(StationByName(stations, cp("озёрная")), nullptr);
    EXPECT_EQ(StationByName(stations, cp("озёрная"))->Foreman.text(), cp("Козлов"));

    const ExtraDefectList defects = {{cp("Навести порядок."), 45},
                                     {cp("Наплавить усовик."), 14},
                                     {cp("Закрепить станину."), 3},
                                     {cp("Закрепить станину."), 45}};
    // 45 days stand for no item: the term box keeps the item it shows.
    EXPECT_EQ(TermItemOfExtraDefect(defects, cp("навести порядок.")), std::nullopt);
    EXPECT_EQ(TermItemOfExtraDefect(defects, cp("наплавить усовик.")),
              std::optional<QByteArray>(cp("2 недели")));
    // The later record's 45 days leave the earlier record's item in place.
    EXPECT_EQ(TermItemOfExtraDefect(defects, cp("Закрепить станину.")),
              std::optional<QByteArray>(cp("3 дня")));
    EXPECT_EQ(TermItemOfExtraDefect(defects, cp("Закрепить станину")), std::nullopt);
    EXPECT_EQ(TermItemOfDays(14), std::optional<QByteArray>(cp("2 недели")));
    EXPECT_EQ(TermItemOfDays(365), std::optional<QByteArray>(cp("1 год")));
}

TEST(SettingsLists, DistinctItemsForTheDropDowns)
{
    // The first occurrence sets the position, and names that differ in case stay apart. Sections
    // below also keep list order, 2 before 1.
    const PeopleList people = {person("Иванов"), person("Петров"), person("Иванов"),
                               person("иванов")};
    EXPECT_EQ(DistinctPeopleNames(people),
              std::vector<QByteArray>({cp("Иванов"), cp("Петров"), cp("иванов")}));
    const StationList stations = {station("А", "2", "Б"), station("А", "1", "В"),
                                  station("А", "2", "Г")};
    EXPECT_EQ(DistinctSections(stations), std::vector<QByteArray>({"2", "1"}));
}

TEST(StationCollator, UpperCasedWindows1251Order)
{
    struct Case
    {
        const char* a;
        const char* b;
        int order; // sign of compare(a, b)
    };
    // Bytes must be compared as unsigned: Z is 0x5A and А is 0xC0, which as a signed char would be
    // negative and come first. Upper-casing decides the Яблочная row: Я (0xDF) is below ю (0xFE),
    // but above Ю (0xDE).
    const Case cases[] = {
        {"Ёлкино", "Елкино", -1}, // Ё is 0xA8 upper-cased, below every other capital
        {"ёлкино", "Абакан", -1},  {"Zeta", "Альфа", -1}, // Latin before Cyrillic
        {"5 км", "Альфа", -1},                            // digits before letters
        {"Луг", "Луговая", -1},                           // a beginning first
        {"луговая", "ЛУГОВАЯ", 0},                        // case does not count
        {"abc", "ABD", -1},        {"Яблочная", "юг", 1}, {"", "А", -1}, {"", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " / " + c.b);
        const int order = StationCollator::compare(cp(c.a), cp(c.b));
        // Just the sign of compare() counts, so it is reduced to -1, 0 or 1; swapping the
        // arguments must reverse it.
        EXPECT_EQ((order > 0) - (order < 0), c.order);
        const int reverse = StationCollator::compare(cp(c.b), cp(c.a));
        EXPECT_EQ((reverse > 0) - (reverse < 0), -c.order);
    }
}

TEST(StationCollator, SortingDefectsKeepsEqualTextsInOrder)
{
    // The days serve as tags for the starting positions. The three spellings of one text compare
    // equal and must stay as 1, 3, 5, which needs a stable sort; 6 precedes them because its text
    // is their beginning.
    ExtraDefectList defects = {{cp("навести порядок."), 1}, {cp("Ёмкость."), 2},
                               {cp("Навести порядок."), 3}, {cp("Zero."), 4},
                               {cp("НАВЕСТИ ПОРЯДОК."), 5}, {cp("Навести"), 6}};
    SortExtraDefects(defects);
    std::vector<int> days;
    for (const ExtraDefectRecord& d : defects) {
        days.push_back(d.Days);
    }
    EXPECT_EQ(days, std::vector<int>({4, 2, 6, 1, 3, 5}));
}

TEST(InitialSettings, OfferedInTheCollatorsOrder)
{
    SettingsData read;
    ASSERT_TRUE(ReadSettingsBytes(InitialSettingsBytes(), read).sound());
    SortExtraDefects(read.ExtraDefects);
    std::vector<QString> texts;
    for (const ExtraDefectRecord& d : read.ExtraDefects) {
        texts.push_back(fromCp1251(d.Text));
    }
    // Where the first words agree the next one decides: сердечник comes before усовик, and
    // стрелочную before указатель.
    const std::vector<QString> expected = {
        QStringLiteral("В хвосте крестовины установить типовые накладки."),
        QStringLiteral("Закрепить станину."),
        QStringLiteral("Навести порядок."),
        QStringLiteral("Наплавить сердечник крестовины."),
        QStringLiteral("Наплавить усовик."),
        QStringLiteral("Отрегулировать стрелочную закладку."),
        QStringLiteral("Отрегулировать указатель направления движения."),
        QStringLiteral("Отсутствует плечо балластной призмы."),
        QStringLiteral("Очистить полярный изостык от стружки."),
        QStringLiteral("Перешить по ординатам."),
        QStringLiteral("Пополнить балластом."),
        QStringLiteral("Произвести подрезку балласта."),
        QStringLiteral("Убрать регулировочные карточки."),
        QStringLiteral("Угол в переводной кривой."),
        QStringLiteral("Шестидырные накладки закрепить на шесть болтов."),
    };
    EXPECT_EQ(texts, expected);
}
