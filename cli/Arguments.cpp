#include "cli/Arguments.h"

#include "cli/Console.h"
#include "common/platform/Clock.h"

namespace dorvant::cli {

int readArguments(const QStringList& args, const ArgumentRules& rules, Arguments& out)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& arg = args[i];
        if (rules.valued.contains(arg)) {
            if (i + 1 >= args.size()) {
                return fail(QStringLiteral("%1: после %2 нужно значение\n%3")
                                .arg(rules.command, arg, rules.usage));
            }
            out.values.insert(arg, args[++i]);
        } else if (rules.flags.contains(arg)) {
            out.flags.insert(arg);
        } else if (arg.startsWith(QLatin1Char('-')) && arg.size() > 1) {
            return fail(QStringLiteral("%1: неизвестный параметр «%2»\n%3")
                            .arg(rules.command, arg, rules.usage));
        } else if (out.positional.size() < rules.maxPositional) {
            out.positional.append(arg);
        } else {
            return fail(QStringLiteral("%1: лишний параметр «%2»").arg(rules.command, arg));
        }
    }
    return 0;
}

int readToday(const Arguments& parsed, const QString& command, DayNumber& today)
{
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
