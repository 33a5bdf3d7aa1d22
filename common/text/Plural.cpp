/*
 * Chooses the Russian noun form from the last two digits of a number and builds the "number,
 * space, noun" phrases on that choice.
 */
#include "common/text/Plural.h"

namespace dorvant {

QString PluralForm(qint64 count, const QString& one, const QString& few, const QString& many)
{
    const qint64 n = count < 0 ? -count : count;
    const qint64 lastTwo = n % 100;
    const qint64 last = n % 10;
    // Tested before the last digit: 112 gives lastTwo 12 and so `many`, though it ends in 2, while
    // 122 gives 22 and goes on to `few`.
    if (lastTwo >= 11 && lastTwo <= 14) {
        return many;
    }
    if (last == 1) {
        return one;
    }
    if (last >= 2 && last <= 4) {
        return few;
    }
    return many;
}

QString CountedNoun(qint64 count, const QString& one, const QString& few, const QString& many)
{
    return QString::number(count) + QLatin1Char(' ') + PluralForm(count, one, few, many);
}

QString DefectCount(qint64 count)
{
    return CountedNoun(count, QStringLiteral("неисправность"), QStringLiteral("неисправности"),
                       QStringLiteral("неисправностей"));
}

QString ByteCount(qint64 count)
{
    return CountedNoun(count, QStringLiteral("байт"), QStringLiteral("байта"),
                       QStringLiteral("байт"));
}

} // namespace dorvant
