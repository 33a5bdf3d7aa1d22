#include "cli/Commands.h"
#include "cli/Console.h"
#include "common/platform/Clock.h"
#include "common/text/Dates.h"
#include "editor/composition/PhraseTable.h"
#include "editor/storage/ActFile.h"
#include "editor/word/ActDocumentBuilder.h"
#include "editor/word/DocumentRenderer.h"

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
    QString actPath;
    QString outPath;
    QString pdfPath;
    static std::unique_ptr<FixedClock> fixedToday; // installed until the process ends
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        const bool takesValue = arg == QLatin1String("-o") || arg == QLatin1String("--pdf") ||
                                arg == QLatin1String("--today");
        if (takesValue && i + 1 >= args.size()) {
            return fail(QStringLiteral("document: после %1 нужно значение\n%2").arg(arg, kUsage));
        }
        if (arg == QLatin1String("-o")) {
            outPath = args[++i];
        } else if (arg == QLatin1String("--pdf")) {
            pdfPath = args[++i];
        } else if (arg == QLatin1String("--today")) {
            const QString value = args[++i];
            DayNumber today = 0;
            if (!tryParseShortDate(value, today)) {
                return fail(
                    QStringLiteral("document: --today: %1").arg(InvalidDateError(value).message()));
            }
            fixedToday = std::make_unique<FixedClock>(dateOf(today));
            Clock::setCurrent(fixedToday.get());
        } else if (arg.startsWith(QLatin1Char('-'))) {
            return fail(QStringLiteral("document: неизвестный параметр «%1»\n%2").arg(arg, kUsage));
        } else if (actPath.isEmpty()) {
            actPath = arg;
        } else {
            return fail(QStringLiteral("document: лишний параметр «%1»").arg(arg));
        }
    }
    if (actPath.isEmpty()) {
        return fail(QStringLiteral("document: не указан файл акта\n") + kUsage);
    }
    if (outPath.isEmpty()) {
        return fail(QStringLiteral("document: не указан документ (-o ДОКУМЕНТ.doc)\n") + kUsage);
    }

    ActContent act;
    QString error;
    if (LoadActFile(actPath, act, error) != ActLoadResult::Loaded) {
        return fail(error);
    }
    // The editor's own checks; the act file itself is never written.
    const ActDocumentCheck check = CheckActForDocument(act.header, act.entries, DocumentState{});
    if (!check.allowed) {
        return fail(check.message.isEmpty()
                        ? QStringLiteral("в акте «%1» нет неисправностей: документ не составлен.")
                              .arg(QDir::toNativeSeparators(actPath))
                        : check.message);
    }
    NormaliseActHeader(act.header);

    WordApp app;
    NoProgress progress;
    const ActDocumentResult result = WriteActDocument(
        app, act.header, act.entries, PhraseTable::fromCaptionData(), outPath, false, progress);
    if (result.outcome != ActDocumentOutcome::Built) {
        return fail(result.message);
    }
    printOut(QStringLiteral("Документ: %1\n").arg(QDir::toNativeSeparators(outPath)));
    if (!pdfPath.isEmpty()) {
        if (!ExportPdf(*app.document, pdfPath, error)) {
            return fail(error);
        }
        printOut(QStringLiteral("PDF: %1\n").arg(QDir::toNativeSeparators(pdfPath)));
    }
    return 0;
}

} // namespace dorvant::cli
