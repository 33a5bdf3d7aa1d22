// The overdue and late lists, the repeat search and the folder tree they read.
#include "common/text/Cp1251.h"
#include "editor/analysis/ActScan.h"
#include "editor/analysis/DefectLists.h"
#include "editor/analysis/RepeatSearch.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/storage/ActFile.h"
#include "editor/word/DefectListBuilder.h"
#include "editor/word/RepeatReportBuilder.h"
#include "tests/support/DocxText.h"
#include "tests/support/QuadraticRepeats.h"
#include "tests/support/RecordedOutput.h"
#include "tests/support/TestFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace dorvant;
using namespace docx_text;

namespace {

// A fixed Wednesday instead of the system clock. The weekday matters to the working-day cases, and
// the document tests expect this date spelled out in their titles.
const QDate TodayDate(2008, 3, 12);
const DayNumber Today = dayNumber(TodayDate);

// Builds an entry that differs from its siblings only in station and dates, so that a list's
// outcome depends on those alone. A deadline of 0 means none was set, and an elimination date of 0
// means the defect is still open.
DefectEntry defect(const char* station, DayNumber deadline, DayNumber eliminated = 0)
{
    DefectEntry e;
    e.Place = cp("Стр.1");
    e.PhraseCode = 5;
    e.Station = cp(station);
    e.SectionNo = QByteArray("3");
    e.ResponsibleIndex = 1; // ПД of the section
    e.Deadline = deadline;
    e.EliminationDate = eliminated;
    return e;
}

// Exposes the fields that decide whether two entries are the same defect, and keeps the deadline
// constant. Code 0 stands for a defect described by its free text instead of a catalogue phrase.
// The code is narrowed to quint8, so values must stay within 0 to 255.
DefectEntry repeatable(const char* place, int code, const char* station, const char* section,
                       const char* freeText = "")
{
    DefectEntry e;
    e.Place = cp(place);
    e.PhraseCode = static_cast<quint8>(code);
    e.Station = cp(station);
    e.SectionNo = QByteArray(section);
    e.FreeText = cp(freeText);
    e.Deadline = Today;
    return e;
}

// The rows of a table as "group:<station>" and "<number>:<entry>:<days or ->".
QStringList describe(const DefectListTable& table)
{
    QStringList out;
    for (const DefectListRow& row : table.rows) {
        // A group row contributes only its station. For the others, `entry` is the index in the
        // source list and `number` the running number among listed rows. `days` is unset when
        // there is no deadline to count from, which is printed as "-".
        out << (row.group ? QStringLiteral("group:") + fromCp1251(row.station)
                          : QStringLiteral("%1:%2:%3")
                                .arg(row.number)
                                .arg(row.entry)
                                .arg(row.days ? QString::number(*row.days) : QStringLiteral("-")));
    }
    return out;
}

} // namespace

// Expired takes open entries whose deadline lies before today and counts the days up to today.
// Late takes eliminated entries and counts from the deadline to the elimination, so today plays no
// part. In both, the deadline day itself is still in time, and an entry without a deadline is
// listed without a day count.
TEST(DefectLists, WhichEntriesQualifyAndHowLateThey)
{
    const DayNumber d = Today - 10;
    const struct
    {
        const char* name;
        DefectListKind kind;
        DayNumber deadline, eliminated;
        const char* row; // empty when not listed
    } cases[] = {
        {"due today, open", DefectListKind::Expired, Today, 0, ""},
        {"a day past, open", DefectListKind::Expired, Today - 1, 0, "1:0:1"},
        {"long past but eliminated", DefectListKind::Expired, d, Today, ""},
        {"no deadline, open", DefectListKind::Expired, 0, 0, "1:0:-"},
        {"eliminated on the day", DefectListKind::Late, d, d, ""},
        {"eliminated a day after", DefectListKind::Late, d, d + 1, "1:0:1"},
        {"eliminated before", DefectListKind::Late, d, d - 3, ""},
        {"open and past", DefectListKind::Late, d, 0, ""},
        {"no deadline, eliminated", DefectListKind::Late, 0, d, "1:0:-"},
    };
    // Each list holds one entry, so a listed row can only be number 1, index 0, under its
    // station's group. `entries` counts what was examined and stays 1 even when nothing is listed;
    // `listed` is what changes.
    for (const auto& c : cases) {
        const EntryList list{defect("Луга", c.deadline, c.eliminated)};
        const DefectListTable table = BuildDefectList(list, c.kind, Today);
        const QStringList expected =
            *c.row ? QStringList{QStringLiteral("group:Луга"), QString::fromLatin1(c.row)}
                   : QStringList{};
        EXPECT_EQ(describe(table), expected) << c.name;
        EXPECT_EQ(table.entries, 1) << c.name;
        EXPECT_EQ(table.listed, *c.row ? 1 : 0) << c.name;
    }
}

