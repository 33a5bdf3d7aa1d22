/*
 * Prints one act, as readable UTF-8 text or as JSON, while its entries are being read. The file
 * visitor fills the header and calls back for each entry; the first callback creates the printer
 * or JSON writer, later ones reuse it, and a final finish call completes the output. Both forms
 * therefore depend on the same order: header filled, writer created, entries, finish. The text
 * printer gathers output in a buffer, keeps running counts for the footer and remembers any failed
 * write until the end.
 */
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "common/platform/Clock.h"
#include "common/text/Cp1251.h"
#include "common/text/Dates.h"
#include "common/text/JsonStream.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/storage/ActFile.h"
#include "editor/storage/ActJson.h"
#include "editor/storage/EntryRules.h"

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>

namespace dorvant::cli {

namespace {

const QString kUsage = QStringLiteral(
    "Использование: dorvant-cli show АКТ.cod [--json] [--today дд.ММ.гггг]\n\n"
    "Печатает акт: заголовок, неисправности со сроками, ответственными, датами устранения\n"
    "и состоянием, и счётчики по акту.\n\n"
    "  --json                 акт в виде JSON\n"
    "  --today дд.ММ.гггг     считать сегодняшним днём эту дату (для правил состояния)\n");

QString statusText(EntryStatus status)
{
    // NotDone leaves the switch and shares the final return, which also answers for a value
    // outside the four cases.
    switch (status) {
    case EntryStatus::DoneInTime:
        return QStringLiteral("выполнено в срок");
    case EntryStatus::DoneLate:
        return QStringLiteral("выполнено не в срок");
    case EntryStatus::Overdue:
        return QStringLiteral("срок истёк");
    case EntryStatus::NotDone:
        break;
    }
    return QStringLiteral("не выполнено");
}

// Empty parts are skipped, so a missing post leaves no trailing comma. With both parts empty the
// result is an empty string, which readableHeader relies on to drop an absent commission member.
QString nameAndPost(const QByteArray& name, const QByteArray& post)
{
    QStringList parts;
    for (const QByteArray& part : {name, post}) {
        if (!part.isEmpty()) {
            parts << fromCp1251(part);
        }
    }
    return parts.join(QStringLiteral(", "));
}

QString readableHeader(const QString& path, const ActHeader& h, bool haveInspection)
{
    QString text = QStringLiteral("Акт «%1»\n").arg(path);
    text += QStringLiteral("Дата проверки: ") + fromCp1251(h.InspectionDate) + QLatin1Char('\n');
    text += QStringLiteral("Номер околотка: ") + fromCp1251(h.SectionNo) + QLatin1Char('\n');
    text += QStringLiteral("Станция/перегон: ") + fromCp1251(h.Station) + QLatin1Char('\n');
    text += QStringLiteral("ФИО ПД: ") + fromCp1251(h.ForemanName) + QLatin1Char('\n');
    text += QStringLiteral("Председатель комиссии: ") +
            nameAndPost(h.ChairmanName, h.ChairmanPost) + QLatin1Char('\n');
    QStringList members;
    for (const QString& member :
         {nameAndPost(h.Member1Name, h.Member1Post), nameAndPost(h.Member2Name, h.Member2Post)}) {
        if (!member.isEmpty()) {
            members << member;
        }
    }
    text +=
        QStringLiteral("Члены комиссии: ") + members.join(QStringLiteral("; ")) + QLatin1Char('\n');
    // Without a valid inspection date the act is still printed. This warning explains why
    // deadlines and states appear as dashes below.
    if (!haveInspection) {
        text += QStringLiteral("Внимание: %1 Сроки и состояние не определены.\n")
                    .arg(InvalidDateError(fromCp1251(h.InspectionDate)).message());
    }
    text += QLatin1Char('\n');
    return text;
}

// The entries go out as UTF-8 in pieces of this size, whatever the length of the act.
constexpr qsizetype kChunk = 64 * 1024;

// With an item size of 1, fwrite returns a byte count, so a short write shows up as a mismatch. An
// empty array counts as success.
bool writeOut(const QByteArray& bytes)
{
    return std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout) ==
           static_cast<size_t>(bytes.size());
}

// The readable act, written as UTF-8 in pieces while the entries come in.
class ReadableActPrinter
{
public:
    // The header must be filled before construction, because the date is parsed and the heading is
    // rendered here. That is why runShow creates the printer inside the first callback.
    ReadableActPrinter(const QString& path, const ActHeader& header, DayNumber today)
        : m_phrases(PhraseTable::fromCaptionData()), m_today(today)
    {
        m_haveInspection = tryParseShortDate(fromCp1251(header.InspectionDate), m_inspection);
        // The four state texts are encoded once, so an entry only copies bytes. The enum value is
        // the array index, so the values must stay within 0 to 3; a fifth status needs a larger
        // m_statuses.
        for (const EntryStatus status : {EntryStatus::DoneInTime, EntryStatus::DoneLate,
                                         EntryStatus::NotDone, EntryStatus::Overdue}) {
            m_statuses[static_cast<int>(status)] = statusText(status).toUtf8();
        }
        m_out = readableHeader(path, header, m_haveInspection).toUtf8();
        // The buffer is flushed only after an entry has taken it to kChunk or beyond, so it
        // overshoots by part of that entry. The extra 4096 bytes usually absorb this without
        // another allocation.
        m_out.reserve(kChunk + 4096);
    }

