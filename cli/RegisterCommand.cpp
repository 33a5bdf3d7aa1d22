// register: every defect of every act under a folder as a spreadsheet, read-only on acts.
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/FolderArgument.h"
#include "common/text/Plural.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/word/RegisterWorkbook.h"

#include <QDir>
#include <QFileInfo>

namespace dorvant::cli {

namespace {

const QString kRegisterUsage = QStringLiteral(
    "Использование: dorvant-cli register ПАПКА -o РЕЕСТР.xlsx [--today дд.ММ.гггг]\n\n"
    "Реестр всех неисправностей всех актов папки и вложенных папок («Отработанные» тоже),\n"
    "как «Реестр в Excel» редактора: лист «Реестр» (строка на неисправность) и лист «Итоги».\n"
    "Акты не меняет.\n\n"
    "  -o РЕЕСТР.xlsx         куда записать книгу\n"
    "  --today дд.ММ.гггг     считать сегодняшним днём эту дату\n");

} // namespace

// Arguments are settled first, in the order book, date, folder, so nothing is read from the acts
// or written until all of them have passed.
int runRegister(const QStringList& args)
{
    if (isHelpRequest(args)) {
        printOut(kRegisterUsage);
        return 0;
    }
    Arguments parsed;
    if (const int code = readArguments(args,
                                       {QStringLiteral("register"),
                                        {},
                                        {QStringLiteral("-o"), QStringLiteral("--today")},
                                        1,
                                        kRegisterUsage},
                                       parsed)) {
        return code;
    }
    // A missing -o gives an empty string here and is refused just like an empty value.
    const QString outPath = parsed.values.value(QStringLiteral("-o"));
    if (outPath.isEmpty()) {
        return fail(QStringLiteral("register: не указана книга (-o РЕЕСТР.xlsx)\n") +
                    kRegisterUsage);
    }
    DayNumber today = 0;
    if (const int code = readToday(parsed, QStringLiteral("register"), today)) {
        return code;
    }
    if (parsed.positional.isEmpty()) {
        return fail(QStringLiteral("register: не указана папка актов"));
    }
    const QString folder = parsed.positional.front();
    // An empty string from ActsFolderProblem means that the folder can be used; otherwise the text
    // is the finished message.
    if (const QString problem = ActsFolderProblem(QStringLiteral("register"), folder);
        !problem.isEmpty()) {
        return fail(problem);
    }
    const RegisterExport exported =
        ExportRegister(folder, PhraseTable::fromCaptionData(), today, outPath, true);
    // Damaged acts and photo problems are reported before written is tested, so the user learns of
    // them even when the book couldn't be saved.
    reportDamaged(exported.damaged);
    // These are warnings only: the command still returns 0 if the book was written.
    for (const QString& problem : exported.photoProblems) {
        printErr(QStringLiteral("Снимки не учтены: %1\n").arg(problem));
    }
    if (!exported.written) {
        return fail(exported.error);
    }
    // The count is of rows, which means defects and not acts: two acts with three defects each are
    // reported as six.
    printOut(QStringLiteral("Реестр: %1 (%2)\n")
                 .arg(QDir::toNativeSeparators(outPath), DefectCount(exported.rows)));
    return 0;
}

} // namespace dorvant::cli
