// people: the responsible people's e-mail addresses in the acts database.
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "editor/reminders/People.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace dorvant::cli {

namespace {

const QString kPeopleUsage = QStringLiteral(
    "Использование: dorvant-cli people --db БАЗА set ИМЯ --email АДРЕС [--unit ПОДРАЗДЕЛЕНИЕ]\n"
    "               dorvant-cli people --db БАЗА remove ИМЯ [--unit ПОДРАЗДЕЛЕНИЕ]\n"
    "               dorvant-cli people --db БАЗА list [--missing] [--json]\n"
    "               dorvant-cli people --db БАЗА import ФАЙЛ.csv\n\n"
    "Адреса электронной почты ответственных для напоминаний (dorvant-cli remind). ИМЯ —\n"
    "ответственный так, как его показывают акты и анализ по ответственным («ПД-3», «ПЧУ»,\n"
    "«Иванов И.И.»); с --unit — только в этом подразделении, без него — во всех (запись\n"
    "подразделения важнее общей). list отмечает имена, которых нет ни в одном акте;\n"
    "list --missing — ответственные неустранённых неисправностей без адреса.\n"
    "import читает строки «имя;адрес[;подразделение]» (или через запятую; первая строка\n"
    "может быть заголовком; UTF-8 или Windows-1251) и записывает все или ни одной.\n");

// The largest file import reads: far more than any directorate's people.
constexpr qint64 kMostCsvBytes = 16 * 1024 * 1024;

// Prints one tab-separated line per person, or one JSON array. In the text form an empty unit is
// spelled out as covering all units, and a last column appears only for names found in no act; the
// JSON keeps the empty unit and always has the Used flag.
int listPeople(ActStore& store, bool json)
{
    std::vector<ListedPerson> people;
    QString error;
    if (!ListPeople(store, people, error)) {
        return fail(QStringLiteral("people: %1").arg(error));
    }
    if (json) {
        QJsonArray rows;
        for (const ListedPerson& p : people) {
            rows.append(QJsonObject{{QStringLiteral("Name"), p.person.name},
                                    {QStringLiteral("Unit"), p.person.unit},
                                    {QStringLiteral("Email"), p.person.email},
                                    {QStringLiteral("Used"), p.used}});
        }
        printOut(QString::fromUtf8(QJsonDocument(rows).toJson()));
        return 0;
    }
    for (const ListedPerson& p : people) {
        printOut(
            QStringLiteral("%1\t%2\t%3%4\n")
                .arg(p.person.name,
                     p.person.unit.isEmpty() ? QStringLiteral("все подразделения") : p.person.unit,
                     p.person.email, p.used ? QString() : QStringLiteral("\tнет в актах")));
    }
    return 0;
}

// Prints the responsible people who still lack an address. The unit comes first here and the name
// second, the reverse of listPeople, which matters to anyone splitting the lines by tabs.
int listMissing(ActStore& store, bool json)
{
    std::vector<MissingPerson> missing;
    QString error;
    if (!MissingPeople(store, missing, error)) {
        return fail(QStringLiteral("people: %1").arg(error));
    }
    if (json) {
        QJsonArray rows;
        for (const MissingPerson& m : missing) {
            rows.append(
                QJsonObject{{QStringLiteral("Unit"), m.unit}, {QStringLiteral("Name"), m.name}});
        }
        printOut(QString::fromUtf8(QJsonDocument(rows).toJson()));
        return 0;
    }
    for (const MissingPerson& m : missing) {
        printOut(QStringLiteral("%1\t%2\n").arg(m.unit, m.name));
    }
    return 0;
}

// Works in three steps, reading, parsing and storing, and the store is touched only after the
// whole file has been parsed without error.
int importPeople(ActStore& store, const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return fail(QStringLiteral("people: %1: %2").arg(path, file.errorString()));
    }
    // One byte more than the limit is requested to tell a full file from an oversized one:
    // 16777216 bytes pass, while a longer file gives 16777217 and is refused. The read also never
    // takes more than that into memory.
    const QByteArray data = file.read(kMostCsvBytes + 1);
    if (data.size() > kMostCsvBytes) {
        return fail(
            QStringLiteral("people: %1: файл больше 16 МБ — это не список адресов").arg(path));
    }
    std::vector<Person> people;
    QString error;
    if (!ParsePeopleCsv(data, people, error)) {
        return fail(QStringLiteral("people: %1: %2; ничего не записано").arg(path, error));
    }
    // The whole list goes to the store in one call, not person by person, to match the promise
    // that all rows are written or none.
    if (!store.putPeople(people)) {
        return fail(QStringLiteral("people: %1; ничего не записано").arg(store.error()));
    }
    // Confirmations go to stderr, as for set and remove; stdout carries only the lists.
    printErr(QStringLiteral("Записано адресов: %1.\n").arg(people.size()));
    return 0;
}

} // namespace

