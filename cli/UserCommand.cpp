// user: the web service's accounts in the acts database.
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "common/platform/SecretInput.h"
#include "editor/database/ActStore.h"
#include "server/logic/PasswordHash.h"

#include <QDateTime>

namespace dorvant::cli {

namespace {

// Printed on a help request and appended to the errors for a wrong action, a missing base or a
// missing name; the other errors stay one line.
const QString kUserUsage = QStringLiteral(
    "Использование: dorvant-cli user add --db БАЗА ИМЯ --role directorate|unit [--unit "
    "ПОДРАЗДЕЛЕНИЕ]...\n"
    "               dorvant-cli user passwd --db БАЗА ИМЯ\n"
    "               dorvant-cli user remove --db БАЗА ИМЯ\n"
    "               dorvant-cli user list --db БАЗА\n\n"
    "Учётные записи веб-службы dorvant-server. Учётная запись дирекции (directorate) видит все\n"
    "подразделения, учётная запись подразделения (unit) — только названные в --unit.\n"
    "Пароль вводится с терминала (дважды, без эха) или первой строкой стандартного ввода;\n"
    "в аргументах его не передают.\n");

// Reports each failure itself through fail(), so a caller only has to return 1. On true the
// password has been accepted by server::PasswordProblem and, at a terminal, typed twice alike.
bool readNewPassword(const QString& name, QByteArray& password)
{
    QString error;
    if (!ReadSecretLine(QStringLiteral("Пароль для %1: ").arg(name), password, error)) {
        fail(QStringLiteral("user: %1").arg(error));
        return false;
    }
    // Piped input holds the password in one line, as the usage text promises, so a second read is
    // made only at a terminal, where nothing is echoed and a typing slip would go unnoticed.
    if (InputIsTerminal()) {
        QByteArray again;
        if (!ReadSecretLine(QStringLiteral("Ещё раз: "), again, error)) {
            fail(QStringLiteral("user: %1").arg(error));
            return false;
        }
        if (again != password) {
            fail(QStringLiteral("user: пароли не совпадают"));
            return false;
        }
    }
    // An empty answer means there is no objection; otherwise the text is the reason shown to the
    // user.
    const QString problem = server::PasswordProblem(name, password);
    if (!problem.isEmpty()) {
        fail(QStringLiteral("user: %1").arg(problem));
        return false;
    }
    return true;
}

// Fields are separated by tabs: a directorate account gives two, a unit account three, with units
// А and Б joined in the last one as "А, Б". The order is the one the store returns.
int listAccounts(ActStore& store)
{
    std::vector<Account> accounts;
    if (!store.accounts(accounts)) {
        return fail(QStringLiteral("user: %1").arg(store.error()));
    }
    for (const Account& a : accounts) {
        printOut(a.directorate() ? QStringLiteral("%1\tдирекция\n").arg(a.name)
                                 : QStringLiteral("%1\tподразделение\t%2\n")
                                       .arg(a.name, a.units.join(QStringLiteral(", "))));
    }
    return 0;
}

} // namespace

// The whole command line is checked before libsodium is prepared and the base opened, and the
// password is asked for only after the account has been looked up, so a wrong name costs no
// typing. The listing goes out through printOut, confirmations through printErr.
int runUser(const QStringList& args)
{
    if (isHelpRequest(args)) {
        printOut(kUserUsage);
        return 0;
    }
    Arguments parsed;
    if (const int code = readArguments(
            args,
            {QStringLiteral("user"),
             {},
             {QStringLiteral("--db"), QStringLiteral("--role"), QStringLiteral("--unit")},
             2,
             kUserUsage},
            parsed)) {
        return code;
    }
    // value() gives an empty string for an argument that is not there, so missing arguments end in
    // the errors below. Trimming makes a name of spaces count as missing too.
    const QString action = parsed.positional.value(0);
    const QString name = parsed.positional.value(1).trimmed();
    static const QStringList actions = {QStringLiteral("add"), QStringLiteral("passwd"),
                                        QStringLiteral("remove"), QStringLiteral("list")};
    if (!actions.contains(action)) {
        return fail(QStringLiteral("user: укажите одно из: add, passwd, remove, list\n") +
                    kUserUsage);
    }
    const QString target = parsed.values.value(QStringLiteral("--db"));
    if (target.isEmpty()) {
        return fail(QStringLiteral("user: не указана база (--db БАЗА)\n") + kUserUsage);
    }
    if (action != QLatin1String("list") && name.isEmpty()) {
        return fail(QStringLiteral("user: не указано имя учётной записи\n") + kUserUsage);
    }
    // The length is in UTF-16 units: 200 passes, 201 does not. A line break inside a name would
    // split its line in the output of list.
    if (name.size() > 200 || name.contains(QLatin1Char('\n'))) {
        return fail(
            QStringLiteral("user: имя учётной записи слишком длинное или в нём перевод строки"));
    }
    const QString role = parsed.values.value(QStringLiteral("--role"));
    QStringList units = parsed.repeated.value(QStringLiteral("--unit"));
    if (action == QLatin1String("add")) {
        // A missing --role arrives as an empty string and is refused here as well; there is no
        // default role.
        if (role != kDirectorateRole && role != kUnitRole) {
            return fail(QStringLiteral("user: --role directorate или --role unit"));
        }
        // A unit account sees only the units it names, so one without any would see nothing.
        if (role == kUnitRole && units.isEmpty()) {
            return fail(
                QStringLiteral("user: учётной записи подразделения нужен хотя бы один --unit"));
        }
        if (role == kDirectorateRole && !units.isEmpty()) {
            return fail(QStringLiteral(
                "user: учётная запись дирекции видит все подразделения; --unit не нужен"));
        }
    } else if (!role.isEmpty() || !units.isEmpty()) {
        // These options would have no effect on the other actions, so they are refused instead of
        // being silently dropped.
        return fail(QStringLiteral("user: --role и --unit — только для add"));
    }
    // libsodium has to be initialised before its other functions are used, so this precedes both
    // HashPassword calls.
    if (!server::InitialiseCrypto()) {
        return fail(QStringLiteral("user: не удалось подготовить libsodium"));
    }

    QString error;
    const std::unique_ptr<ActStore> store = OpenActStore(target, StoreMode::Serve, error);
    // Without a store there is no store->error() to ask, so the reason comes from the local error.
    if (!store) {
        return fail(QStringLiteral("user: %1").arg(error));
    }
    if (action == QLatin1String("list")) {
        return listAccounts(*store);
    }
    Account account;
    bool found = false;
    // A false return is a failure of the store; an absent account is a success with found false.
    // add needs it false, passwd and remove need it true.
    if (!store->account(name, account, found)) {
        return fail(QStringLiteral("user: %1").arg(store->error()));
    }
    if (action == QLatin1String("add")) {
        if (found) {
            return fail(QStringLiteral("user: учётная запись «%1» уже есть").arg(name));
        }
        QByteArray password;
        if (!readNewPassword(name, password)) {
            return 1;
        }
        account.name = name;
        account.role = role;
        // Repeated --unit values are merged and ordered: Б, А, Б is stored as А, Б.
        units.removeDuplicates();
        units.sort();
        account.units = units;
        account.passwordHash = server::HashPassword(password);
        bool added = false;
        if (account.passwordHash.isEmpty() ||
            !store->addAccount(account, QDateTime::currentSecsSinceEpoch(), added)) {
            return fail(QStringLiteral("user: %1").arg(store->error()));
        }
        // addAccount reports a taken name apart from an error, which covers a name that was added
        // by someone else after the lookup above, for instance while the password was being typed.
        if (!added) {
            return fail(QStringLiteral("user: учётная запись «%1» уже есть").arg(name));
        }
        printErr(QStringLiteral("Учётная запись «%1» добавлена.\n").arg(name));
        return 0;
    }
    // The two actions left, passwd and remove, both work on account.id, which only a found account
    // has.
    if (!found) {
        return fail(QStringLiteral("user: учётной записи «%1» нет").arg(name));
    }
    if (action == QLatin1String("passwd")) {
        QByteArray password;
        if (!readNewPassword(name, password)) {
            return 1;
        }
        const QByteArray hash = server::HashPassword(password);
        if (hash.isEmpty() || !store->setPassword(account.id, hash)) {
            return fail(QStringLiteral("user: %1").arg(store->error()));
        }
        printErr(QStringLiteral("Пароль «%1» изменён; её сеансы завершены.\n").arg(name));
        return 0;
    }
    // Only remove can arrive here: the list of actions admits four names, and the other three have
    // returned.
    if (!store->removeAccount(account.id)) {
        return fail(QStringLiteral("user: %1").arg(store->error()));
    }
    printErr(QStringLiteral("Учётная запись «%1» удалена.\n").arg(name));
    return 0;
}

} // namespace dorvant::cli
