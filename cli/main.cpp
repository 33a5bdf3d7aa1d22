#include "cli/Commands.h"
#include "cli/Console.h"

#include <QCoreApplication>
#include <QGuiApplication>

#include <algorithm>
#include <iterator>
#include <memory>

using namespace dorvant::cli;

namespace {

struct Command
{
    const char* name;
    const char* summary; // UTF-8
    int (*run)(const QStringList& args);
};

// One row per subcommand.
const Command kCommands[] = {
    {"phrases", "121 стандартная фраза неисправностей: код, табуляция, фраза", runPhrases},
    {"show", "акт .cod в виде текста или JSON", runShow},
    {"convert", "перевод акта из .cod в .json и обратно", runConvert},
    {"settings", "файл настроек Nastr.ini: show и initial", runSettings},
    {"document", "документ акта (.doc) и его PDF, как «В Word» редактора", runDocument},
    {"compose", "акт из нажатий «Далее», записанных в JSON", runCompose},
    {"mark", "отметить устранённые неисправности акта, как диспетчер", runMark},
    {"analyze", "анализ всех актов папки в JSON (папку не меняет)", runAnalyze},
    {"report", "документ анализа актов по ответственным (.doc, PDF)", runReport},
    {"overdue", "неисправности с истекшим сроком по всем актам папки (JSON или .doc)", runOverdue},
    {"late", "неисправности, выполненные не в срок, по всем актам папки", runLate},
    {"due", "неисправности, срок которых истекает в ближайшие рабочие дни", runDue},
    {"register", "реестр всех неисправностей всех актов в книге Excel (.xlsx)", runRegister},
    {"repeats", "повторяющиеся неисправности по актам папки и вложенных папок", runRepeats},
    {"sync", "загрузить папки актов подразделений в базу (SQLite или PostgreSQL)", runSync},
    {"query", "анализ и списки по базе актов, как по папке", runQuery},
};

QString usage()
{
    QString text =
        QStringLiteral("dorvant-cli — ядро редактора актов «Тивранда 1.2» в командной строке.\n\n"
                       "Использование: dorvant-cli <команда> [параметры]\n\nКоманды:\n");
    for (const Command& command : kCommands) {
        text += QStringLiteral("  %1  %2\n")
                    .arg(QString::fromUtf8(command.name), -10)
                    .arg(QString::fromUtf8(command.summary));
    }
    text += QStringLiteral("\nСправка по команде: dorvant-cli <команда> --help\n");
    return text;
}

} // namespace

int main(int argc, char* argv[])
{
    // Drawing PDF pages needs fonts, so a command asked for a PDF runs a GUI application
    // without a screen; everything else stays with the core, which starts much faster.
    std::unique_ptr<QCoreApplication> app;
    if (std::any_of(argv + 1, argv + argc,
                    [](const char* arg) { return qstrcmp(arg, "--pdf") == 0; })) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty()) {
        printErr(usage());
        return 1;
    }
    const QString name = args.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") ||
        name == QLatin1String("help")) {
        printOut(usage());
        return 0;
    }
    for (const Command& command : kCommands) {
        if (name == QLatin1String(command.name)) {
            return command.run(args);
        }
    }
    return fail(
        QStringLiteral("неизвестная команда «%1». Список команд: dorvant-cli --help").arg(name));
}
