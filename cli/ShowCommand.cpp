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
    if (!haveInspection) {
        text += QStringLiteral("Внимание: %1 Сроки и состояние не определены.\n")
                    .arg(InvalidDateError(fromCp1251(h.InspectionDate)).message());
    }
    text += QLatin1Char('\n');
    return text;
}

// The entries go out as UTF-8 in pieces of this size, whatever the length of the act.
constexpr qsizetype kChunk = 64 * 1024;

bool writeOut(const QByteArray& bytes)
{
    return std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout) ==
           static_cast<size_t>(bytes.size());
}

int printReadableAct(const QString& path, const ActContent& act, DayNumber today)
{
    const ActHeader& h = act.header;
    DayNumber inspection = 0;
    const bool haveInspection = tryParseShortDate(fromCp1251(h.InspectionDate), inspection);
    const PhraseTable phrases = PhraseTable::fromCaptionData();
    const QByteArray dash = QByteArrayLiteral("—");
    QByteArray statuses[4];
    for (const EntryStatus status : {EntryStatus::DoneInTime, EntryStatus::DoneLate,
                                     EntryStatus::NotDone, EntryStatus::Overdue}) {
        statuses[static_cast<int>(status)] = statusText(status).toUtf8();
    }

    QByteArray out = readableHeader(path, h, haveInspection).toUtf8();
    out.reserve(kChunk + 4096);
    QByteArray scratch;
    bool written = true;
    char digits[16];
    qint64 number = 0;
    for (const DefectEntry& entry : act.entries) {
        const auto numberEnd = std::to_chars(std::begin(digits), std::end(digits), ++number).ptr;
        out.append(digits, numberEnd - digits);
        out += ". ";
        scratch.resize(0);
        AppendDefectText(scratch, entry, phrases);
        appendCp1251AsUtf8(out, scratch);
        out += "\n    срок: ";
        if (haveInspection) {
            scratch.resize(0);
            AppendDeadlineText(scratch, entry, inspection);
            appendCp1251AsUtf8(out, scratch);
        } else {
            out += dash;
        }
        out += "; ответственный: ";
        scratch.resize(0);
        AppendResponsibleLabel(scratch, entry);
        appendCp1251AsUtf8(out, scratch);
        out += "; устранено: ";
        scratch.resize(0);
        AppendEliminationText(scratch, entry);
        if (scratch.isEmpty()) {
            out += dash;
        } else {
            appendCp1251AsUtf8(out, scratch);
        }
        out += "; ";
        out += haveInspection ? statuses[static_cast<int>(ClassifyEntry(entry, inspection, today))]
                              : dash;
        out += '\n';
        if (out.size() >= kChunk) {
            written = writeOut(out) && written;
            out.resize(0);
        }
    }

    QString footer;
    if (haveInspection) {
        const EntryCountsResult c = EntryCounts(act.entries, inspection, today);
        footer += QLatin1Char('\n');
        footer += QStringLiteral("Количество неисправностей: %1\n").arg(c.total);
        footer += QStringLiteral("Выполненных в срок: %1\n").arg(c.inTime);
        footer += QStringLiteral("Выполненных не в срок: %1\n").arg(c.late);
        footer += QStringLiteral("Выполненных: %1\n").arg(c.done);
        footer += QStringLiteral("Не выполненных: %1\n").arg(c.notDone);
        footer += QStringLiteral("С истёкшим сроком: %1\n").arg(c.overdue);
    } else {
        footer += QStringLiteral("\nКоличество неисправностей: %1\n").arg(act.entries.size());
    }
    out += footer.toUtf8();
    written = writeOut(out) && written;
    if (std::fflush(stdout) != 0 || !written) {
        return fail(QStringLiteral("не удалось вывести акт: %1")
                        .arg(QString::fromLocal8Bit(std::strerror(errno))));
    }
    return 0;
}

} // namespace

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

    ActContent act;
    QString error;
    if (LoadActFile(path, act, error) != ActLoadResult::Loaded) {
        return fail(error);
    }
    if (json) {
        return printActJson(act, today);
    }
    return printReadableAct(path, act, today);
}

} // namespace dorvant::cli
