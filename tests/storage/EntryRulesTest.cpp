/*
 * Checks how a defect entry is classified against the inspection day and today, how a list of
 * entries is counted, and which texts are shown for one entry. Table rows are copied into a
 * DefectEntry, passed to the rule functions and compared with the expected values. A day number of
 * 0 stands for an absent date. Entry texts are CP1251 bytes, so literals go in through cp() and
 * results come back through fromCp1251().
 */
#include "editor/storage/EntryRules.h"
#include "common/text/Cp1251.h"
#include "editor/catalogue/PhraseTable.h"

#include <gtest/gtest.h>

using namespace dorvant;

namespace {
DayNumber day(int d, int m, int y = 2008)
{
    return dayNumber(QDate(y, m, d));
}
} // namespace

// One act inspected on 12.03.2008 and looked at on 20.03.2008: every row is classified,
// and the counters over the whole list follow from the same rows.
TEST(EntryRules, StatusRulesAndCounters)
{
    const DayNumber inspection = day(12, 3);
    const DayNumber today = day(20, 3);
    // Without a deadline the day after the inspection is the limit: for an inspection on 12.03,
    // work done on 13.03 is in time and work done on 14.03 is late. The deadline day itself still
    // counts as in time.
    const struct
    {
        const char* what;
        DayNumber deadline;
        DayNumber elimination;
        EntryStatus status;
    } rows[] = {
        {"due today, not done", day(20, 3), 0, EntryStatus::NotDone},
        {"due yesterday, not done", day(19, 3), 0, EntryStatus::Overdue},
        {"no deadline, not done", 0, 0, EntryStatus::Overdue},
        {"due later, not done", day(25, 3), 0, EntryStatus::NotDone},
        {"done on the deadline day", day(15, 3), day(15, 3), EntryStatus::DoneInTime},
        {"done a day after the deadline", day(15, 3), day(16, 3), EntryStatus::DoneLate},
        {"no deadline, done the day after the inspection", 0, day(13, 3), EntryStatus::DoneInTime},
        {"no deadline, done two days after", 0, day(14, 3), EntryStatus::DoneLate},
        {"done before the inspection", day(15, 3), day(1, 3), EntryStatus::DoneInTime},
        {"no deadline, done before the inspection", 0, day(1, 3), EntryStatus::DoneInTime},
    };
    EntryList list;
    for (const auto& row : rows) {
        DefectEntry entry;
        entry.Deadline = row.deadline;
        entry.EliminationDate = row.elimination;
        EXPECT_EQ(ClassifyEntry(entry, inspection, today), row.status) << row.what;
        list.push_back(entry);
    }

    const EntryCountsResult counts = EntryCounts(list, inspection, today);
    EXPECT_EQ(counts.total, 10);
    // In time are rows 5, 7, 9 and 10, late are rows 6 and 8. The two overdue rows are also among
    // the four not done, so done + notDone gives the total and overdue must not be added again.
    EXPECT_EQ(counts.inTime, 4);
    EXPECT_EQ(counts.late, 2);
    EXPECT_EQ(counts.done, 6);
    EXPECT_EQ(counts.notDone, 4);
    EXPECT_EQ(counts.overdue, 2);
    EXPECT_FALSE(counts.fullyWorkedOut());

    // An empty list has nothing left undone, yet it does not count as fully worked out.
    const EntryCountsResult none = EntryCounts({}, inspection, today);
    EXPECT_EQ(none.total + none.inTime + none.late + none.done + none.notDone + none.overdue, 0);
    EXPECT_FALSE(none.fullyWorkedOut());

    // Skips the four unfinished rows at the head of the table, so the 4 depends on the row order.
    // The two late entries do not stop the list from being fully worked out.
    EntryList allDone(list.begin() + 4, list.end());
    const EntryCountsResult done = EntryCounts(allDone, inspection, today);
    EXPECT_EQ(done.done, 6);
    EXPECT_TRUE(done.fullyWorkedOut());
}

