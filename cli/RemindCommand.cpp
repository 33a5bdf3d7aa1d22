// remind: each responsible person's defects due soon and overdue, by e-mail.
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "cli/FolderOutput.h"
#include "editor/analysis/DefectLists.h"
#include "editor/reminders/CurlMailer.h"
#include "editor/reminders/People.h"
#include "editor/reminders/RemindRun.h"

#include <QFile>
#include <QUrl>

#include <cstdlib>

namespace dorvant::cli {

namespace {

const QString kRemindUsage = QStringLiteral(
    "Использование: dorvant-cli remind --db БАЗА --smtp smtp://УЗЕЛ:ПОРТ|smtps://УЗЕЛ:ПОРТ\n"
    "                [--starttls] --from АДРЕС [--days N] [--today дд.ММ.гггг]\n"
    "                [--calendar Праздники.txt] [--base-url https://АДРЕС-СЛУЖБЫ]\n"
    "                [--smtp-user ИМЯ [--smtp-password-file ФАЙЛ]] [--smtp-ca ФАЙЛ.pem]\n"
    "                [--dry-run]\n\n"
    "Каждому ответственному с адресом (dorvant-cli people) — одно письмо в день: его\n"
    "неустранённые неисправности с истекшим сроком и со сроком в ближайшие N рабочих дней\n"
    "(3, как у due), по подразделениям и актам, со ссылкой на страницу акта в веб-службе.\n"
    "Отправленное письмо отмечается в базе: второй запуск в тот же день его не повторит;\n"
    "не принятое сервером письмо уйдёт при следующем запуске. Код выхода 1, если хоть одно\n"
    "письмо не отправлено.\n\n"
    "  --starttls             требовать шифрования STARTTLS на smtp://\n"
    "  --smtp-user ИМЯ        вход на почтовый сервер; пароль — первой строкой файла\n"
    "                         --smtp-password-file или в переменной DORVANT_SMTP_PASSWORD\n"
    "                         (в аргументах его не передают)\n"
    "  --smtp-ca ФАЙЛ.pem     доверять и этим сертификатам (внутренний центр сертификации)\n"
    "  --base-url АДРЕС       адрес dorvant-server для ссылок на акты\n"
    "  --dry-run              напечатать письма, ничего не отправляя и не отмечая\n");

// The password: the first line of the file, or the environment's.
int readPassword(const Arguments& parsed, QByteArray& password)
{
    // The file takes precedence, and the environment is consulted only when no file is named. A
    // file whose first line is empty doesn't fall back to the variable but ends in the refusal
    // below.
    const QString path = parsed.values.value(QStringLiteral("--smtp-password-file"));
    if (!path.isEmpty()) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            return fail(QStringLiteral("remind: %1: %2").arg(path, file.errorString()));
        }
        // Reads one line of at most 4096 bytes. readLine keeps the line end, so the loop strips it
        // in both the Unix and the Windows form: "abc\r\n" becomes "abc". Spaces stay, as they may
        // be part of the password.
        password = file.readLine(4096);
        while (password.endsWith('\n') || password.endsWith('\r')) {
            password.chop(1);
        }
    } else {
        password = qgetenv("DORVANT_SMTP_PASSWORD");
    }
    if (password.isEmpty()) {
        return fail(QStringLiteral("remind: для --smtp-user нужен пароль: первой строкой файла "
                                   "--smtp-password-file или в DORVANT_SMTP_PASSWORD"));
    }
    return 0;
}

QString counts(const ReminderOutcome& o)
{
    return QStringLiteral("просрочено %1, срок истекает %2").arg(o.overdue).arg(o.dueSoon);
}

// Gives "Имя (ПД-3) <адрес>", or "Имя <адрес>" for a person without a unit. The three parts are
// filled in by one arg call, so a percent marker inside a name isn't replaced.
QString whom(const ReminderOutcome& o)
{
    return QStringLiteral("%1%2 <%3>")
        .arg(o.person.name,
             o.person.unit.isEmpty() ? QString() : QStringLiteral(" (%1)").arg(o.person.unit),
             o.person.email);
}

} // namespace

