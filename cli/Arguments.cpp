/*
 * Sorts a subcommand's raw arguments into options and positional ones by the caller's rules, and
 * settles which day counts as today. readArguments has to run first, because readToday looks for
 * --today among the values it stored.
 */
#include "cli/Arguments.h"

#include "cli/Console.h"
#include "common/platform/Clock.h"

namespace dorvant::cli {

int readArguments(const QStringList& args, const ArgumentRules& rules, Arguments& out)
{
    // After "--" everything is a positional argument, also what begins with "-".
    bool optionsEnded = false;
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (!optionsEnded) {
            if (arg == QLatin1String("--")) {
                optionsEnded = true;
                continue;
            }
            if (rules.valued.contains(arg)) {
                if (i + 1 >= args.size()) {
                    return fail(QStringLiteral("%1: после %2 нужно значение\n%3")
                                    .arg(rules.command, arg, rules.usage));
                }
                // The next argument is taken whatever it looks like: "-o --today" stores "--today"
                // as the value of -o. After the increment args[i] is the value, while arg still
                // refers to the option. For "-o a -o b" values keeps b and repeated keeps both.
                out.values.insert(arg, args[++i]);
                out.repeated[arg].append(args[i]);
                continue;
            }
            if (rules.flags.contains(arg)) {
                out.flags.insert(arg);
                continue;
            }
            // A lone "-" is let through as a positional argument.
            if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
                return fail(QStringLiteral("%1: неизвестный параметр «%2» (значение, которое "
                                           "начинается с «-», ставится после «--»)\n%3")
                                .arg(rules.command, arg, rules.usage));
            }
        }
        if (out.positional.size() < rules.maxPositional) {
            out.positional.append(arg);
        } else {
            return fail(QStringLiteral("%1: лишний параметр «%2»").arg(rules.command, arg));
        }
    }
    return 0;
}

int readToday(const Arguments& parsed, const QString& command, DayNumber& today)
{
    // Searching for the key tells an absent option from an empty value, so an empty --today goes
    // to the parser instead of quietly meaning the current day.
    const auto given = parsed.values.constFind(QStringLiteral("--today"));
    if (given == parsed.values.constEnd()) {
        today = dayNumber(Clock::current().today());
        return 0;
    }
    if (!tryParseShortDate(*given, today)) {
        return fail(
            QStringLiteral("%1: --today: %2").arg(command, InvalidDateError(*given).message()));
    }
    return 0;
}

} // namespace dorvant::cli
