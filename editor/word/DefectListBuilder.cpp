/*
 * Builds a document listing defects through toolkit calls on one WordApp, so the order of the
 * steps is the order on the page. The table is created with its full number of rows first and
 * filled afterwards from the prepared rows. The progress opened at the start is closed on each way
 * out.
 */
#include "editor/word/DefectListBuilder.h"

#include "common/text/Cp1251.h"
#include "editor/storage/EntryRules.h"

namespace dorvant {

QByteArray ListDeadlineText(const DefectEntry& entry)
{
    QByteArray text;
    AppendListDeadlineText(text, entry);
    return text;
}

void AppendListDeadlineText(QByteArray& out, const DefectEntry& entry)
{
    // A deadline of 0 means that none was set; the phrase is converted once and kept for later
    // calls.
    if (entry.Deadline == 0) {
        static const QByteArray none = cp("срок не указан");
        out += none;
        return;
    }
    appendShortDate(out, entry.Deadline);
}

bool WriteDefectList(WordApp& app, const DefectListTable& table, EntryView entries,
                     const PhraseTable& phrases, DefectListKind kind, const QDate& today,
                     DocumentProgress& progress, bool show, PicturePtr chart)
{
    // The 2 keeps the divisor above zero for an empty table. With 7 entries and 1 group a step is
    // 10, so gauge(3) sets 30.
    const double step = 100.0 / (table.entries + table.groups + 2);
    const auto gauge = [&](double factor) { progress.set(static_cast<int>(step * factor)); };
    progress.open(QStringLiteral("Процесс формирования"));
    progress.set(0);
    const auto failed = [&] {
        progress.close();
        return false;
    };
    if (!WordStart(app) || !WordNewDocument(app) || !WordSetVisible(app, false)) {
        return failed();
    }
    gauge(1);
    const char* heading = kind == DefectListKind::Expired ? "Неисправности с истекшим сроком на "
                          : kind == DefectListKind::Late
                              ? "Неисправности выполненные не в срок на "
                              : "Неисправности, срок устранения которых истекает, на ";
    if (!WordSetFirstLineIndent(app, 20) ||
        !WordWriteText(app, cp(heading) + TitleDateText(today) + cp(" года.\r"), 14, AlignCentre,
                       true, false, true) ||
        !WordGoToEnd(app)) {
        return failed();
    }
    gauge(2);
    if (!WordCollapseToEnd(app) || !WordGoToEnd(app) ||
        !WordWriteText(app, "\r", 14, AlignCentre, true, false, true) || !WordGoToEnd(app)) {
        return failed();
    }

    // One heading row plus a row for each listed defect and each group; the sum has to match
    // table.rows, because the loop below writes into rows created here.
    const int rowCount = 1 + table.listed + table.groups;
    int t = 0;
    if (!WordAddTable(app, rowCount, 5, t) || !WordEnableBorders(app, t)) {
        return failed();
    }
    WordSetColumnWidth(app, t, 1, 28);
    gauge(3);
    const double widths[] = {270, 70, 75, 70};
    for (int c = 2; c <= 5; ++c) {
        WordSetColumnWidth(app, t, c, widths[c - 2]);
    }
    for (int row = 1; row <= rowCount; ++row) {
        WordCentreRow(app, t, row);
        WordSetRowHeight(app, t, row, 20);
    }
    gauge(4);
    WordClearPadding(app, t);
    const char* headings[] = {
        "№ п/п", "Выявленные недостатки", "Срок устранения", "Ответствен. за устранении",
        kind == DefectListKind::DueSoon ? "Осталось рабочих дней" : "Просрочено, дни"};
    for (int c = 1; c <= 5; ++c) {
        WordWriteCell(app, t, 1, c, 12, AlignCentre, true, cp(headings[c - 1]));
    }
    gauge(5);

    // r counts the rows written so far; row numbers start at 1 and row 1 holds the headings, so
    // the first one lands in row 2.
    int r = 0;
    DefectEntry scratch;
    for (const DefectListRow& row : table.rows) {
        // A group row carries just the station, in bold in the second column; it takes no number
        // and does not move the progress.
        if (row.group) {
            WordWriteCell(app, t, r + 2, 2, 12, AlignCentre, true, row.station);
            ++r;
            continue;
        }
        const DefectEntry& e = entries.read(static_cast<std::size_t>(row.entry), scratch);
        WordWriteCell(app, t, r + 2, 1, 12, AlignCentre, false, QByteArray::number(row.number));
        WordWriteCell(app, t, r + 2, 2, 12, AlignLeft, false, DefectText(e, phrases));
        WordWriteCell(app, t, r + 2, 3, 12, AlignCentre, false, ListDeadlineText(e));
        WordWriteCell(app, t, r + 2, 4, 12, AlignCentre, false, ResponsibleLabel(e));
        // Without a day count the cell is written empty instead of showing 0.
        WordWriteCell(app, t, r + 2, 5, 12, AlignCentre, false,
                      row.days ? QByteArray::number(*row.days) : QByteArray());
        ++r;
        gauge(row.entry + 5);
    }
    WordCollapseToEnd(app);
    WordGoToEnd(app);
    if (chart && !WordInsertPicture(app, chart, AlignCentre)) {
        progress.close();
        return false;
    }
    progress.set(100);
    // When show is false the document stays hidden as set at the start, and that counts as
    // success.
    const bool shown = !show || WordSetVisible(app, true);
    progress.close();
    return shown;
}

} // namespace dorvant