TEST(DefectLists, OnlyListedEntriesStartAStationGroup)
{
    const DayNumber past = Today - 2;
    // A, C, A, C, B, A with the C entries not overdue: groups A, B, A.
    const EntryList stations{defect("А", past),  defect("В", Today), defect("А", past),
                             defect("В", Today), defect("Б", past),  defect("А", past)};
    // Indexes 0, 2, 4 and 5 are listed. Entries 0 and 2 share a group because the one between them
    // is not listed, while the last entry opens a second group for the same station since another
    // listed station came in between. Numbers run on across groups, from 1 to 4.
    DefectListTable table = BuildDefectList(stations, DefectListKind::Expired, Today);
    EXPECT_EQ(describe(table),
              (QStringList{"group:А", "1:0:2", "2:2:2", "group:Б", "3:4:2", "group:А", "4:5:2"}));
    EXPECT_EQ(table.entries, 6);
    EXPECT_EQ(table.listed, 4);
    EXPECT_EQ(table.groups, 3);

    // Listed entries without a station at the start get no group row.
    const EntryList unnamed{defect("", past), defect("", past), defect("А", past)};
    // The two nameless entries are still numbered and listed. The first group row appears only
    // when a named station is reached, so `groups` is 1.
    table = BuildDefectList(unnamed, DefectListKind::Expired, Today);
    EXPECT_EQ(describe(table), (QStringList{"1:0:2", "2:1:2", "group:А", "3:2:2"}));
    EXPECT_EQ(table.groups, 1);
}

// For a catalogue code, the place, code, station and section must match, and the free text is
// ignored. For code 0 the free text is compared instead of the section. Comparison is exact:
// letter case and a trailing blank both make a difference.
TEST(RepeatSearch, SameDefectFollowsTheComparisonRule)
{
    const struct
    {
        const char* name;
        DefectEntry a, b;
        bool same;
    } cases[] = {
        {"catalogue defect, same place, station and section", repeatable("Стр.1", 5, "Луга", "3"),
         repeatable("Стр.1", 5, "Луга", "3"), true},
        {"sections 3 and 4", repeatable("Стр.1", 5, "Луга", "3"),
         repeatable("Стр.1", 5, "Луга", "4"), false},
        {"catalogue codes ignore the free text", repeatable("Стр.1", 85, "Луга", "3", "шт. 4"),
         repeatable("Стр.1", 85, "Луга", "3", "шт. 9"), true},
        {"free texts equal, sections differ", repeatable("Стр.1", 0, "Луга", "3", "Мусор"),
         repeatable("Стр.1", 0, "Луга", "4", "Мусор"), true},
        {"free texts differ in case", repeatable("Стр.1", 0, "Луга", "3", "Мусор"),
         repeatable("Стр.1", 0, "Луга", "3", "мусор"), false},
        {"another place", repeatable("Стр.1", 5, "Луга", "3"), repeatable("Стр.2", 5, "Луга", "3"),
         false},
        {"a blank more in the place", repeatable("Стр.1", 5, "Луга", "3"),
         repeatable("Стр.1 ", 5, "Луга", "3"), false},
        {"another station", repeatable("Стр.1", 5, "Луга", "3"),
         repeatable("Стр.1", 5, "Тосно", "3"), false},
        {"another phrase", repeatable("Стр.1", 5, "Луга", "3"), repeatable("Стр.1", 6, "Луга", "3"),
         false},
        // Lengths are part of the key: these must not run together.
        {"place and station split elsewhere", repeatable("ab", 5, "c", "3"),
         repeatable("a", 5, "bc", "3"), false},
    };
    // Each pair goes through the direct comparison and through the grouping search, so the two
    // cannot drift apart unnoticed. A pair that differs forms no group, but still counts as two
    // distinct defects.
    for (const auto& c : cases) {
        EXPECT_EQ(SameDefect(c.a, c.b), c.same) << c.name;
        const RepeatSearchResult found = FindRepeats({c.a, c.b});
        EXPECT_EQ(found.groups.size(), c.same ? 1u : 0u) << c.name;
        EXPECT_EQ(found.distinct, c.same ? 1 : 2) << c.name;
    }

    // Groups in the order of their first entries, rows in list order, the last entry too.
    const DefectEntry a = repeatable("Стр.1", 5, "Луга", "3");
    const DefectEntry b = repeatable("Стр.2", 5, "Луга", "3");
    const DefectEntry once = repeatable("Стр.3", 5, "Луга", "3");
    // By index, a is at 0, 3 and 5, b at 1 and 4, and `once` at 2. A defect that occurs once gets
    // no group but is included in `distinct`, hence two groups and a count of 3.
    const RepeatSearchResult found = FindRepeats({a, b, once, a, b, a});
    EXPECT_EQ(found.groups, (std::vector<std::vector<int>>{{0, 3, 5}, {1, 4}}));
    EXPECT_EQ(found.distinct, 3);
}

