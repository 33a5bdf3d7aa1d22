/*
 * Reads a typed list of defect numbers into a sorted set and stamps a date on the matching
 * entries. ParseEliminationNumbers calls readNumber repeatedly, which moves a shared position past
 * a number and the one character after it; that character decides whether the number is marked,
 * opens a range or is dropped. MarkEliminated checks the bounds itself and does not rely on the
 * parser having done so.
 */
#include "editor/analysis/EliminationNumbers.h"

#include <algorithm>
#include <limits>
#include <set>

namespace dorvant {

namespace {

struct NumberRead
{
    bool valid = false; // digits were read and their value is 1 .. 2^31 - 1
    qint64 value = 0;
    bool ranToEnd = false; // no character stopped it
    QChar stop;            // the character that stopped it (consumed)
    bool stopIsLast = false;
};

// Reads digits from `pos`, then consumes the character that stops them (or the end).
NumberRead readNumber(QStringView text, qsizetype& pos)
{
    NumberRead read;
    bool digits = false;
    bool tooLarge = false;
    while (pos < text.size() && text[pos] >= QLatin1Char('0') && text[pos] <= QLatin1Char('9')) {
        digits = true;
        // Once the value passes 2^31 - 1 it stops growing, so the 64-bit product cannot overflow;
        // the remaining digits are still consumed.
        if (!tooLarge) {
            read.value = read.value * 10 + (text[pos].unicode() - '0');
            tooLarge = read.value > std::numeric_limits<qint32>::max();
        }
        ++pos;
    }
    if (pos >= text.size()) {
        read.ranToEnd = true;
        // One past the size tells digits that ran to the end from a stop character in last place,
        // which leaves pos equal to the size. In "4," the comma leaves pos at 2, so the caller
        // reads once more, finds no digits and aborts with 4 marked.
        pos = text.size() + 1; // past the end
    } else {
        read.stop = text[pos];
        read.stopIsLast = pos == text.size() - 1;
        ++pos;
    }
    read.valid = digits && !tooLarge && read.value > 0;
    return read;
}

} // namespace

NumbersParse ParseEliminationNumbers(QStringView text, int count)
{
    NumbersParse result;
    if (text.isEmpty() || count <= 0) {
        return result;
    }
    std::set<int> marked;
    const auto finish = [&](NumbersOutcome outcome) {
        result.marked.assign(marked.begin(), marked.end());
        result.outcome = outcome;
        return result;
    };
    qsizetype pos = 0;
    bool lastRanToEnd = false;
    // A stop character at the very end leaves nothing to read: the next number is empty.
    for (;;) {
        const NumberRead n = readNumber(text, pos);
        if (!n.valid) {
            return finish(NumbersOutcome::Aborted);
        }
        if (n.value > count) {
            return finish(NumbersOutcome::TooLarge);
        }
        lastRanToEnd = n.ranToEnd;
        const bool separator =
            n.stop == QLatin1Char(',') || n.stop == QLatin1Char('.') || n.stop == QLatin1Char(' ');
        // A stop character in last place marks its number whatever it is, so "5-" marks 5 before
        // aborting, while "5;3" marks only 3.
        if (n.ranToEnd || separator || n.stopIsLast) {
            marked.insert(static_cast<int>(n.value));
        } else if (n.stop == QLatin1Char('-')) {
            const NumberRead m = readNumber(text, pos);
            if (!m.valid) {
                return finish(NumbersOutcome::Aborted);
            }
            if (m.value > count) {
                return finish(NumbersOutcome::TooLarge);
            }
            for (qint64 k = n.value; k <= m.value; ++k) {
                marked.insert(static_cast<int>(k));
            }
            lastRanToEnd = m.ranToEnd;
        }
        if (pos > text.size()) {
            break;
        }
    }
    return finish(lastRanToEnd ? NumbersOutcome::Normal : NumbersOutcome::Aborted);
}

int MarkEliminated(EntryList& entries, const std::vector<int>& numbers, DayNumber today)
{
    int changed = 0;
    for (const int number : numbers) {
        if (number < 1 || number > static_cast<int>(entries.size())) {
            continue;
        }
        DefectEntry& entry = entries[static_cast<std::size_t>(number - 1)];
        // With a nonzero `today`, a number given twice counts once, since the first pass has
        // already set the date.
        if (entry.EliminationDate == 0) {
            entry.EliminationDate = today;
            ++changed;
        }
    }
    return changed;
}

} // namespace dorvant