// Settings are checked first, then the password is read, the database opened and the reminders
// run; only then are the outcomes printed. A dry run takes the same path with a read-only store
// and no mailer. The exit code is 1 for a failed check or run and also when at least one letter
// didn't go out.
int runRemind(const QStringList& args)
{
    if (isHelpRequest(args)) {
        printOut(kRemindUsage);
        return 0;
    }
    Arguments parsed;
    if (const int code = readArguments(
            args,
            {QStringLiteral("remind"),
             {QStringLiteral("--starttls"), QStringLiteral("--dry-run")},
             {QStringLiteral("--db"), QStringLiteral("--smtp"), QStringLiteral("--from"),
              QStringLiteral("--days"), QStringLiteral("--today"), QStringLiteral("--calendar"),
              QStringLiteral("--base-url"), QStringLiteral("--smtp-user"),
              QStringLiteral("--smtp-password-file"), QStringLiteral("--smtp-ca")},
             0,
             kRemindUsage},
            parsed)) {
        return code;
    }
    const bool dryRun = parsed.flags.contains(QStringLiteral("--dry-run"));
    const QString target = parsed.values.value(QStringLiteral("--db"));
    if (target.isEmpty()) {
        return fail(QStringLiteral("remind: не указана база (--db БАЗА)\n") + kRemindUsage);
    }
    SmtpSettings smtp;
    smtp.url = parsed.values.value(QStringLiteral("--smtp"));
    smtp.startTls = parsed.flags.contains(QStringLiteral("--starttls"));
    smtp.user = parsed.values.value(QStringLiteral("--smtp-user"));
    smtp.caFile = parsed.values.value(QStringLiteral("--smtp-ca"));
    // A dry run may leave the server out. If one is given all the same, its address and the
    // encryption rules below are checked as in a real run.
    if (smtp.url.isEmpty() && !dryRun) {
        return fail(
            QStringLiteral("remind: не указан почтовый сервер (--smtp smtp://УЗЕЛ:ПОРТ)\n") +
            kRemindUsage);
    }
    if (!smtp.url.isEmpty()) {
        if (const QString problem = SmtpUrlProblem(smtp.url); !problem.isEmpty()) {
            return fail(QStringLiteral("remind: --smtp %1").arg(problem));
        }
        const bool implicitTls = smtp.url.startsWith(QLatin1String("smtps:"));
        if (smtp.startTls && implicitTls) {
            return fail(QStringLiteral("remind: --starttls — для smtp://; smtps:// шифрует сразу"));
        }
        if (!smtp.user.isEmpty() && !smtp.startTls && !implicitTls) {
            return fail(QStringLiteral("remind: пароль не передаётся открытым текстом: с "
                                       "--smtp-user нужен --starttls или smtps://"));
        }
    }
    // contains() is used because the option itself is the mistake here, whatever its value;
    // without a user the file would silently go unread.
    if (smtp.user.isEmpty() && parsed.values.contains(QStringLiteral("--smtp-password-file"))) {
        return fail(QStringLiteral("remind: --smtp-password-file — только вместе с --smtp-user"));
    }
    RemindOptions options;
    options.from = parsed.values.value(QStringLiteral("--from")).trimmed();
    // The sender is checked in a dry run too. A missing --from reaches EmailProblem as an empty
    // string.
    if (const QString problem = EmailProblem(options.from); !problem.isEmpty()) {
        return fail(QStringLiteral("remind: --from: %1").arg(problem));
    }
    options.baseUrl = parsed.values.value(QStringLiteral("--base-url")).trimmed();
    if (!options.baseUrl.isEmpty()) {
        const QUrl url(options.baseUrl, QUrl::StrictMode);
        if (!url.isValid() || url.host().isEmpty() ||
            (url.scheme() != QLatin1String("http") && url.scheme() != QLatin1String("https")) ||
            url.hasQuery() || url.hasFragment() || !url.userInfo().isEmpty()) {
            return fail(QStringLiteral("remind: --base-url ждёт адрес веб-службы вида "
                                       "https://узел[:порт][/путь], а не «%1»")
                            .arg(options.baseUrl));
        }
    }
    if (const int code = readToday(parsed, QStringLiteral("remind"), options.request.today)) {
        return code;
    }
    if (const int code = readCalendar(parsed, QStringLiteral("remind"))) {
        return code;
    }
    // The default is set before readDueDays gets the variable, the same order as in runQuery.
    options.request.dueWithin = DueSoonWorkingDays;
    if (const int code = readDueDays(parsed, QStringLiteral("remind"), options.request.dueWithin)) {
        return code;
    }
    // The password is read after the other options have passed, and a dry run never asks for it,
    // so letters can be previewed without access to the secret.
    if (!smtp.user.isEmpty() && !dryRun) {
        if (const int code = readPassword(parsed, smtp.password)) {
            return code;
        }
    }

    QString error;
    // A real run records the letters it has sent in the database, which needs more than read
    // access. A dry run marks nothing and opens the store for reading.
    const std::unique_ptr<ActStore> store =
        OpenActStore(target, dryRun ? StoreMode::Read : StoreMode::Serve, error);
    if (!store) {
        return fail(QStringLiteral("remind: %1").arg(error));
    }
    // Stays null in a dry run, so RunReminders gets a null pointer in place of a mailer.
    std::unique_ptr<CurlMailer> mailer;
    if (!dryRun) {
        // The settings, password included, are moved into the mailer; smtp must not be used after
        // this.
        mailer = std::make_unique<CurlMailer>(std::move(smtp));
    }
    std::vector<ReminderOutcome> outcomes;
    // The result is kept and tested only after the loop. If the run breaks off midway, the
    // outcomes gathered so far are still printed, so the user can see which letters have already
    // gone.
    const bool ran = RunReminders(*store, mailer.get(), options, outcomes, error);
    int sent = 0, before = 0, unsent = 0;
    for (const ReminderOutcome& o : outcomes) {
        switch (o.state) {
        case ReminderOutcome::WouldSend:
            printOut(QStringLiteral("Кому: %1\nТема: %2\n(%3)\n\n%4\n")
                         .arg(whom(o), o.letter.subject, counts(o), o.letter.text));
            // Shares its counter with Sent; the summary below chooses the wording for the number
            // by dryRun.
            ++sent;
            break;
        case ReminderOutcome::Sent:
            printOut(QStringLiteral("отправлено: %1: %2\n").arg(whom(o), counts(o)));
            ++sent;
            break;
        case ReminderOutcome::SentBefore:
            printOut(QStringLiteral("уже отправлено сегодня: %1\n").arg(whom(o)));
            ++before;
            break;
        // The server's refusal and a letter that wasn't sent differ in wording only: both go to
        // the error stream and count as unsent.
        case ReminderOutcome::Refused:
            printErr(QStringLiteral("dorvant-cli: remind: сервер не принял письмо для %1: %2\n")
                         .arg(whom(o), o.answer));
            ++unsent;
            break;
        case ReminderOutcome::NotSent:
            printErr(QStringLiteral("dorvant-cli: remind: письмо для %1 не отправлено: %2\n")
                         .arg(whom(o), o.answer));
            ++unsent;
            break;
        }
    }
    // A broken run ends here with the error and without the summary, whose totals would be
    // incomplete.
    if (!ran) {
        return fail(QStringLiteral("remind: %1").arg(error));
    }
    // The summary goes to the error stream, which leaves stdout to the letters and the line for
    // each person.
    printErr(dryRun ? QStringLiteral("Писем было бы отправлено: %1 (уже отправлено сегодня: %2); "
                                     "ничего не отправлено и не отмечено.\n")
                          .arg(sent)
                          .arg(before)
                    : QStringLiteral("Писем отправлено: %1, уже отправлено сегодня: %2, не "
                                     "отправлено: %3.\n")
                          .arg(sent)
                          .arg(before)
                          .arg(unsent));
    // One unsent letter is enough for code 1, even if the others went out. Letters already sent
    // earlier today don't count as failures, so a repeated run with nothing left to send returns
    // 0.
    return unsent > 0 ? 1 : 0;
}

} // namespace dorvant::cli
