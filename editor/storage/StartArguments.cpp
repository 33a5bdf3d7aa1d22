/*
 * Turns the command line into the one act to open and one text naming whatever could not be used.
 * Each argument is sorted in a single pass into an option, a remote address, the act's path or a
 * surplus name. The lists gathered on the way become the lines of `problem` afterwards, so a bad
 * argument never stops a good one from being opened.
 */
#include "editor/storage/StartArguments.h"

#include <QDir>
#include <QUrl>

namespace dorvant {

EditorStart ReadEditorArguments(const QStringList& arguments, const QString& workingFolder)
{
    EditorStart start;
    QStringList unknown;
    QStringList remote;
    QStringList extra;
    // Cleared by the first "--": from then on a name such as "-5.cod" is a file, and a second "--"
    // is one too.
    bool options = true;
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        const QString& argument = arguments[i];
        if (options && argument == QStringLiteral("--")) {
            options = false;
            continue;
        }
        if (options && argument.startsWith(QLatin1Char('-'))) {
            unknown << argument;
            continue;
        }
        QString path = argument;
        // A file manager may hand over an address instead of a name.
        if (argument.startsWith(QStringLiteral("file:"), Qt::CaseInsensitive)) {
            const QUrl url(argument);
            if (!url.isValid() || !url.isLocalFile() ||
                (!url.host().isEmpty() && url.host() != QStringLiteral("localhost"))) {
                remote << argument;
                continue;
            }
            // "localhost" names this machine; Qt would keep it as a network share.
            path = url.host().isEmpty() ? url.toLocalFile() : url.path(QUrl::FullyDecoded);
        }
        // An empty argument, or an address without a path, is passed over without a message.
        if (path.isEmpty()) {
            continue;
        }
        if (!start.actPath.isEmpty()) {
            extra << argument;
            continue;
        }
        start.actPath = QDir::cleanPath(QDir(workingFolder).absoluteFilePath(path));
    }
    QStringList problems;
    const auto quoted = [](const QStringList& texts) {
        return QStringLiteral("«") + texts.join(QStringLiteral("», «")) + QStringLiteral("»");
    };
    if (!unknown.isEmpty()) {
        problems << QStringLiteral("Неизвестные параметры запуска: %1. Программе можно "
                                   "передать только файл акта (.cod).")
                        .arg(quoted(unknown));
    }
    if (!remote.isEmpty()) {
        problems << QStringLiteral("Открыть можно только файл на этом компьютере, а не %1.")
                        .arg(quoted(remote));
    }
    if (!extra.isEmpty()) {
        // Both values go into one arg() call, so a "%2" within the act's path is not taken for a
        // placeholder.
        problems << QStringLiteral("Открывается один акт за раз: открыт «%1», не открыты %2.")
                        .arg(QDir::toNativeSeparators(start.actPath), quoted(extra));
    }
    start.problem = problems.join(QLatin1Char('\n'));
    return start;
}

} // namespace dorvant
