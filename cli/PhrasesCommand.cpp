/*
 * Prints the table of standard defect phrases as tab-separated lines of code and phrase,
 * collecting the text first and writing it in one call.
 */
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "common/text/Cp1251.h"
#include "editor/catalogue/PhraseTable.h"

namespace dorvant::cli {

int runPhrases(const QStringList& args)
{
    if (isHelpRequest(args)) {
        printOut(QStringLiteral("Использование: dorvant-cli phrases\n\n"
                                "Печатает 121 стандартную фразу неисправностей, по одной в "
                                "строке: код, табуляция, фраза.\n"));
        return 0;
    }
    Arguments parsed;
    if (const int code =
            readArguments(args, {QStringLiteral("phrases"), {}, {}, 0, QString()}, parsed)) {
        return code;
    }
    const PhraseTable table = PhraseTable::fromCaptionData();
    QString text;
    // Codes start at 1 and include Size itself. The table holds Windows-1251 bytes, so each phrase
    // is converted before it joins the Unicode text.
    for (int code = 1; code <= PhraseTable::Size; ++code) {
        text += QString::number(code) + QLatin1Char('\t') + fromCp1251(table.phrase(code)) +
                QLatin1Char('\n');
    }
    printOut(text);
    return 0;
}

} // namespace dorvant::cli
