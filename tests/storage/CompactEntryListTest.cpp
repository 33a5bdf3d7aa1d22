#include "editor/storage/CompactEntryList.h"
#include "common/text/Cp1251.h"

#include <gtest/gtest.h>

using namespace dorvant;

// Entries come back as they went in, read into one object after another: texts of full
// capacity, empty ones and changing ones leave nothing of the entry read before.
TEST(CompactEntryList, ReadsBackEveryEntryIntoAReusedObject)
{
    DefectEntry full;
    full.Place = QByteArray(150, 'p');
    full.PhraseCode = 85;
    full.FreeText = QByteArray(250, 'f');
    full.Deadline = 39519;
    full.ResponsibleIndex = 6;
    full.ResponsibleText = QByteArray(150, 'r');
    full.EliminationDate = 39530;
    full.Station = cp("Луговая");
    full.SectionNo = QByteArray("12");
    DefectEntry empty;
    DefectEntry other = full;
    other.FreeText = QByteArray();
    other.Station = cp("Сосновка");
    other.SectionNo = QByteArray("3");
    const EntryList entries = {full, empty, other, full, other, empty};

    CompactEntryList list;
    for (const DefectEntry& e : entries) {
        list.push_back(e);
    }
    ASSERT_EQ(list.size(), entries.size());
    DefectEntry reused;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        list.read(i, reused);
        EXPECT_EQ(reused, entries[i]) << i;
        EXPECT_EQ(list.at(i), entries[i]) << i;
    }
}