TEST(RepeatSearch, HashGroupingAgreesWithTheQuadraticSearch)
{
    // The fixed seed keeps the data repeatable within one build. The draws below are arguments of
    // a single call, whose evaluation order C++ leaves open, so another compiler may produce
    // different entries. That does no harm, as both searches receive the same list.
    QRandomGenerator random(20081203);
    const char* places[] = {"Стр.1", "Стр.2", "км 5 ПК 3", ""};
    const char* stations[] = {"Луга", "Тосно", ""};
    const char* texts[] = {"Мусор", "мусор", ""};
    const char* sections[] = {"3", "4"};
    const int codes[] = {0, 5, 85, 121};
    for (int round = 0; round < 5; ++round) {
        EntryList entries;
        // The small value sets force many repeats. Code 0 allows 4 places x 3 stations x 3 texts =
        // 36 defects, and the other three codes allow 3 x 4 places x 3 stations x 2 sections = 72.
        // So 3000 entries fall into at most 108 defects.
        for (int i = 0; i < 3000; ++i) {
            entries.push_back(repeatable(places[random.bounded(4)], codes[random.bounded(4)],
                                         stations[random.bounded(3)], sections[random.bounded(2)],
                                         texts[random.bounded(3)]));
        }
        const RepeatSearchResult fast = FindRepeats(entries);
        const RepeatSearchResult reference = quadraticRepeats(entries);
        EXPECT_EQ(fast.groups, reference.groups) << "round " << round;
        EXPECT_EQ(fast.distinct, reference.distinct) << "round " << round;
    }
}

namespace {

// Creates the parent folders before saving, since the test names acts in folders that do not exist
// yet. It must return void because ASSERT_TRUE leaves by a plain return. A failure therefore ends
// only this helper, and the calling test carries on.
void storeAct(const QString& path, const EntryList& entries)
{
    ActHeader header;
    header.InspectionDate = "01.03.2008";
    header.SectionNo = "3";
    QString error;
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    ASSERT_TRUE(SaveActFile(path, header, entries, error)) << error.toStdString();
}

} // namespace

// Files of a folder first, then its sub-folders, depth first, each level in code-point
// order; hidden folders skipped; links to folders not followed, so a loop ends.
TEST(ActScan, TreeOrderSkipsHiddenFoldersAndLinkLoops)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString root = dir.path();
    // Every act stores this one defect, so the merged list must later collapse into a single
    // group, whichever folder an entry came from.
    const DefectEntry same = repeatable("Стр.1", 5, "Луга", "3");
    const char* acts[] = {"ПД-3 б.cod",      "ПД-3 a.cod",       "Б/ПД-1.cod",
                          "A/ПД-2.cod",      "A/inner/ПД-4.cod", "Отработанные/ПД-3 01.01.2008.cod",
                          ".hidden/ПД-5.cod"};
    for (const char* act : acts) {
        storeAct(root + QLatin1Char('/') + u(act), {same});
    }
    // The first link leads from inside A back to the root and would recurse without end if
    // followed. The second is no loop, but following it would list the acts of A twice.
    ASSERT_TRUE(QFile::link(root, root + QStringLiteral("/A/loop")));
    ASSERT_TRUE(QFile::link(root + QStringLiteral("/A"), root + QStringLiteral("/link-to-A")));
    writeAll(root + QStringLiteral("/notes.txt"), "not an act");

    QStringList relative;
    for (const QString& path : ActFilesOfTree(root)) {
        relative << QDir(root).relativeFilePath(path);
    }
    // Six of the seven acts remain, the hidden one being left out. Latin letters precede Cyrillic
    // ones in code-point order, so "a" comes before "б" among the files and folder A before Б,
    // although the acts were created in another order.
    EXPECT_EQ(relative,
              (QStringList{u("ПД-3 a.cod"), u("ПД-3 б.cod"), u("A/ПД-2.cod"), u("A/inner/ПД-4.cod"),
                           u("Б/ПД-1.cod"), u("Отработанные/ПД-3 01.01.2008.cod")}));

    // The worked-out act and the current ones are occurrences of one defect.
    EntryList merged;
    const TreeScanResult scan = ScanActTree(root, merged);
    EXPECT_TRUE(scan.damaged.empty());
    ASSERT_EQ(merged.size(), 6u);
    const RepeatSearchResult repeats = FindRepeats(merged);
    ASSERT_EQ(repeats.groups.size(), 1u);
    EXPECT_EQ(repeats.groups[0].size(), 6u);
    EXPECT_EQ(repeats.distinct, 1);

    // A damaged act is listed, the rest still read.
    writeAll(root + u("/A/ПД-9.cod"), "garbage");
    // Scans into the list that already holds six entries. The size is still 6 afterwards, not 12,
    // which shows that the scan replaces the old contents and that the damaged act adds nothing.
    const TreeScanResult again = ScanActTree(root, merged);
    ASSERT_EQ(again.damaged.size(), 1u);
    EXPECT_TRUE(again.damaged[0].path.endsWith(u("ПД-9.cod")));
    EXPECT_EQ(merged.size(), 6u);
}

