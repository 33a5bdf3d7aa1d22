// dorvant-server: the directorate's acts database in a browser.
#include "common/platform/NumberLocale.h"
#include "editor/catalogue/DayOffCalendar.h"
#include "editor/database/ActStore.h"
#include "server/http/WebServer.h"
#include "server/logic/PasswordHash.h"
#include "server/web/WebApp.h"

#include <QApplication>
#include <QFile>
#include <QStringList>

#include <httplib.h>

#include <cstdio>
#include <malloc.h>
#include <pthread.h>
#include <thread>

using namespace dorvant;
using namespace dorvant::server;

namespace {

const char* const kUsage =
    "Использование: dorvant-server --db БАЗА [--listen АДРЕС:ПОРТ]\n"
    "                              [--tls-cert ФАЙЛ --tls-key ФАЙЛ]\n"
    "                              [--calendar Праздники.txt] [--today дд.ММ.гггг]\n\n"
    "Веб-служба дирекции над базой актов, которую наполняет dorvant-cli sync.\n\n"
    "  --db БАЗА               файл SQLite или адрес postgresql://...\n"
    "  --listen АДРЕС:ПОРТ     по умолчанию 127.0.0.1:8080\n"
    "  --tls-cert, --tls-key   сертификат и ключ (PEM): служба говорит по HTTPS\n"
    "  --calendar ФАЙЛ         календарь выходных для сроков, как у dorvant-cli due\n"
    "  --today дд.ММ.гггг      считать сегодняшним днём эту дату (для проверок)\n";

// Writes UTF-8 whatever the locale, to stderr, which leaves stdout to the --help text.
void say(const QString& text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stderr);
    std::fflush(stderr);
}

