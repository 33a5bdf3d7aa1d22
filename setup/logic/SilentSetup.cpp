/*
 * Carries out an installation from the command line without a window. The parser fills a
 * SetupOptions and stops at the first argument it cannot accept. The run turns those options into
 * the WizardState that the wizard pages also fill, settles the target folder against the registry
 * and hands the state to InstallFiles. Parsing has to come first and succeed, since the run does
 * not check the options again. The outcome reaches the caller as text on two streams and an exit
 * code.
 */
#include "setup/logic/SilentSetup.h"

#include "setup/logic/RegistryText.h"
#include "setup/logic/SetupTexts.h"

#include <QDir>
#include <QTextStream>

namespace dorvant {

// Options read before a bad argument stay set when this returns false, so the result must be
// checked before `options` is used.
bool ParseSetupArguments(const QStringList& arguments, SetupOptions& options, QString& error)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString& argument = arguments.at(i);
        // Takes the next argument as the value and moves the loop index past it, so that it is not
        // read as an option. For `--dir /opt`, i goes from 0 to 1 here and the loop continues at
        // 2.
        auto value = [&](QString& into) {
            if (i + 1 >= arguments.size()) {
                error = QStringLiteral("После %1 нужно значение.").arg(argument);
                return false;
            }
            into = arguments.at(++i);
            return true;
        };
        if (argument == QStringLiteral("--silent")) {
            options.silent = true;
        } else if (argument == QStringLiteral("--help") || argument == QStringLiteral("-h")) {
            options.help = true;
        } else if (argument == QStringLiteral("--dir")) {
            if (!value(options.dir)) {
                return false;
            }
            // An empty value must be refused here: later an empty dir means that --dir was not
            // given, and the default folder would be taken instead.
            if (options.dir.isEmpty()) {
                error = QStringLiteral("Папка установки после --dir пуста.");
                return false;
            }
        } else if (argument == QStringLiteral("--menu-folder")) {
            if (!value(options.menuFolder)) {
                return false;
            }
            // Trimming serves the test alone; the name is kept with its blanks.
            if (options.menuFolder.trimmed().isEmpty()) {
                error = QStringLiteral("Имя папки в меню после --menu-folder пусто.");
                return false;
            }
        } else if (argument == QStringLiteral("--no-menu")) {
            options.noMenu = true;
        } else if (argument == QStringLiteral("--no-desktop")) {
            options.noDesktop = true;
        } else {
            error = QStringLiteral("Неизвестный параметр: %1").arg(argument);
            return false;
        }
    }
    // Checked after the loop so that order does not matter: `--no-menu --silent` passes like
    // `--silent --no-menu`.
    if (!options.silent && !options.help &&
        (!options.dir.isEmpty() || !options.menuFolder.isEmpty() || options.noMenu ||
         options.noDesktop)) {
        error = QStringLiteral("Параметры --dir, --menu-folder, --no-menu и --no-desktop "
                               "действуют только вместе с --silent.");
        return false;
    }
    return true;
}

QString SetupUsage()
{
    return QStringLiteral(
        "setup — установка программы «Тивранда 1.2».\n"
        "\n"
        "Без параметров открывается мастер установки.\n"
        "\n"
        "  setup --silent [--dir ПАПКА] [--menu-folder ИМЯ] [--no-menu] [--no-desktop]\n"
        "      установка без окна, с выбором мастера по умолчанию:\n"
        "      --dir ПАПКА         папка, в которой создаётся папка «Тивранда 1.2»\n"
        "                          (по умолчанию — папка программ, ~/.local/share);\n"
        "      --menu-folder ИМЯ   папка в меню программ и имя ярлыков\n"
        "                          (по умолчанию «Тивранда 1.2»);\n"
        "      --no-menu           без папки и ярлыков в меню программ;\n"
        "      --no-desktop        без ярлыков на рабочем столе и без папки актов.\n"
        "      Выводит, что установлено; код выхода 0 — только когда установлено всё.\n"
        "  setup --help\n"
        "      эта справка.\n");
}

int RunSilentSetup(const SetupOptions& options, Registry& registry, const PayloadSource& payload,
                   QTextStream& out, QTextStream& err)
{
    WizardState state;
    // A relative --dir counts from the current directory; the registry is asked for a parent
    // folder only when --dir is absent.
    const QString parent = options.dir.isEmpty() ? DefaultInstallParent(registry, state)
                                                 : QDir::current().absoluteFilePath(options.dir);
    state.InstallFolder = QDir::cleanPath(parent);
    // cleanPath drops a trailing slash except on the root. So /opt/ becomes /opt and gets its
    // slash back here, while / must not become //.
    if (!state.InstallFolder.endsWith(QLatin1Char('/'))) {
        state.InstallFolder += QLatin1Char('/');
    }
    state.InstallFolder += ProductFolderName();
    if (!options.menuFolder.isEmpty()) {
        state.StartMenuFolderName = options.menuFolder;
    }
    state.StartMenuShortcuts = !options.noMenu;
    state.DesktopIcon = !options.noDesktop;

    // Nobody to ask: the fallback folder is taken, as the wizard's Yes would.
    bool fellBack = false;
    SettleInstallFolder(state, registry, [&] {
        fellBack = true;
        return true;
    });
    // Reported after the folder is settled, so that the message names the folder really used.
    if (fellBack) {
        out << QStringLiteral("Папка программ не записана в реестре: программа ставится в «%1», "
                              "запись для удаления не создаётся.\n")
                   .arg(QDir::toNativeSeparators(state.InstallFolder));
    }

    const InstallReport report = InstallFiles(state, registry, payload);
    for (const QString& line : report.done) {
        out << line << '\n';
    }
    // Flushed before any failure is written, so that on a shared terminal the installed items come
    // first.
    out.flush();
    if (!report.ok()) {
        for (const QString& line : report.failures) {
            err << line << '\n';
        }
        err << QStringLiteral("Установка  %1  не завершена.\n").arg(ProductFolderName());
        err.flush();
        return 1;
    }
    out << QStringLiteral("Установка  %1  завершена.\n").arg(ProductFolderName());
    out.flush();
    return 0;
}

} // namespace dorvant