TEST(DefectListDocx, TitleWidthsHeaderGroupsAndRows)
{
    const PhraseTable phrases = PhraseTable::fromCaptionData();
    // The second entry is due today, so it is absent from the Expired list but becomes late once
    // eliminated tomorrow. The third has no deadline and appears in both lists; its other
    // responsible index makes that column differ.
    EntryList entries{defect("Луга", Today - 3), defect("Тосно", Today), defect("", 0)};
    entries[2].Station = cp("Тосно");
    entries[2].ResponsibleIndex = 2;
    const struct
    {
        DefectListKind kind;
        const char* title;
    } kinds[] = {
        {DefectListKind::Expired, "Неисправности с истекшим сроком на 12 марта 2008 года."},
        {DefectListKind::Late, "Неисправности выполненные не в срок на 12 марта 2008 года."},
    };
    for (const auto& k : kinds) {
        EntryList list = entries;
        if (k.kind == DefectListKind::Late) {
            for (DefectEntry& e : list) {
                e.EliminationDate = Today + 1; // the second one was due today: a day late
            }
        }
        const DefectListTable table = BuildDefectList(list, k.kind, Today);
        WordApp app;
        RecordedOutput output;
        // `app` keeps a plain pointer, so the recorder has to outlive the writing. Both are
        // created anew for each kind, which keeps the second document apart from the first.
        app.output = &output;
        NoProgress progress;
        ASSERT_TRUE(WriteDefectList(app, table, list, phrases, k.kind, TodayDate, progress));
        const Parsed doc = parse(documentXml(output.opened));
        ASSERT_FALSE(doc.paragraphs.isEmpty());
        EXPECT_EQ(doc.paragraphs.front(), u(k.title));
        EXPECT_EQ(doc.gridWidths, (QStringList{"560", "5400", "1400", "1500", "1400"}));
        const QStringList header{u("№ п/п"), u("Выявленные недостатки"), u("Срок устранения"),
                                 u("Ответствен. за устранении"), u("Просрочено, дни")};
        // The expected text of entry 1 as well: it has the same place, phrase and free text as
        // entry 0, and the station is not part of this cell.
        const QString first = fromCp1251(DefectText(list[0], phrases));
        if (k.kind == DefectListKind::Expired) {
            // Header, group, entry 0, group, entry 2. The table's second row is thus entry 2 of
            // the list, numbered 2 because entry 1 was skipped.
            ASSERT_EQ(doc.rows.size(), 5u);
            EXPECT_EQ(doc.rows[0], header);
            EXPECT_EQ(doc.rows[1], (QStringList{"", u("Луга"), "", "", ""}));
            EXPECT_EQ(doc.rows[2], (QStringList{"1", first, "09.03.2008", u("ПД-3"), "3"}));
            EXPECT_EQ(doc.rows[3], (QStringList{"", u("Тосно"), "", "", ""}));
            EXPECT_EQ(doc.rows[4][0], "2");
            EXPECT_EQ(doc.rows[4][2], u("срок не указан"));
            EXPECT_EQ(doc.rows[4][3], u("ПЧУ"));
            EXPECT_EQ(doc.rows[4][4], "");
        } else {
            // All three entries are listed, the last two under one station, giving header, group,
            // row, group, row, row. Elimination falls on the 13th, so a deadline of the 9th is 4
            // days late and one of the 12th is 1 day late.
            ASSERT_EQ(doc.rows.size(), 6u);
            EXPECT_EQ(doc.rows[2], (QStringList{"1", first, "09.03.2008", u("ПД-3"), "4"}));
            EXPECT_EQ(doc.rows[4], (QStringList{"2", first, "12.03.2008", u("ПД-3"), "1"}));
            EXPECT_EQ(doc.rows[5][2], u("срок не указан"));
        }
    }
}

