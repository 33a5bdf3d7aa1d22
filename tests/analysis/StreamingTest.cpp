// The answers made act by act without holding the list agree with the same rules run over
// the whole merged list.
#include "common/text/Cp1251.h"
#include "editor/analysis/ActScan.h"
#include "editor/analysis/DefectLists.h"
#include "editor/analysis/RepeatSearch.h"
#include "editor/analysis/ResponsibleSummary.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/storage/ActFile.h"
#include "editor/storage/EntryRules.h"

#include <gtest/gtest.h>

#include <random>

using namespace dorvant;

namespace {

// The day all the answers are worked out for; randomActs places its deadlines and elimination
// dates around it.
constexpr DayNumber kToday = 39519;

// The same seed gives the same acts on every platform, as the standard fixes the output of
// std::mt19937 and pick uses plain remainders. The picks share one generator, so adding, dropping
// or reordering one changes everything drawn after it.
std::vector<ActContent> randomActs(unsigned seed)
{
    std::mt19937 random(seed);
    // Gives 0 to n - 1, so pick(5) is zero about one time in five.
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const char* const stations[] = {"Луга", "Тосно"};
    std::vector<ActContent> acts(20 + pick(20));
    for (ActContent& act : acts) {
        act.header.InspectionDate = pick(5) ? QByteArray("01.03.2008") : QByteArray("?");
        // About a quarter of the acts have an elimination date in every entry; in the others about
        // one entry in three has one.
        const bool workedOut = pick(4) == 0;
        // Counts down from pick(6) to zero inclusive, so an act has one to six entries and is
        // never empty.
        for (int i = pick(6); i >= 0; --i) {
            DefectEntry e;
            e.Station = cp(stations[pick(2)]);
            // Two stations, three places, three codes, two texts and two sections make 72
            // combinations, few enough for equal entries to recur within and between acts.
            e.Place = QByteArray("P") + QByteArray::number(pick(3));
            // Free text alone, a phrase completed by it, a phrase that ignores it.
            const quint8 codes[] = {0, 85, 5};
            e.PhraseCode = codes[pick(3)];
            e.FreeText = pick(2) ? "a" : "b";
            e.SectionNo = pick(2) ? "3" : "4";
            // Runs from six days before today to five days after it, both sides of the overdue
            // limit and today itself; zero stands for no deadline.
            e.Deadline = pick(6) ? kToday - 6 + pick(12) : 0;
            e.ResponsibleIndex = static_cast<quint8>(pick(7));
            e.ResponsibleText = usesResponsibleText(e.ResponsibleIndex) ? "R" : "";
            e.EliminationDate = workedOut || pick(3) == 0 ? kToday - pick(10) : 0;
            act.entries.push_back(e);
        }
    }
    return acts;
}

} // namespace

