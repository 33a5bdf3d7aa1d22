/*
 * Builds the report from separate tables: a one-row heading table, then for every group a spacer
 * paragraph and a table of its own. Groups hold indexes into the entry list, so the rows are
 * looked up there. The toolkit's single insertion point drives the layout: writing a cell leaves
 * it in that cell, so it goes back to the end before the next block. Once opened, the progress
 * display is closed on failure and success alike.
 */
#include "editor/word/RepeatReportBuilder.h"

#include "common/text/Cp1251.h"
#include "editor/storage/EntryRules.h"

#include <algorithm>

namespace dorvant {

namespace {

// Shared by the heading table and the group tables, so that the columns of separate tables line
// up.
constexpr double ColumnWidths[] = {140, 300, 70};

void setWidths(WordApp& app, int t)
{
    for (int c = 1; c <= 3; ++c) {
        WordSetColumnWidth(app, t, c, ColumnWidths[c - 1]);
    }
}

} // namespace

bool WriteRepeatReport(WordApp& app, const RepeatSearchResult& repeats, const EntryList& entries,
                       const PhraseTable& phrases, const QDate& today, DocumentProgress& progress,
                       bool show)
{
    progress.open(QStringLiteral("Процесс поиска"));
    progress.set(0);
    const auto failed = [&] {
        progress.close();
        return false;
    };
    if (!WordStart(app) || !WordNewDocument(app) || !WordSetVisible(app, false) ||
        !WordSetFirstLineIndent(app, 20) ||
        !WordWriteText(
            app, cp("Повторяющиеся неисправности на ") + TitleDateText(today) + cp(" года.\r\r"),
            14, AlignCentre, true, false, true) ||
        !WordGoToEnd(app)) {
        return failed();
    }
    int t = 0;
    if (!WordAddTable(app, 1, 3, t) || !WordEnableBorders(app, t)) {
        return failed();
    }
    setWidths(app, t);
    WordCentreRow(app, t, 1);
    WordSetRowHeight(app, t, 1, 20);
    WordClearPadding(app, t);
    const char* headings[] = {"Станция", "Выявленные недостатки", "Срок устранения"};
    for (int c = 1; c <= 3; ++c) {
        WordWriteCell(app, t, 1, c, 12, AlignCentre, true, cp(headings[c - 1]));
    }

    const double total = std::max<std::size_t>(entries.size(), 1);
    for (const std::vector<int>& group : repeats.groups) {
        const int rows = static_cast<int>(group.size());
        // The lone carriage return leaves an empty paragraph between this table and the one
        // before. t then takes the new table's number, which is right because the table is added
        // at the end.
        if (!WordCollapseToEnd(app) || !WordGoToEnd(app) ||
            !WordWriteText(app, "\r", 14, AlignCentre, true, false, true) || !WordGoToEnd(app) ||
            !WordAddTable(app, rows, 3, t) || !WordEnableBorders(app, t)) {
            return failed();
        }
        setWidths(app, t);
        // Every row shows the station of the group's first entry. front() has an element here:
        // WordAddTable has already refused a group of zero rows.
        const QByteArray& station = entries[static_cast<std::size_t>(group.front())].Station.text();
        for (int r = 1; r <= rows; ++r) {
            WordCentreRow(app, t, r);
            WordSetRowHeight(app, t, r, 20);
            WordWriteCell(app, t, r, 1, 12, AlignCentre, false, station);
        }
        WordClearPadding(app, t);
        for (int r = 1; r <= rows; ++r) {
            const DefectEntry& e = entries[static_cast<std::size_t>(group[r - 1])];
            WordWriteCell(app, t, r, 2, 12, AlignLeft, false, DefectText(e, phrases));
            WordWriteCell(app, t, r, 3, 12, AlignCentre, false, shortDateBytes(e.Deadline));
        }
        // Measured by where the group's first entry stands in the list, not by groups done: index
        // 49 of 200 entries gives 100 * 50 / 200 = 25.
        progress.set(std::min(100, static_cast<int>(100.0 * (group.front() + 1) / total)));
    }
    progress.set(100);
    const bool shown = !show || WordSetVisible(app, true);
    progress.close();
    return shown;
}

} // namespace dorvant