TEST(RepeatReportDocx, OneTablePerRepeatedDefect)
{
    const PhraseTable phrases = PhraseTable::fromCaptionData();
    DefectEntry a = repeatable("Стр.1", 5, "Луга", "3");
    DefectEntry later = a;
    // The deadline is not part of the comparison, so this entry still repeats `a` and adds a
    // second row with its own date, a week later.
    later.Deadline = Today + 7;
    const DefectEntry once = repeatable("Стр.3", 5, "Луга", "3");
    const DefectEntry b = repeatable("Стр.2", 0, "Тосно", "4", "Мусор");
    const EntryList list{a, b, once, later, b};
    const RepeatSearchResult repeats = FindRepeats(list);
    WordApp app;
    RecordedOutput output;
    app.output = &output;
    NoProgress progress;
    ASSERT_TRUE(WriteRepeatReport(app, repeats, list, phrases, TodayDate, progress));
    const Parsed doc = parse(documentXml(output.opened));
    ASSERT_FALSE(doc.paragraphs.isEmpty());
    EXPECT_EQ(doc.paragraphs.front(), u("Повторяющиеся неисправности на 12 марта 2008 года."));
    // One table for the header alone, then one for each of the two groups. `once` occurs a single
    // time and gets no table.
    ASSERT_EQ(doc.tables.size(), 3u);
    EXPECT_EQ(doc.gridWidths.mid(0, 3), (QStringList{"2800", "6000", "1400"}));
    EXPECT_EQ(doc.tables[0], (std::vector<QStringList>{{u("Станция"), u("Выявленные недостатки"),
                                                        u("Срок устранения")}}));
    const QString aText = fromCp1251(DefectText(a, phrases));
    EXPECT_EQ(doc.tables[1], (std::vector<QStringList>{{u("Луга"), aText, "12.03.2008"},
                                                       {u("Луга"), aText, "19.03.2008"}}));
    EXPECT_EQ(doc.tables[2].size(), 2u);
    EXPECT_EQ(doc.tables[2][0][0], u("Тосно"));
    EXPECT_EQ(doc.tables[2][0][1], fromCp1251(DefectText(b, phrases)));
}

// DueSoon lists open entries whose deadline is 0 to 3 working days away. Unlike Expired, it leaves
// out entries without a deadline, and those already overdue as well.
TEST(DefectLists, DefectsComingDueWithTheWorkingDaysLeft)
{
    const DayNumber wednesday = Today; // 12.03.2008
    const DayNumber friday = Today + 2;
    const struct
    {
        const char* name;
        DayNumber today, deadline, eliminated;
        // Today is not counted and weekends are skipped. From Wednesday the 12th to Monday the
        // 17th the count is Thursday, Friday, Monday, so 3; Tuesday makes it 4 and drops out. From
        // Friday the 14th, Monday is 1, Wednesday 3 and Thursday 4.
        int left; // -1: not listed
    } cases[] = {
        {"due today", wednesday, wednesday, 0, 0},
        {"due tomorrow", wednesday, wednesday + 1, 0, 1},
        {"in three working days", wednesday, wednesday + 5, 0, 3}, // Monday 17th
        {"in four working days", wednesday, wednesday + 6, 0, -1},
        {"due yesterday: overdue, not coming due", wednesday, wednesday - 1, 0, -1},
        {"eliminated", wednesday, wednesday + 1, wednesday, -1},
        {"no deadline", wednesday, 0, 0, -1},
        {"over a weekend: Monday", friday, friday + 3, 0, 1},
        {"over a weekend: Wednesday", friday, friday + 5, 0, 3},
        {"over a weekend: Thursday", friday, friday + 6, 0, -1},
    };
    for (const auto& c : cases) {
        const EntryList list{defect("Луга", c.deadline, c.eliminated)};
        const DefectListTable table = BuildDefectList(list, DefectListKind::DueSoon, c.today);
        // For this kind the row's `days` holds the working days left, not days overdue, so an
        // entry due today shows 0 rather than "-".
        EXPECT_EQ(describe(table),
                  c.left < 0 ? QStringList{}
                             : (QStringList{u("group:Луга"), QStringLiteral("1:0:%1").arg(c.left)}))
            << c.name;
    }
}