// Returns the exit code, so that main can report and leave in one statement.
int fail(const QString& text)
{
    say(QStringLiteral("dorvant-server: %1\n").arg(text));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    // Many serving threads, each with little of its own: a few malloc arenas shared by all
    // instead of one per thread, and 2 MB stacks instead of 8 (the documents' drawing runs on
    // the main thread, whose stack stays as it is).
    mallopt(M_ARENA_MAX, 2);
    // The new default holds for threads created later without attributes of their own, so it is
    // set before QApplication and the server start theirs.
    pthread_attr_t threads;
    pthread_attr_init(&threads);
    pthread_attr_setstacksize(&threads, 2 * 1024 * 1024);
    pthread_setattr_default_np(&threads);
    pthread_attr_destroy(&threads);
    // The PDF of an act is drawn with fonts and the overdue list's chart with the widgets'
    // graphics items: both need a (screenless) application.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        // QApplication picks its platform plugin while it is constructed, so the variable must be
        // set before that. A value from the environment is kept.
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QApplication app(argc, argv);
    KeepNumbersLocaleIndependent();
    // Read from the application, not from argv: Qt has taken out the options it handles itself.
    // The first item is the program's name.
    QStringList args = app.arguments().mid(1);
    QString database;
    QString listen;
    QString calendar;
    QString todayText;
    TlsFiles tls;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (arg == QLatin1String("--help") || arg == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // Each option maps to the variable its value goes to, and null marks an unknown one. With
        // "--db acts.db --today 01.02.2024", i = 0 stores item 1 and the loop goes on at 2. An
        // option given twice keeps its last value.
        QString* value = arg == QLatin1String("--db")         ? &database
                         : arg == QLatin1String("--listen")   ? &listen
                         : arg == QLatin1String("--tls-cert") ? &tls.certificate
                         : arg == QLatin1String("--tls-key")  ? &tls.key
                         : arg == QLatin1String("--calendar") ? &calendar
                         : arg == QLatin1String("--today")    ? &todayText
                                                              : nullptr;
        if (!value) {
            return fail(QStringLiteral("неизвестный параметр «%1»\n%2")
                            .arg(arg, QString::fromUtf8(kUsage)));
        }
        if (i + 1 >= args.size()) {
            return fail(QStringLiteral("после %1 нужно значение").arg(arg));
        }
        *value = args[++i];
    }
    if (database.isEmpty()) {
        return fail(QStringLiteral("не указана база (--db БАЗА)\n") + QString::fromUtf8(kUsage));
    }
    // True when exactly one of the two is given; both or neither pass.
    if (tls.certificate.isEmpty() != tls.key.isEmpty()) {
        return fail(QStringLiteral("--tls-cert и --tls-key указываются вместе"));
    }
    // Without --listen the address stays as its type constructs it.
    ListenAddress address;
    QString error;
    if (!listen.isEmpty() && !ParseListenAddress(listen, address, error)) {
        return fail(error);
    }
    AppOptions options;
    options.database = database;
    options.https = tls.enabled();
    if (!todayText.isEmpty() && !tryParseShortDate(todayText, options.today)) {
        return fail(QStringLiteral("--today: ожидается дата дд.ММ.гггг, а не «%1»").arg(todayText));
    }
    if (!calendar.isEmpty()) {
        CalendarReadResult read;
        QString unreadable;
        // Two different failures: the file could not be read at all, or it was read and one of its
        // lines is wrong, which the next check reports with its number.
        if (!ReadDayOffCalendarFile(calendar, read, unreadable)) {
            return fail(QStringLiteral("календарь «%1» не читается: %2").arg(calendar, unreadable));
        }
        if (!read.ok) {
            return fail(QStringLiteral("календарь «%1», строка %2: %3")
                            .arg(calendar)
                            .arg(read.line)
                            .arg(read.error));
        }
        DayOffCalendar::setCurrent(read.calendar);
    }
    // libsodium has to be initialised before its functions are used, so this precedes the pages
    // and the server.
    if (!InitialiseCrypto()) {
        return fail(QStringLiteral("не удалось подготовить libsodium"));
    }
    {
        // The database must be there and ours before anyone is let in.
        const std::unique_ptr<ActStore> store = OpenActStore(database, StoreMode::Serve, error);
        // This store serves the check alone and is released at the end of the block.
        if (!store) {
            return fail(error);
        }
    }
    // Declared before the server and so destroyed after it: the server's handlers keep a pointer
    // to this object. Loading comes before the port is opened, so a failure here ends the start
    // without listening.
    WebApp pages(options);
    if (!pages.load(error)) {
        return fail(error);
    }
    WebServer server;
    StopOnTerminationSignals(server);
    if (!server.open(address, tls, error)) {
        return fail(error);
    }
    // The routes must be complete before run() starts on the serving thread.
    pages.install(server.routes());
    // An IPv6 host is put in brackets to keep its colons apart from the port's: "::1" with port
    // 8080 is printed as [::1]:8080. The port is the one the server reports, not the one asked
    // for.
    say(QStringLiteral("dorvant-server: слушает %1://%2:%3\n")
            .arg(server.https() ? QStringLiteral("https") : QStringLiteral("http"),
                 address.host.contains(QLatin1Char(':'))
                     ? QLatin1Char('[') + address.host + QLatin1Char(']')
                     : address.host)
            .arg(server.port()));
    // The requests are served by the server's threads; the main thread runs the event loop
    // that draws the documents' charts, until the server has answered its last request.
    std::thread serving([&server] {
        server.run();
        // Queued, so that quit runs in the main thread's event loop. If run() returns before
        // app.exec() has begun, the call waits in the queue and still ends the loop; a direct
        // quit() at that moment would be lost.
        QMetaObject::invokeMethod(QCoreApplication::instance(), &QCoreApplication::quit,
                                  Qt::QueuedConnection);
    });
    pages.startReadingAhead();
    app.exec();
    // A std::thread that is still joinable when destroyed terminates the program. The join also
    // makes sure that run() has returned before the server and the pages go away.
    serving.join();
    pages.stopReadingAhead();
    say(QStringLiteral("dorvant-server: остановлен\n"));
    return 0;
}