    // Appends one numbered entry to the buffer. Each field is first produced as Windows-1251 in
    // m_scratch and then converted into m_out, so m_scratch has to be emptied before each Append
    // call, or the previous field would be printed again.
    void entry(const DefectEntry& entry)
    {
        static const QByteArray dash = QByteArrayLiteral("—");
        // Enough room for any 64-bit integer, which needs at most 20 characters. to_chars writes
        // no terminating zero, so the length comes from the returned pointer.
        char digits[24];
        // The total is read before this entry is counted at the end of the method, hence the + 1:
        // with nothing counted yet the number is 1.
        const auto numberEnd =
            std::to_chars(std::begin(digits), std::end(digits), m_counts.total + 1).ptr;
        m_out.append(digits, numberEnd - digits);
        m_out += ". ";
        m_scratch.resize(0);
        AppendDefectText(m_scratch, entry, m_phrases);
        appendCp1251AsUtf8(m_out, m_scratch);
        m_out += "\n    срок: ";
        if (m_haveInspection) {
            m_scratch.resize(0);
            AppendDeadlineText(m_scratch, entry, m_inspection);
            appendCp1251AsUtf8(m_out, m_scratch);
        } else {
            m_out += dash;
        }
        m_out += "; ответственный: ";
        m_scratch.resize(0);
        AppendResponsibleLabel(m_scratch, entry);
        appendCp1251AsUtf8(m_out, m_scratch);
        m_out += "; устранено: ";
        m_scratch.resize(0);
        AppendEliminationText(m_scratch, entry);
        // An empty elimination text is shown as a dash, so the field never looks cut off.
        if (m_scratch.isEmpty()) {
            m_out += dash;
        } else {
            appendCp1251AsUtf8(m_out, m_scratch);
        }
        m_out += "; ";
        // The status is computed even without an inspection date, since the counter takes one for
        // each entry. In that case the line shows a dash and finish() prints only the total, so
        // the status itself is not shown.
        const EntryStatus status = ClassifyEntry(entry, m_inspection, m_today);
        m_out += m_haveInspection ? m_statuses[static_cast<int>(status)] : dash;
        m_out += '\n';
        m_counts.add(status);
        if (m_out.size() >= kChunk) {
            // writeOut stands on the left so that it runs even after an earlier failure, while
            // m_written, once false, stays false until finish() reports it.
            m_written = writeOut(m_out) && m_written;
            // Emptying by resize(0) keeps the reserved storage for the next piece.
            m_out.resize(0);
        }
    }

