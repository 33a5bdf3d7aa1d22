/*
 * Fills a new hidden Word document through a fixed run of toolkit calls: title, table, optional
 * chart, then showing it if asked. Text is added at the document's end, so the order of the calls
 * is the order on the page. The progress window spans the whole run.
 */
#include "editor/word/AnalysisReportBuilder.h"

#include "common/text/Cp1251.h"

namespace dorvant {

bool WriteAnalysisReport(WordApp& app, const std::vector<SummaryRow>& rows, const QDate& today,
                         DocumentProgress& progress, bool show, PicturePtr chart)
{
    const int r = static_cast<int>(rows.size());
    // Three steps precede the rows, hence r + 3: with 7 rows a step is 10, the table's headings
    // bring the bar to 30 and the last row to 100. From 98 rows on the division gives 0, and the
    // bar waits at 0 for the final 100.
    const int step = 100 / (r + 3);
    progress.open(QStringLiteral("Процесс формирования"));
    progress.set(0);
    // Early returns go through this, so that a failed step does not leave the progress window
    // open.
    const auto done = [&](bool ok) {
        if (!ok) {
            progress.close();
        }
        return ok;
    };
    if (!WordStart(app) || !WordNewDocument(app) || !WordSetVisible(app, false)) {
        return done(false);
    }
    progress.set(step);
    if (!WordSetFirstLineIndent(app, 40) ||
        !WordWriteText(app, cp("Анализ актов на ") + TitleDateText(today) + cp(" года.\r"), 14,
                       AlignCentre, true, false, true) ||
        !WordGoToEnd(app) || !WordCollapseToEnd(app) || !WordGoToEnd(app) ||
        !WordWriteText(app, "\r", 14, AlignCentre, true, false, true) || !WordGoToEnd(app)) {
        return done(false);
    }
    progress.set(2 * step);

    int t = 0;
    // One row more than the people, for the headings; t receives the table's number for the calls
    // below.
    if (!WordAddTable(app, r + 1, 6, t) || !WordEnableBorders(app, t)) {
        return done(false);
    }
    const double widths[] = {28, 120, 80, 80, 80, 80};
    for (int c = 1; c <= 6; ++c) {
        WordSetColumnWidth(app, t, c, widths[c - 1]);
    }
    for (int row = 1; row <= r + 1; ++row) {
        WordCentreRow(app, t, row);
        WordSetRowHeight(app, t, row, 25);
    }
    WordClearPadding(app, t);
    // Column 6 begins with a Latin "C", as the form always had it.
    const char* headings[] = {"№ п/п",
                              "Ответственный за устранение",
                              "Общее число недостатков",
                              "Устранено недостатков",
                              "Не устранено недостатков",
                              "C истёкшими сроками"};
    for (int c = 1; c <= 6; ++c) {
        WordWriteCell(app, t, 1, c, 12, AlignCentre, true, cp(headings[c - 1]));
    }
    progress.set(3 * step);
    for (int k = 1; k <= r; ++k) {
        const SummaryRow& row = rows[static_cast<std::size_t>(k - 1)];
        const QByteArray cells[] = {
            QByteArray::number(k),
            row.PersonName,
            QByteArray::number(row.EliminatedCount + row.NotEliminatedCount),
            QByteArray::number(row.EliminatedCount),
            QByteArray::number(row.NotEliminatedCount),
            QByteArray::number(row.ExpiredCount),
        };
        for (int c = 1; c <= 6; ++c) {
            WordWriteCell(app, t, k + 1, c, 12, AlignCentre, true, cells[c - 1]);
        }
        progress.set(step * (k + 3));
    }
    WordCollapseToEnd(app);
    WordGoToEnd(app);
    if (chart && !WordInsertPicture(app, chart, AlignCentre)) {
        return done(false);
    }
    progress.set(100);
    // A document meant to stay hidden counts as success without touching its visibility.
    const bool shown = !show || WordSetVisible(app, true);
    progress.close();
    return shown;
}

} // namespace dorvant