TEST(Streaming, AnswersAgreeWithTheWholeList)
{
    // Needed on the repeats side alone, where the phrase code and the free text together make the
    // text of a defect.
    const PhraseTable phrases = PhraseTable::fromCaptionData();
    for (unsigned seed = 1; seed <= 30; ++seed) {
        SCOPED_TRACE(seed);
        const std::vector<ActContent> acts = randomActs(seed);

        EntryList held;
        std::vector<DayNumber> dates;
        // This fold gathers the entries into held, and the functions that need a whole list are
        // then run over held for the expected answers.
        ActScanFold whole(held, dates, kToday);
        SummaryCounter summary(kToday);
        std::vector<DefectListCollector> lists;
        for (const DefectListKind kind :
             {DefectListKind::Expired, DefectListKind::Late, DefectListKind::DueSoon}) {
            lists.emplace_back(kind, kToday);
        }
        // The first callback passes an entry straight to the counters; the second drops what they
        // have gathered, so counting starts again from nothing. Both capture by reference, so
        // summary and lists must be declared before the fold.
        ActScanFold streamed(kToday, {[&](const DefectEntry& e, DayNumber) {
                                          summary.add(e);
                                          for (DefectListCollector& list : lists) {
                                              list.add(e);
                                          }
                                      },
                                      [&] {
                                          summary = SummaryCounter(kToday);
                                          for (DefectListCollector& list : lists) {
                                              list.clear();
                                          }
                                      }});
        EntryList everything;
        RepeatCounter repeats(phrases);
        for (const ActContent& act : acts) {
            // Separate copies, so that whatever one fold does to its act reaches neither the other
            // fold nor the entries taken from act below.
            ActContent a = act, b = act;
            whole.read(QStringLiteral("x.cod"), a);
            streamed.read(QStringLiteral("x.cod"), b);
            // Repeats are looked for in the entries of every act, not in held, so both sides of
            // that comparison are fed here without either fold.
            for (const DefectEntry& e : act.entries) {
                everything.push_back(e);
                repeats.add(e);
            }
        }
        EXPECT_EQ(streamed.result().workedOut, whole.result().workedOut);
        EXPECT_EQ(streamed.result().counts.total, whole.result().counts.total);
        EXPECT_EQ(streamed.result().counts.overdue, whole.result().counts.overdue);

        const std::vector<SummaryRow> expected = ResponsibleSummary(held, kToday);
        // Must stop the test on a mismatch, since the loop indexes both lists by the length of the
        // expected one.
        ASSERT_EQ(summary.rows().size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(summary.rows()[i].PersonName, expected[i].PersonName);
            EXPECT_EQ(summary.rows()[i].EliminatedCount, expected[i].EliminatedCount);
            EXPECT_EQ(summary.rows()[i].ExpiredCount, expected[i].ExpiredCount);
        }

        // The same order as the loop that filled lists, because k picks the kind here and the
        // collector there.
        const DefectListKind kinds[] = {DefectListKind::Expired, DefectListKind::Late,
                                        DefectListKind::DueSoon};
        for (int k = 0; k < 3; ++k) {
            const DefectListTable table = BuildDefectList(held, kinds[k], kToday);
            const DefectListCollector& list = lists[static_cast<std::size_t>(k)];
            EXPECT_EQ(list.table().entries, table.entries);
            EXPECT_EQ(list.table().listed, table.listed);
            EXPECT_EQ(list.table().groups, table.groups);
            std::size_t r = 0;
            // An ASSERT inside the lambda leaves only the lambda, and the visit goes on. A surplus
            // row fails at the bound check, and a missing one at the comparison of r after the
            // visit.
            list.visitRows([&](const DefectListRow& got, const DefectEntry* entry) {
                ASSERT_LT(r, table.rows.size());
                const DefectListRow& want = table.rows[r++];
                EXPECT_EQ(got.group, want.group);
                EXPECT_EQ(got.station, want.station);
                EXPECT_EQ(got.number, want.number);
                EXPECT_EQ(got.days, want.days);
                ASSERT_EQ(entry != nullptr, !want.group);
                if (entry) {
                    EXPECT_EQ(*entry, held[std::size_t(want.entry)]);
                }
            });
            EXPECT_EQ(r, table.rows.size());
        }

        const RepeatSearchResult found = FindRepeats(everything);
        EXPECT_EQ(int(repeats.defects().size()), found.distinct);
        std::size_t group = 0;
        // FindRepeats gives groups only for defects met at least twice, so single ones are passed
        // over without moving group. Defects with 1, 3 and 2 occurrences are checked against
        // groups 0 and 1, and group ends at 2.
        for (const RepeatCounter::Defect& defect : repeats.defects()) {
            if (defect.occurrences.size() < 2) {
                continue;
            }
            ASSERT_LT(group, found.groups.size());
            const std::vector<int>& positions = found.groups[group++];
            ASSERT_EQ(defect.occurrences.size(), positions.size());
            for (std::size_t i = 0; i < positions.size(); ++i) {
                // A group holds positions in everything, in the order in which the counter met the
                // occurrences.
                const DefectEntry& e = everything[std::size_t(positions[i])];
                EXPECT_EQ(defect.occurrences[i].deadline, e.Deadline);
                EXPECT_EQ(defect.occurrences[i].text, DefectText(e, phrases));
            }
        }
        EXPECT_EQ(group, found.groups.size());
    }
}