    // Call once, after the last entry: it adds the footer, writes what is still in the buffer and
    // turns any write failure into the exit code.
    int finish()
    {
        const EntryCountsResult& c = m_counts;
        QString footer;
        if (m_haveInspection) {
            footer += QLatin1Char('\n');
            footer += QStringLiteral("Количество неисправностей: %1\n").arg(c.total);
            footer += QStringLiteral("Выполненных в срок: %1\n").arg(c.inTime);
            footer += QStringLiteral("Выполненных не в срок: %1\n").arg(c.late);
            footer += QStringLiteral("Выполненных: %1\n").arg(c.done);
            footer += QStringLiteral("Не выполненных: %1\n").arg(c.notDone);
            footer += QStringLiteral("С истёкшим сроком: %1\n").arg(c.overdue);
        } else {
            footer += QStringLiteral("\nКоличество неисправностей: %1\n").arg(c.total);
        }
        m_out += footer.toUtf8();
        m_written = writeOut(m_out) && m_written;
        // fwrite may only have filled the stdio buffer, so an error such as a full disk can first
        // appear in fflush. It comes first in the condition and so runs in either case.
        if (std::fflush(stdout) != 0 || !m_written) {
            return outputFailed();
        }
        return 0;
    }

private:
    const PhraseTable m_phrases;
    DayNumber m_today;
    DayNumber m_inspection = 0;
    bool m_haveInspection = false;
    QByteArray m_statuses[4];
    EntryCountsResult m_counts;
    QByteArray m_out;
    QByteArray m_scratch;
    bool m_written = true;
};

} // namespace

// For an act already held in memory, unlike runShow, which streams its entries from the file.
int printActJson(const ActContent& act, DayNumber today)
{
    JsonStream json(stdout);
    WriteActJson(json, act, PhraseTable::fromCaptionData(), today);
    return finishJson(json);
}

int runShow(const QStringList& args)
{
    if (isHelpRequest(args)) {
        printOut(kUsage);
        return 0;
    }
    Arguments parsed;
    if (const int code = readArguments(args,
                                       {QStringLiteral("show"),
                                        {QStringLiteral("--json")},
                                        {QStringLiteral("--today")},
                                        1,
                                        kUsage},
                                       parsed)) {
        return code;
    }
    DayNumber today = 0;
    if (const int code = readToday(parsed, QStringLiteral("show"), today)) {
        return code;
    }
    if (parsed.positional.isEmpty()) {
        return fail(QStringLiteral("show: не указан файл акта\n") + kUsage);
    }
    const QString& path = parsed.positional.front();
    const bool json = parsed.flags.contains(QStringLiteral("--json"));

    // A long act is never held whole: each entry is printed as it is read, once the whole
    // file has been checked.
    ActHeader header;
    QString error;
    if (json) {
        const PhraseTable phrases = PhraseTable::fromCaptionData();
        JsonStream out(stdout);
        // Empty until the header has been read. Being declared after the stream, header and
        // phrases it is given, it is destroyed before them.
        std::optional<ActJsonWriter> writer;
        const ActLoadResult loaded = VisitActFile(
            path, header,
            [&](const DefectEntry& entry) {
                if (!writer) {
                    writer.emplace(out, header, phrases, today);
                }
                writer->entry(entry);
            },
            error);
        // Leaves before finish(), so a failed load never gets the closing part of the JSON.
        if (loaded != ActLoadResult::Loaded) {
            return fail(error);
        }
        // An act without entries never runs the callback, so the writer is created here and the
        // header is still printed.
        if (!writer) {
            writer.emplace(out, header, phrases, today);
        }
        writer->finish();
        return finishJson(out);
    }
    std::optional<ReadableActPrinter> printer;
    const ActLoadResult loaded = VisitActFile(
        path, header,
        [&](const DefectEntry& entry) {
            if (!printer) {
                printer.emplace(path, header, today);
            }
            printer->entry(entry);
        },
        error);
    if (loaded != ActLoadResult::Loaded) {
        return fail(error);
    }
    // The same case for text: an act with no entries still gets its heading and a footer with the
    // counts.
    if (!printer) {
        printer.emplace(path, header, today);
    }
    return printer->finish();
}

} // namespace dorvant::cli
