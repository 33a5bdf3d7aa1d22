/*
 * Builds the Word document of one act, and a PDF on request, without a window. The arguments are
 * read first, and a given day is installed as the process clock before the act is loaded. The
 * loaded act is then checked, its header normalised, its photographs gathered, and the document
 * written to the -o path. The PDF is exported last, from the document that the same WordApp still
 * holds.
 */
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "common/platform/Clock.h"
#include "common/text/Dates.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/storage/ActFile.h"
#include "editor/word/ActDocumentBuilder.h"
#include "editor/word/DocumentRenderer.h"
#include "editor/word/PhotoPictures.h"

#include <QDir>

#include <memory>

namespace dorvant::cli {

namespace {

const QString kUsage = QStringLiteral(
    "Использование: dorvant-cli document АКТ.cod -o ДОКУМЕНТ.doc [--pdf ДОКУМЕНТ.pdf]\n"
    "                                     [--today дд.ММ.гггг]\n\n"
    "Составляет документ акта, как «В Word» редактора (Office Open XML под данным именем),\n"
    "и по желанию его PDF. Пишет только эти файлы: ни настроек, ни обучения, ни акта.\n\n"
    "  -o ДОКУМЕНТ.doc        куда записать документ\n"
    "  --pdf ДОКУМЕНТ.pdf     записать ещё и PDF\n"
    "  --today дд.ММ.гггг     считать сегодняшним днём эту дату\n");

} // namespace

int runDocument(const QStringList& args)
{
    if (isHelpRequest(args)) {
        printOut(kUsage);
        return 0;
    }
    Arguments parsed;
    if (const int code = readArguments(
            args,
            {QStringLiteral("document"),
             {},
             {QStringLiteral("-o"), QStringLiteral("--pdf"), QStringLiteral("--today")},
             1,
             kUsage},
            parsed)) {
        return code;
    }
    // WriteActDocument is given no date below, so the chosen day travels through the shared Clock
    // and has to be installed before the work starts.
    if (parsed.values.contains(QStringLiteral("--today"))) {
        DayNumber today = 0;
        if (const int code = readToday(parsed, QStringLiteral("document"), today)) {
            return code;
        }
        // The Clock receives a bare pointer; a FixedClock local to this block would leave it
        // dangling once the block ends.
        static std::unique_ptr<FixedClock> fixedToday; // installed until the process ends
        fixedToday = std::make_unique<FixedClock>(dateOf(today));
        Clock::setCurrent(fixedToday.get());
    }
    if (parsed.positional.isEmpty()) {
        return fail(QStringLiteral("document: не указан файл акта\n") + kUsage);
    }
    // A missing -o and an empty one both give an empty text here and are refused alike.
    const QString outPath = parsed.values.value(QStringLiteral("-o"));
    if (outPath.isEmpty()) {
        return fail(QStringLiteral("document: не указан документ (-o ДОКУМЕНТ.doc)\n") + kUsage);
    }
    const QString& actPath = parsed.positional.front();
    const QString pdfPath = parsed.values.value(QStringLiteral("--pdf"));

    ActContent act;
    QString error;
    if (LoadActFile(actPath, act, error) != ActLoadResult::Loaded) {
        return fail(error);
    }
    // The editor's own checks; the act file itself is never written.
    const ActDocumentCheck check = CheckActForDocument(act.header, act.entries, DocumentState{});
    // A refusal with no message is taken to mean an act without defects, and the text for it is
    // supplied here.
    if (!check.allowed) {
        return fail(check.message.isEmpty()
                        ? QStringLiteral("в акте «%1» нет неисправностей: документ не составлен.")
                              .arg(QDir::toNativeSeparators(actPath))
                        : check.message);
    }
    // Changes only the copy in memory. It runs after the check, which thus sees the header as it
    // was loaded.
    NormaliseActHeader(act.header);

    WordApp app;
    NoProgress progress;
    // The pictures of the act's defects go after the signatures, as in the editor.
    const PhotoAppendix photos = PhotoAppendixOf(actPath, act.entries);
    const ActDocumentResult result =
        WriteActDocument(app, act.header, act.entries, PhraseTable::fromCaptionData(), outPath,
                         false, progress, {}, &photos);
    // Printed before the outcome is tested, so picture problems are shown even when the document
    // fails. They do not affect the exit code.
    for (const QString& problem : result.photoProblems) {
        printErr(problem + u'\n');
    }
    if (result.outcome != ActDocumentOutcome::Built) {
        return fail(result.message);
    }
    printOut(QStringLiteral("Документ: %1\n").arg(QDir::toNativeSeparators(outPath)));
    // When the export fails, the command fails too, although the document has already been written
    // and announced.
    if (!pdfPath.isEmpty()) {
        if (!ExportPdf(*app.document, pdfPath, error)) {
            return fail(error);
        }
        printOut(QStringLiteral("PDF: %1\n").arg(QDir::toNativeSeparators(pdfPath)));
    }
    return 0;
}

} // namespace dorvant::cli