// Checks every combination of action and options before the database is opened, so a mistyped
// command does not touch it. The checks build on each other: the action must be known before the
// number of arguments and the allowed options can be judged.
int runPeople(const QStringList& args)
{
    if (isHelpRequest(args)) {
        printOut(kPeopleUsage);
        return 0;
    }
    Arguments parsed;
    if (const int code = readArguments(
            args,
            {QStringLiteral("people"),
             {QStringLiteral("--missing"), QStringLiteral("--json")},
             {QStringLiteral("--db"), QStringLiteral("--email"), QStringLiteral("--unit")},
             2,
             kPeopleUsage},
            parsed)) {
        return code;
    }
    // With no positional argument this is an empty text, which is not among the actions and so
    // gives the message below.
    const QString action = parsed.positional.value(0);
    static const QStringList actions = {QStringLiteral("set"), QStringLiteral("remove"),
                                        QStringLiteral("list"), QStringLiteral("import")};
    if (!actions.contains(action)) {
        return fail(QStringLiteral("people: укажите одно из: set, remove, list, import\n") +
                    kPeopleUsage);
    }
    const QString target = parsed.values.value(QStringLiteral("--db"));
    if (target.isEmpty()) {
        return fail(QStringLiteral("people: не указана база (--db БАЗА)\n") + kPeopleUsage);
    }
    const bool listing = action == QLatin1String("list");
    // list takes no argument besides itself and the others need exactly one, so the two sides must
    // be equal. "list X" gives true and false, a bare "set" gives false and true, and both are
    // refused. readArguments is told of at most two positional arguments.
    if (listing != (parsed.positional.size() == 1)) {
        return fail(listing ? QStringLiteral("people: list: лишний аргумент «%1»")
                                  .arg(parsed.positional.value(1))
                            : QStringLiteral("people: %1: не указано %2\n%3")
                                  .arg(action,
                                       action == QLatin1String("import")
                                           ? QStringLiteral("имя файла")
                                           : QStringLiteral("имя ответственного"),
                                       kPeopleUsage));
    }
    if (!listing && (parsed.flags.contains(QStringLiteral("--missing")) ||
                     parsed.flags.contains(QStringLiteral("--json")))) {
        return fail(QStringLiteral("people: --missing и --json — только для list"));
    }
    const bool setting = action == QLatin1String("set");
    // The same comparison trick covers both mistakes: set without --email, and --email with
    // another action.
    if (setting != parsed.values.contains(QStringLiteral("--email"))) {
        return fail(setting ? QStringLiteral("people: set: не указан адрес (--email АДРЕС)")
                            : QStringLiteral("people: --email — только для set"));
    }
    // Only set and remove address a single record, so only they can be narrowed by a unit.
    const bool named = setting || action == QLatin1String("remove");
    if (!named && parsed.values.contains(QStringLiteral("--unit"))) {
        return fail(QStringLiteral("people: --unit — только для set и remove"));
    }
    // simplified() trims the ends and joins runs of spaces, so " ПД  3 " becomes "ПД 3"; set and
    // remove share this step and thus look for the same key. The address is only trimmed, which
    // leaves inner spaces for PersonProblem to see.
    const Person person{parsed.positional.value(1).simplified(),
                        parsed.values.value(QStringLiteral("--unit")).simplified(),
                        parsed.values.value(QStringLiteral("--email")).trimmed()};
    // Only set is checked this way, since remove carries no address.
    if (setting) {
        if (const QString problem = PersonProblem(person); !problem.isEmpty()) {
            return fail(QStringLiteral("people: %1").arg(problem));
        }
    }

    QString error;
    const std::unique_ptr<ActStore> store = OpenActStore(target, StoreMode::Serve, error);
    if (!store) {
        return fail(QStringLiteral("people: %1").arg(error));
    }
    // --missing picks which list is printed and --json its form, so the two can be combined.
    if (listing) {
        return parsed.flags.contains(QStringLiteral("--missing"))
                   ? listMissing(*store, parsed.flags.contains(QStringLiteral("--json")))
                   : listPeople(*store, parsed.flags.contains(QStringLiteral("--json")));
    }
    if (action == QLatin1String("import")) {
        return importPeople(*store, parsed.positional.value(1));
    }
    const QString who = person.unit.isEmpty()
                            ? QStringLiteral("«%1»").arg(person.name)
                            : QStringLiteral("«%1» (%2)").arg(person.name, person.unit);
    if (setting) {
        // Set by the store to tell a new record from a changed one; it affects only the wording of
        // the message.
        bool added = false;
        if (!store->putPerson(person, added)) {
            return fail(QStringLiteral("people: %1").arg(store->error()));
        }
        printErr((added ? QStringLiteral("Адрес %1 записан: %2.\n")
                        : QStringLiteral("Адрес %1 изменён: %2.\n"))
                     .arg(who, person.email));
        return 0;
    }
    // A successful call that finds no such record leaves this false, and the command then fails
    // with its own message. With no --unit the empty unit is passed, which is the record that list
    // shows as covering all units.
    bool removed = false;
    if (!store->removePerson(person.name, person.unit, removed)) {
        return fail(QStringLiteral("people: %1").arg(store->error()));
    }
    if (!removed) {
        return fail(QStringLiteral("people: адреса %1 нет").arg(who));
    }
    printErr(QStringLiteral("Адрес %1 удалён.\n").arg(who));
    return 0;
}

} // namespace dorvant::cli
