/*
 * Builds the Word document of an inspection act: title, commission table, defects grouped by
 * station, signatures and an optional appendix of photographs. ActDocumentBuilder::run checks the
 * header, normalises it, chooses the file name and collects the photographs, then hands over to
 * WriteActDocument. That function drives the WordApp step by step, and its order is the order of
 * the page, since every part is added at the document's end. A step wrapped in need() throws when
 * it fails, which ends the build before anything is saved. The outcome and its message travel back
 * in ActDocumentResult.
 */
#include "editor/word/ActDocumentBuilder.h"

#include "common/platform/FileNames.h"
#include "common/text/Cp1251.h"
#include "common/text/Dates.h"
#include "editor/catalogue/CapitaliseFirst.h"
#include "editor/storage/ActFile.h"
#include "editor/storage/EntryRules.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <thread>

#include <iterator>
#include <numeric>
#include <stdexcept>

namespace dorvant {

namespace {

// A direct step that failed ends the build.
struct StepFailed : std::runtime_error
{
    // what() is only a fixed text; the message for the user is in `reason`, kept as a QString so
    // that Cyrillic survives unchanged.
    explicit StepFailed(const QString& reason) : std::runtime_error("step failed"), reason(reason)
    {
    }
    QString reason;
};

// Must be called straight after the step it checks, because it takes the reason from
// app.lastError. WriteActDocument catches the exception and puts the reason into its BuildFailed
// message.
void need(WordApp& app, bool ok)
{
    if (!ok) {
        throw StepFailed(app.lastError);
    }
}

QString shownPath(const QString& path)
{
    return QDir::toNativeSeparators(path);
}

} // namespace

// The tests run in a fixed order and the first one that fails decides the message and the field to
// focus. Nothing is changed here, so a refused act keeps its header as it was typed.
ActDocumentCheck CheckActForDocument(const ActHeader& h, const EntryList& entries,
                                     const DocumentState& state)
{
    if (state.CurrentFilePath == AnalysisSentinel || entries.empty()) {
        return {};
    }
    if (h.ChairmanName.isEmpty() || h.Member1Name.isEmpty()) {
        return {false, QStringLiteral("Не все проверяющие указаны."), ActFocus::Chairman};
    }
    // The chairman and the first member are known to be filled in by now, so an empty second
    // member matches neither of them and is accepted.
    if (h.ChairmanName == h.Member1Name || h.Member1Name == h.Member2Name ||
        h.Member2Name == h.ChairmanName) {
        return {false, QStringLiteral("Повтор проверяющих."), ActFocus::Chairman};
    }
    if (h.ForemanName.isEmpty() || h.SectionNo.isEmpty() || h.Station.isEmpty()) {
        return {false, QStringLiteral("Не указано полностью место проверки."), ActFocus::Station};
    }
    // The title and the deadlines need the date: a broken one is reported before any
    // change is made.
    if (const QString problem = InspectionDateProblem(h.InspectionDate); !problem.isEmpty()) {
        return {false, problem, ActFocus::Date};
    }
    return {true, QString(), QString()};
}

// Works on the caller's header, so the changed names remain after the document is made. Posts,
// section and date are left as they are.
void NormaliseActHeader(ActHeader& h)
{
    h.ChairmanName = CapitaliseFirst(h.ChairmanName);
    h.Station = CapitaliseFirst(h.Station);
    h.Member1Name = CapitaliseFirst(h.Member1Name);
    h.ForemanName = CapitaliseFirst(h.ForemanName);
    h.Member2Name = CapitaliseFirst(h.Member2Name);
}

// The name follows the act's own file: a path ending in "ПД-5 01.02.24.cod" leaves "5 01.02.24"
// once the prefix and the four characters of the extension are cut, giving "ПД-5 01.02.24.doc".
// With no path at all, the section and the inspection date make up the same pattern.
QString ActDocName(const QString& actsFolder, const QString& currentFilePath,
                   const ActHeader& header)
{
    const QString prefix = QStringLiteral("ПД-");
    QString middle;
    if (!currentFilePath.isEmpty()) {
        const qsizetype at = currentFilePath.indexOf(prefix);
        if (at >= 0) {
            middle = currentFilePath.mid(at + prefix.size());
            if (middle.size() >= 4) {
                middle.chop(4);
            }
        }
    } else {
        middle =
            fromCp1251(header.SectionNo) + QLatin1Char(' ') + fromCp1251(header.InspectionDate);
    }
    // A "ПД-" in a folder name must not lead the document out of the acts folder.
    return QDir(actsFolder)
        .filePath(fitFileName(safeFileNameComponent(prefix + middle), QStringLiteral(".doc")));
}

// Counts changes of station, not distinct stations: A, A, B, A gives 3. It has to use the same
// comparison as the defects loop of WriteActDocument, whose number of group rows it predicts for
// the progress step. Entries with an empty station at the start open no group.
int StationGroupCount(const EntryList& entries)
{
    QByteArray previous;
    int groups = 0;
    for (const DefectEntry& e : entries) {
        if (e.Station.text() != previous) {
            previous = e.Station.text();
            ++groups;
        }
    }
    return groups;
}

// True also when there are no entries at all, or when each entry has an empty list.
bool PhotoAppendix::empty() const
{
    return std::all_of(byEntry.begin(), byEntry.end(), [](const auto& p) { return p.empty(); });
}

namespace {

// "Фотографии": each defect with pictures, "п. N. <defect text>", then its pictures two to
// a row at the page's width, captioned "до" or "после" and the picture's date.
struct PreparedPicture
{
    // Null when the picture could not be made; `problem` then says why and goes into the caption
    // in its place.
    PicturePtr picture;
    QString problem;
    // Set only together with a picture.
    QDate taken;
};

// Decoding a camera's JPEG is most of the work: the pictures are made on every core, each
// thread holding one decoded picture at a time.
std::vector<PreparedPicture> preparePictures(const QStringList& paths, double maxWidth,
                                             double maxHeight, const PhotoAppendix& photos)
{
    // Sized once before the threads start and never resized, so each thread can write its own
    // elements without a lock.
    std::vector<PreparedPicture> out(static_cast<std::size_t>(paths.size()));
    std::atomic<int> next{0};
    const auto work = [&] {
        // The atomic counter hands out every index once, whichever thread asks. Results therefore
        // stand in the order of `paths`, however long each picture takes. The callbacks in
        // `photos` are called from several threads at the same time and must allow for that.
        for (int i = next++; i < paths.size(); i = next++) {
            PreparedPicture& result = out[static_cast<std::size_t>(i)];
            if (photos.exists ? photos.exists(paths[i]) : QFileInfo::exists(paths[i])) {
                result.picture = photos.prepare(paths[i], maxWidth, maxHeight, result.problem);
                if (result.picture) {
                    // Without a takenOn callback the file's modification date stands for the day
                    // of the picture.
                    result.taken = photos.takenOn ? photos.takenOn(paths[i])
                                                  : QFileInfo(paths[i]).lastModified().date();
                }
            } else {
                result.problem =
                    QStringLiteral("фото не найдено: %1").arg(QFileInfo(paths[i]).fileName());
            }
        }
    };
    // hardware_concurrency() may return 0 when the number is unknown; the clamp makes that one
    // thread.
    const int threads = std::clamp(static_cast<int>(std::thread::hardware_concurrency()), 1, 8);
    std::vector<std::thread> pool;
    // Counting starts at 1 because the calling thread works as well: three pictures on eight cores
    // start two more threads, and no pictures start none.
    for (int t = 1; t < threads && t < paths.size(); ++t) {
        pool.emplace_back(work);
    }
    work();
    // `out`, `next` and the lambda live on this stack frame, so every thread must have ended
    // before the function returns.
    for (std::thread& thread : pool) {
        thread.join();
    }
    return out;
}

// The room the appendix fills on a page, in points. The word processor draws the line that
// holds a page break on the page that the break ends, so a line of a heading's size stays free
// at the foot of every page; and a picture's line there is a little taller than the picture
// (the descent of its paragraph's font).
constexpr double kBreakLine = 16;
constexpr double kPictureLineDescent = 4;

// Rough heights for an appendix whose renderer measures are unset: every character a little
// over half its font size wide, lines 1.15 times the size.
double estimatedTextHeight(const QString& text, double size, double indent, double width)
{
    // For example, 100 characters at size 12 in a width of 500 take 660 points, so 2 lines and a
    // height of 27.6. An empty text still counts as one line.
    const double lines = std::max(1.0, std::ceil((indent + text.size() * size * 0.55) / width));
    return lines * size * 1.15;
}

double estimatedParagraphHeight(const Paragraph& p, double width)
{
    // The first run's size is used for the whole paragraph; one without runs has only the format
    // of its mark to go by.
    const double size = p.runs.empty() ? p.markFormat.size : p.runs.front().format.size;
    return estimatedTextHeight(p.text(), size, p.firstLineIndent, width);
}

// The tallest cell decides, a cell being its picture plus the caption beneath it, and the row's
// own height is the least it can be. `columnWidths` needs an entry for every cell.
double estimatedRowHeight(const Table& t, const TableRow& row)
{
    double height = row.height;
    for (std::size_t c = 0; c < row.cells.size(); ++c) {
        const TableCell& cell = row.cells[c];
        height = std::max(
            height, (cell.picture ? cell.picture->height : 0) +
                        estimatedTextHeight(cell.text, cell.format.size, 0, t.columnWidths[c]));
    }
    return height;
}

// Returns what could not be put in, one line per picture. The appendix starts on a page of
// its own and breaks its pages itself: a defect's heading stands on the page of its first
// row of pictures, and a page that goes on with a defect's pictures repeats its heading with
// "(продолжение)".
QStringList writePhotoAppendix(WordApp& app, const EntryList& entries, const PhraseTable& phrases,
                               const PhotoAppendix& photos)
{
    QStringList problems;
    DocumentModel& doc = *app.document;
    const QDir folder(photos.folder);
    const double columnWidth = doc.textWidth() / 2;
    QStringList paths;
    // The list is flat, and the writing loop below takes the pictures back by counting. Both loops
    // must therefore visit entries and records in the same order, or pictures would land under the
    // wrong defect.
    for (std::size_t i = 0; i < entries.size() && i < photos.byEntry.size(); ++i) {
        for (const PhotoRecord& record : photos.byEntry[i]) {
            paths << folder.filePath(record.file);
        }
    }
    const std::vector<PreparedPicture> prepared =
        preparePictures(paths, columnWidth - 8, columnWidth * 0.85, photos);
    std::size_t nextPicture = 0;

    const double pageRoom = PageHeight - doc.margins.top - doc.margins.bottom - kBreakLine;
    const TextFormat headingFormat{DefaultFontName, 12, false, false};
    // A heading's height as it will stand in the paragraph at the insertion point.
    const auto headingHeight = [&](const QString& text) {
        const Paragraph& at =
            std::get<Paragraph>(doc.blocks[static_cast<size_t>(doc.insertion.block)]);
        Paragraph probe;
        probe.runs = {TextRun{text, headingFormat}};
        probe.markFormat = headingFormat;
        probe.firstLineIndent = at.firstLineIndent;
        return photos.paragraphHeight ? photos.paragraphHeight(probe, doc.textWidth())
                                      : estimatedParagraphHeight(probe, doc.textWidth());
    };
    // Used only for measuring. It has the column widths and zero side padding meant for the real
    // tables, so that captions are wrapped at the same width in both.
    Table probeTable;
    probeTable.columnWidths = {columnWidth, columnWidth};
    probeTable.leftPadding = 0;
    probeTable.rightPadding = 0;

    WordGoToEnd(app);
    need(app, WordInsertPageBreak(app));
    WordWriteText(app, cp("Фотографии\r"), 14, AlignCentre, true, false, true);
    // `used` is the height already filled on the current page. The title's "\r" has moved the
    // insertion on to a new paragraph, so the title itself is the block before it.
    double used =
        photos.paragraphHeight
            ? photos.paragraphHeight(
                  std::get<Paragraph>(doc.blocks[static_cast<size_t>(doc.insertion.block - 1)]),
                  doc.textWidth())
            : 16;
    for (std::size_t i = 0; i < entries.size() && i < photos.byEntry.size(); ++i) {
        const std::vector<PhotoRecord>& pictures = photos.byEntry[i];
        // A defect without pictures gets no heading, but it still counts in the numbering: "п. N."
        // below uses its place in the whole list, the same number as in the defects table.
        if (pictures.empty()) {
            continue;
        }
        // The rows of pictures with their captions, and their heights.
        std::vector<TableRow> rows((pictures.size() + 1) / 2);
        for (TableRow& row : rows) {
            row.cells.resize(2);
        }
        for (std::size_t k = 0; k < pictures.size(); ++k) {
            TableCell& cell = rows[k / 2].cells[k % 2];
            // Advances for a picture that failed too, which keeps the counter in step with
            // `paths`.
            const PreparedPicture& ready = prepared[nextPicture++];
            QString caption = pictures[k].after ? QStringLiteral("после") : QStringLiteral("до");
            if (ready.picture) {
                cell.picture = ready.picture;
                caption +=
                    QStringLiteral(", ") + ready.taken.toString(QStringLiteral("dd.MM.yyyy"));
            } else {
                caption += QStringLiteral(": ") + ready.problem;
                problems << ready.problem;
            }
            cell.text = caption;
            cell.format = TextFormat{DefaultFontName, 10, false, false};
            cell.alignment = AlignCentre;
        }
        std::vector<double> heights;
        for (const TableRow& row : rows) {
            heights.push_back((photos.rowHeight ? photos.rowHeight(probeTable, row)
                                                : estimatedRowHeight(probeTable, row)) +
                              kPictureLineDescent);
        }

        const QString heading = fromCp1251(cp("п. ") + QByteArray::number(static_cast<int>(i) + 1) +
                                           ". " + DefectText(entries[i], phrases));
        // Each pass writes one heading and one table, as much as a page takes. With 700 points of
        // room, 30 used, a heading of 20 and four rows of 200, the first pass fills 250, 450 and
        // 650 and stops before 850. The fourth row then goes to a new page under a repeated
        // heading, where `used` becomes 220.
        for (std::size_t first = 0; first < rows.size();) {
            const bool continued = first > 0;
            const QString text = continued ? heading + QStringLiteral(" (продолжение)") : heading;
            WordGoToEnd(app);
            const double height = headingHeight(text);
            // A continued defect always needs a new page, because the pass before it stopped at a
            // row that no longer fitted. A new defect moves on only when its heading and first row
            // do not fit together.
            if (continued || used + height + heights[first] > pageRoom) {
                need(app, WordInsertPageBreak(app));
                used = 0;
            }
            WordWriteText(app, toCp1251(text + QLatin1Char('\r')), 12, AlignLeft, false, false,
                          true);
            // At least one row under its heading, then as many as the page holds.
            used += height + heights[first];
            // The first row is taken without a test, so even a row taller than the page is written
            // and the loop always moves forward.
            std::size_t end = first + 1;
            while (end < rows.size() && used + heights[end] <= pageRoom) {
                used += heights[end++];
            }
            WordGoToEnd(app);
            int t = 0;
            need(app, WordAddTable(app, static_cast<int>(end - first), 2, t));
            need(app, WordClearPadding(app, t));
            for (std::size_t r = first; r < end; ++r) {
                for (int c = 0; c < 2; ++c) {
                    const TableCell& cell = rows[r].cells[static_cast<std::size_t>(c)];
                    // Table rows count from 1 and start afresh in each table, while `r` runs
                    // through all rows of the defect.
                    const int row = static_cast<int>(r - first) + 1;
                    if (cell.picture) {
                        need(app, WordSetCellPicture(app, t, row, c + 1, cell.picture));
                    }
                    // The unused cell after an odd number of pictures has neither picture nor text
                    // and is left untouched.
                    if (!cell.text.isEmpty()) {
                        need(app, WordWriteCell(app, t, row, c + 1, 10, AlignCentre, false,
                                                toCp1251(cell.text)));
                    }
                }
            }
            first = end;
        }
        WordGoToEnd(app);
    }
    return problems;
}

} // namespace

// Works through three stages: building within the try block, saving, then showing. Each has its
// own outcome, so the caller can tell a document that was never written from one that was saved
// but could not be shown. The progress display is closed on each of these returns.
ActDocumentResult WriteActDocument(WordApp& app, const ActHeader& h, const EntryList& entries,
                                   const PhraseTable& phrases, const QString& documentPath,
                                   bool visible, DocumentProgress& progress,
                                   const std::function<void()>& informationBeep,
                                   const PhotoAppendix* photos)
{
    ActDocumentResult result;
    result.documentPath = documentPath;
    const DayNumber inspection = parseShortDate(h.InspectionDate);
    const int n = static_cast<int>(entries.size());
    // The 2 added keeps the divisor above zero even without entries. Ten defects in three groups
    // give 100 / 15, a step of 6.
    const int step = 100 / (n + StationGroupCount(entries) + 2);
    // Without a second member both the commission and the signature tables lose their third row.
    // The foreman is written to row `rows`, which is the last one in either case.
    const int rows = h.Member2Name.isEmpty() ? 3 : 4;
    const QByteArray foremanPost = cp("ПД-") + h.SectionNo;

    progress.open(QStringLiteral("Процесс формирования"));
    progress.set(0);
    try {
        WordStart(app);
        WordNewDocument(app);
        // The document stays hidden while it is being built; it is shown, if asked for, only after
        // it has been saved.
        need(app, WordSetVisible(app, false));
        progress.set(step);
        need(app, WordSetFirstLineIndent(app, 20));

        WordWriteText(app, cp("АКТ от ") + TitleDateText(dateOf(inspection)) + cp(" года.\r"), 14,
                      AlignCentre, true, false, true);
        WordGoToEnd(app);
        WordWriteText(app,
                      cp("Мы, ниже подписавшиеся, составили настоящий акт в том что, нами был "
                         "проведен сплошной комиссионный осмотр пути, земляного полотна, "
                         "искусственных сооружений и других обустройств путевого хозяйства на ") +
                          h.SectionNo +
                          cp(" околотке.\rВ ходе проверки выявлены следующие недостатки:\r\r"),
                      12, AlignCentre, false, false, true);
        WordGoToEnd(app);
        progress.set(2 * step);

        // The commission: the foreman is always the last row.
        int t = 0;
        WordAddTable(app, rows, 3, t);
        const double commissionWidths[] = {145, 70, 270};
        for (int c = 1; c <= 3; ++c) {
            WordSetColumnWidth(app, t, c, commissionWidths[c - 1]);
        }
        for (int r = 1; r <= rows; ++r) {
            WordSetRowHeight(app, t, r, 15);
        }
        WordWriteCell(app, t, 1, 1, 12, AlignLeft, false, cp("Под председательством:"));
        WordWriteCell(app, t, 1, 2, 12, AlignLeft, false, h.ChairmanPost);
        WordWriteCell(app, t, 1, 3, 12, AlignLeft, false, h.ChairmanName);
        WordWriteCell(app, t, 2, 1, 12, AlignLeft, false, cp("Члены комиссии:"));
        WordWriteCell(app, t, 2, 2, 12, AlignLeft, false, h.Member1Post);
        WordWriteCell(app, t, 2, 3, 12, AlignLeft, false, h.Member1Name);
        if (rows == 4) {
            WordWriteCell(app, t, 3, 2, 12, AlignLeft, false, h.Member2Post);
            WordWriteCell(app, t, 3, 3, 12, AlignLeft, false, h.Member2Name);
        }
        WordWriteCell(app, t, rows, 2, 12, AlignLeft, false, foremanPost);
        WordWriteCell(app, t, rows, 3, 12, AlignLeft, false, h.ForemanName);
        progress.set(3 * step);

        need(app, WordCollapseToEnd(app));
        WordGoToEnd(app);
        WordWriteText(app, "\r", 14, AlignCentre, true, false, true);
        WordGoToEnd(app);

        // The defects, ruled, one group row wherever the station changes.
        WordAddTable(app, 1, 5, t);
        need(app, WordEnableBorders(app, t));
        const double defectWidths[] = {28, 270, 70, 75, 70};
        for (int c = 1; c <= 5; ++c) {
            WordSetColumnWidth(app, t, c, defectWidths[c - 1]);
        }
        need(app, WordCentreRow(app, t, 1));
        WordSetRowHeight(app, t, 1, 20);
        progress.set(4 * step);
        need(app, WordClearPadding(app, t));
        const char* headings[] = {"№ п/п", "Выявленные недостатки", "Срок устранения",
                                  "Ответствен. за устранение", "Отметка об устранении"};
        for (int c = 1; c <= 5; ++c) {
            WordWriteCell(app, t, 1, c, 12, AlignCentre, true, cp(headings[c - 1]));
        }
        progress.set(5 * step);

        QByteArray previous;
        int groups = 0;
        // Each pass adds one row, and a station row leaves `k` alone so that the next pass writes
        // the defect itself. Row 1 is the heading, hence k + 2 + groups. Stations A, A, B give A
        // in row 2, defects 1 and 2 in rows 3 and 4, B in row 5 and defect 3 in row 6.
        for (int k = 0; k < n;) {
            const DefectEntry& e = entries[static_cast<size_t>(k)];
            const int row = k + 2 + groups;
            if (e.Station.text() != previous) {
                previous = e.Station.text();
                need(app, WordAddRow(app));
                WordWriteCell(app, t, row, 2, 12, AlignCentre, true, e.Station);
                WordWriteCell(app, t, row, 5, 12, AlignCentre, true, " ");
                ++groups;
            } else {
                need(app, WordAddRow(app));
                // The number runs on through all stations and does not restart with a group.
                WordWriteCell(app, t, row, 1, 12, AlignCentre, false, QByteArray::number(k + 1));
                WordWriteCell(app, t, row, 2, 12, AlignLeft, false, DefectText(e, phrases));
                WordWriteCell(app, t, row, 3, 12, AlignCentre, false, DeadlineText(e, inspection));
                WordWriteCell(app, t, row, 4, 12, AlignCentre, false, ResponsibleLabel(e));
                WordWriteCell(app, t, row, 5, 12, AlignCentre, false, EliminationText(e));
                ++k;
            }
            progress.set(step * (k + 4 + groups));
        }

        need(app, WordCollapseToEnd(app));
        WordGoToEnd(app);
        WordWriteText(app, "\r\r", 14, AlignCentre, true, false, true);
        WordGoToEnd(app);

        // Signatures: the middle column is left for them.
        WordAddTable(app, rows, 3, t);
        // 150, 200 and 180 points in proportion, as wide as the defects table above it.
        const double signatureWidths[] = {150, 200, 180};
        // The defects table is 513 points wide and the three proportions add up to 530, so the
        // scale is about 0.968 and the columns become roughly 145, 194 and 174 points.
        const double scale =
            std::accumulate(std::begin(defectWidths), std::end(defectWidths), 0.0) /
            std::accumulate(std::begin(signatureWidths), std::end(signatureWidths), 0.0);
        for (int c = 1; c <= 3; ++c) {
            WordSetColumnWidth(app, t, c, signatureWidths[c - 1] * scale);
        }
        progress.set(100);
        for (int r = 1; r <= rows; ++r) {
            WordSetRowHeight(app, t, r, 50);
        }
        WordWriteCell(app, t, 1, 1, 12, AlignRight, false, h.ChairmanPost);
        WordWriteCell(app, t, 1, 3, 12, AlignLeft, false, h.ChairmanName);
        WordWriteCell(app, t, 2, 1, 12, AlignRight, false, h.Member1Post);
        WordWriteCell(app, t, 2, 3, 12, AlignLeft, false, h.Member1Name);
        if (rows == 4) {
            WordWriteCell(app, t, 3, 1, 12, AlignRight, false, h.Member2Post);
            WordWriteCell(app, t, 3, 3, 12, AlignLeft, false, h.Member2Name);
        }
        WordWriteCell(app, t, rows, 1, 12, AlignRight, false, foremanPost);
        WordWriteCell(app, t, rows, 3, 12, AlignLeft, false, h.ForemanName);
        // No signature may be left alone on the next page.
        need(app, WordKeepTableTogether(app, t));
        // Problems found while the photographs were being collected are reported even when no
        // appendix is written; those met while writing it are added after them.
        if (photos) {
            result.photoProblems = photos->problems;
        }
        if (photos && photos->prepare && !photos->empty()) {
            result.photoProblems << writePhotoAppendix(app, entries, phrases, *photos);
        }
    } catch (const StepFailed& failed) {
        // Saving comes after the try block, so a build that ends here has not touched an earlier
        // document of the same name.
        progress.close();
        result.outcome = ActDocumentOutcome::BuildFailed;
        result.message = QStringLiteral("Документ не удалось составить: %1").arg(failed.reason);
        return result;
    }

    // Unlike the word processor's own save, a failed write is never passed over.
    if (!WordSaveAs(app, documentPath)) {
        progress.close();
        result.outcome = ActDocumentOutcome::SaveFailed;
        result.message = QStringLiteral("Документ акта не сохранён.\n%1").arg(app.lastError);
        return result;
    }
    // From here on the file exists, so a failure to show it gets an outcome of its own and a
    // message that names the saved file.
    if (!WordSetVisible(app, visible)) {
        progress.close();
        result.outcome = ActDocumentOutcome::ShowFailed;
        result.message =
            QStringLiteral("Документ акта сохранён в файле «%1», но открыть его не удалось.\n%2")
                .arg(shownPath(documentPath), app.lastError);
        return result;
    }
    // With the document kept hidden nothing appears on the screen, so the sound marks the end of
    // the work.
    if (!visible && informationBeep) {
        informationBeep();
    }
    progress.close();
    result.outcome = ActDocumentOutcome::Built;
    return result;
}

// Nothing is altered until the check has passed. Normalising comes before learnCommission, so the
// names are learned in the form in which the document shows them.
ActDocumentResult ActDocumentBuilder::run(ActHeader& header, const EntryList& entries,
                                          DocumentState& state, bool visible)
{
    const ActDocumentCheck check = CheckActForDocument(header, entries, state);
    if (!check.allowed) {
        ActDocumentResult refused;
        // An empty message marks a refusal with nothing to explain to the user; any text means
        // that the header has to be corrected at `focus`.
        refused.outcome =
            check.message.isEmpty() ? ActDocumentOutcome::Refused : ActDocumentOutcome::Invalid;
        refused.message = check.message;
        refused.focus = check.focus;
        return refused;
    }
    NormaliseActHeader(header);
    if (learnCommission) {
        learnCommission(header);
    }
    state.SortColumn = 1;
    // Remembered so that a failed attempt can put the flag back to what it was, rather than simply
    // clear it.
    const bool wasHandled = state.ActHandled;
    state.ActHandled = true;

    // An act without a file of its own takes newActPath. If that is empty too, ActDocName falls
    // back on section and date, and no photographs are asked for.
    const QString actPath = state.CurrentFilePath.isEmpty() ? newActPath : state.CurrentFilePath;
    const QString path = ActDocName(actsFolder, actPath, header);
    // The document of an act never saved may be the first file of a fresh account; a folder
    // that cannot be made is told when the document is saved, naming the document.
    QString unmade;
    MakeActsFolder(QFileInfo(path).absolutePath(), unmade);
    PhotoAppendix photos;
    if (this->photos && !actPath.isEmpty()) {
        photos = this->photos(actPath, entries);
    }
    ActDocumentResult result = WriteActDocument(m_app, header, entries, m_phrases, path, visible,
                                                m_progress, informationBeep, &photos);
    // Only the handled flag is taken back; the normalised header and the sort column stay changed
    // after a failure.
    if (!result.documentWritten()) {
        state.ActHandled = wasHandled;
    }
    return result;
}

} // namespace dorvant
