/*
 * Supplies the composition tests with date and panel builders and one comparison of an entry list
 * with its expectation. Deadlines and texts are compared in readable form, so a failure prints a
 * date and not a day number.
 */
#pragma once

#include "common/text/Cp1251.h"
#include "common/text/Dates.h"
#include "editor/composition/CompositionState.h"
#include "editor/storage/DefectEntry.h"

#include <QString>

#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>
#include <vector>

namespace dorvant {

inline DayNumber day(const char* text)
{
    return parseShortDate(QString::fromLatin1(text));
}

// One appended entry as a test expects it: code, deadline and (for free texts) the text.
struct Expected
{
    int code;
    DayNumber deadline;
    // A null string here or in place means "not compared", while an empty but non-null one is
    // compared. Rows that omit them check only code and deadline.
    QString freeText = QString();
    QString place = QString();
};

inline PanelState panelWith(std::initializer_list<const char*> ticked,
                            std::initializer_list<std::pair<const char*, const char*>> texts = {})
{
    PanelState panel;
    for (const char* name : ticked) {
        panel.setTicked(name, true);
    }
    for (const auto& [name, text] : texts) {
        panel.setText(name, cp(text));
    }
    return panel;
}

// Compares codes, deadlines, and the free text and place where the expectation gives them.
inline void expectEntries(const EntryList& list, const std::vector<Expected>& expected,
                          const char* what)
{
    // Stops before the loop could index past the shorter list. It returns from this helper only,
    // so the calling test carries on.
    ASSERT_EQ(list.size(), expected.size()) << what;
    for (size_t i = 0; i < list.size(); ++i) {
        EXPECT_EQ(list[i].PhraseCode, expected[i].code) << what << ", entry " << i;
        EXPECT_EQ(shortDateText(list[i].Deadline), shortDateText(expected[i].deadline))
            << what << ", entry " << i << " code " << expected[i].code;
        // A freshly composed entry must not have an elimination date yet.
        EXPECT_EQ(list[i].EliminationDate, 0) << what << ", entry " << i;
        if (!expected[i].freeText.isNull()) {
            EXPECT_EQ(fromCp1251(list[i].FreeText), expected[i].freeText)
                << what << ", entry " << i;
        }
        if (!expected[i].place.isNull()) {
            EXPECT_EQ(fromCp1251(list[i].Place), expected[i].place) << what << ", entry " << i;
        }
    }
}

} // namespace dorvant
