#include "cli/StatsOutput.h"

#include "cli/Arguments.h"
#include "cli/Console.h"
#include "common/text/JsonStream.h"

namespace dorvant::cli {

namespace {

constexpr int kMostMonths = 1200;

} // namespace

int readMonths(const Arguments& parsed, const QString& command, int& months)
{
    if (parsed.values.contains(QStringLiteral("--months"))) {
        const QString text = parsed.values.value(QStringLiteral("--months"));
        const bool all = text == QStringLiteral("all");
        bool ok = all;
        months = all ? AllMonths : text.toInt(&ok);
        if (!all && (!ok || months < 1 || months > kMostMonths)) {
            return fail(
                QStringLiteral("%1: --months ждёт число месяцев от 1 до %2 или all, а не «%3»")
                    .arg(command)
                    .arg(kMostMonths)
                    .arg(parsed.values.value(QStringLiteral("--months"))));
        }
    }
    return 0;
}

} // namespace dorvant::cli