TEST(EntryRules, DisplayTexts)
{
    const PhraseTable phrases = PhraseTable::fromCaptionData();
    const DayNumber inspection = day(12, 3);
    // Codes 1, 81 and 94 ignore the free text, 82 and 93 append it to the phrase, 0 uses it alone,
    // and 130 has no phrase, so its number is shown. Responsible index 1 joins ПД- and the
    // section, 0, 2 and 4 give fixed labels, 5 and 200 take the entry's own text. A deadline equal
    // to the inspection day becomes a word instead of a date.
    const struct
    {
        const char* place;
        int code;
        const char* freeText;
        DayNumber deadline;
        int responsible;
        const char* responsibleText;
        const char* section;
        DayNumber elimination;
        const char* defect;
        const char* deadlineText;
        const char* label;
        const char* eliminationText;
    } rows[] = {
        {"Стр.12", 1, "лишнее", day(15, 3), 0, "Иванов", "3", 0,
         "Стр.12 - Заменить крестовину по износу.", "15.03.2008", "ПДБ", ""},
        {"", 0, "Убрать мусор.", inspection, 1, "", "", day(14, 3), " - Убрать мусор.",
         "немедленно", "ПД-", "14.03.2008"},
        {"Стр.3", 82, "1530.", day(1, 4), 1, "", "3", 0, "Стр.3 - В крестовине по боковому Ш-1530.",
         "01.04.2008", "ПД-3", ""},
        {"1 путь", 93, "6 мм.", day(1, 4), 4, "Иванов", "3", 0, "1 путь - Уровень 6 мм.",
         "01.04.2008", "ПЧ", ""},
        {"Стр.4", 81, "лишнее", day(1, 4), 2, "", "3", 0,
         "Стр.4 - Заменить нетиповые стыковые болты.", "01.04.2008", "ПЧУ", ""},
        {"2 путь", 94, "лишнее", day(1, 4), 5, "Петров", "3", 0, "2 путь - Очистить желоба.",
         "01.04.2008", "Петров", ""},
        {"Стр.5", 130, "", day(1, 4), 200, "Сидоров", "3", 0, "Стр.5 - (неизвестный код 130)",
         "01.04.2008", "Сидоров", ""},
    };
    for (const auto& row : rows) {
        DefectEntry entry;
        entry.Place = cp(row.place);
        entry.PhraseCode = static_cast<quint8>(row.code);
        entry.FreeText = cp(row.freeText);
        entry.Deadline = row.deadline;
        entry.ResponsibleIndex = static_cast<quint8>(row.responsible);
        entry.ResponsibleText = cp(row.responsibleText);
        entry.SectionNo = cp(row.section);
        entry.EliminationDate = row.elimination;
        EXPECT_EQ(fromCp1251(DefectText(entry, phrases)), QString::fromUtf8(row.defect));
        EXPECT_EQ(fromCp1251(DeadlineText(entry, inspection)), QString::fromUtf8(row.deadlineText));
        EXPECT_EQ(fromCp1251(ResponsibleLabel(entry)), QString::fromUtf8(row.label));
        EXPECT_EQ(fromCp1251(EliminationText(entry)), QString::fromUtf8(row.eliminationText));
    }
}

// An index said to name its post alone gives one label whatever the entry's texts and
// section; the others give labels of the entry's own.
TEST(EntryRules, LabelsOfAnIndexAlone)
{
    // The counter is an int because a quint8 would wrap from 255 to 0 and the loop would not end.
    for (int index = 0; index < 256; ++index) {
        DefectEntry a;
        a.ResponsibleIndex = static_cast<quint8>(index);
        // Copied before the texts are set, so the two entries share the index but differ in text
        // and section.
        DefectEntry b = a;
        a.ResponsibleText = QByteArray("A");
        a.SectionNo = QByteArray("1");
        b.ResponsibleText = QByteArray("B");
        b.SectionNo = QByteArray("2");
        EXPECT_EQ(ResponsibleLabel(a) == ResponsibleLabel(b), responsibleLabelOfIndexAlone(index))
            << index;
    }
}
