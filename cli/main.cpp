#include "cli/Commands.h"
#include "cli/Console.h"
#include "common/platform/NumberLocale.h"
#include "editor/storage/ActPhotos.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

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
    {"attach", "приложить снимки к неисправности акта (до или после устранения)", runAttach},
    {"photos", "снимки неисправностей акта (текст или JSON)", runPhotos},
    {"analyze", "анализ всех актов папки в JSON (папку не меняет)", runAnalyze},
    {"report", "документ анализа актов по ответственным (.doc, PDF)", runReport},
    {"overdue", "неисправности с истекшим сроком по всем актам папки (JSON или .doc)", runOverdue},
    {"late", "неисправности, выполненные не в срок, по всем актам папки", runLate},
    {"due", "неисправности, срок которых истекает в ближайшие рабочие дни", runDue},
    {"register", "реестр всех неисправностей всех актов в книге Excel (.xlsx)", runRegister},
    {"repeats", "повторяющиеся неисправности по актам папки и вложенных папок", runRepeats},
    {"stats", "сводка по актам папки: числа четырёх диаграмм (JSON) или их картинка", runStats},
    {"sync", "загрузить папки актов подразделений в базу (SQLite или PostgreSQL)", runSync},
    {"query", "анализ и списки по базе актов, как по папке", runQuery},
    {"user", "учётные записи веб-службы dorvant-server в базе актов", runUser},
    {"people", "адреса электронной почты ответственных в базе актов", runPeople},
    {"remind", "письма ответственным о неисправностях со сроком и просроченных", runRemind},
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
    text += QStringLiteral(
        "\nСправка по команде: dorvant-cli <команда> --help\n"
        "«--» заканчивает параметры команды: всё после него — файлы и тексты, даже если\n"
        "начинается с «-» (dorvant-cli mark АКТ.cod -- -5).\n"
        "Код выхода: 0 — сделано; 1 — ошибка (в том числе ошибка записи файла или\n"
        "стандартного вывода); 2 — mark: номера приняты не до конца.\n");
    return text;
}

// Whether the act of a `document` command line has a photo folder beside it: its first
// argument that is neither an option nor an option's value.
bool actHasPhotoFolder(int argc, char* argv[])
{
    bool options = true;
    for (int i = 2; i < argc; ++i) {
        const QByteArray arg(argv[i]);
        if (options && arg == "--") {
            options = false;
        } else if (options && (arg == "-o" || arg == "--pdf")) {
            ++i;
        } else if (!options || !arg.startsWith('-')) {
            return QFileInfo(dorvant::PhotoFolderOf(QFile::decodeName(arg))).isDir();
        }
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    guardStandardStreams();
    // Drawing PDF pages needs fonts, so a command asked for a PDF runs a GUI application
    // without a screen, and so does `document` of an act with photos, whose photo pages are
    // measured in the fonts they are drawn in; everything else stays with the core, which
    // starts much faster.
    const auto given = [&](const char* option) {
        return std::any_of(argv + 1, argv + argc,
                           [option](const char* arg) { return qstrcmp(arg, option) == 0; });
    };
    const auto command = [&](const char* name) { return argc > 1 && qstrcmp(argv[1], name) == 0; };
    // Charts (the stats picture, the charts of the report and of the overdue list) are
    // graphics items of the widgets module and need QApplication, also without a screen.
    const bool charts = given("--png") || command("report") || (command("overdue") && given("-o"));
    std::unique_ptr<QCoreApplication> app;
    if (charts || given("--pdf") || (command("document") && actHasPhotoFolder(argc, argv))) {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
        }
        if (charts) {
            app = std::make_unique<QApplication>(argc, argv);
        } else {
            app = std::make_unique<QGuiApplication>(argc, argv);
        }
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    dorvant::KeepNumbersLocaleIndependent();
    // Qt's own messages (reading JSON, some system errors) in Russian, as in the editor.
    QTranslator qtTexts;
    if (qtTexts.load(QLocale(QLocale::Russian, QLocale::Russia), QStringLiteral("qtbase"),
                     QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        QCoreApplication::installTranslator(&qtTexts);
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
        return finishOutput(0);
    }
    for (const Command& command : kCommands) {
        if (name == QLatin1String(command.name)) {
            return finishOutput(command.run(args));
        }
    }
    return fail(
        QStringLiteral("неизвестная команда «%1». Список команд: dorvant-cli --help").arg(name));
}
