#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "common/platform/Clock.h"
#include "common/text/Cp1251.h"
#include "common/text/Dates.h"
#include "editor/catalogue/PhraseTable.h"
#include "editor/storage/ActFile.h"
#include "editor/storage/ActJson.h"
#include "editor/storage/EntryRules.h"

#include <QJsonDocument>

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

QString readableAct(const QString& path, const ActContent& act, DayNumber today)
{
    const ActHeader& h = act.header;
    DayNumber inspection = 0;
    const bool haveInspection = tryParseShortDate(fromCp1251(h.InspectionDate), inspection);
    const PhraseTable phrases = PhraseTable::fromCaptionData();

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

    int number = 0;
    for (const DefectEntry& entry : act.entries) {
        const QString dash = QStringLiteral("—");
        const QString elimination = fromCp1251(EliminationText(entry));
        text +=
            QStringLiteral("%1. %2\n").arg(++number).arg(fromCp1251(DefectText(entry, phrases)));
        text +=
            QStringLiteral("    срок: %1; ответственный: %2; устранено: %3; %4\n")
                .arg(haveInspection ? fromCp1251(DeadlineText(entry, inspection)) : dash,
                     fromCp1251(ResponsibleLabel(entry)),
                     elimination.isEmpty() ? dash : elimination,
                     haveInspection ? statusText(ClassifyEntry(entry, inspection, today)) : dash);
    }

    if (haveInspection) {
        const EntryCountsResult c = EntryCounts(act.entries, inspection, today);
        text += QLatin1Char('\n');
        text += QStringLiteral("Количество неисправностей: %1\n").arg(c.total);
        text += QStringLiteral("Выполненных в срок: %1\n").arg(c.inTime);
        text += QStringLiteral("Выполненных не в срок: %1\n").arg(c.late);
        text += QStringLiteral("Выполненных: %1\n").arg(c.done);
        text += QStringLiteral("Не выполненных: %1\n").arg(c.notDone);
        text += QStringLiteral("С истёкшим сроком: %1\n").arg(c.overdue);
    } else {
        text += QStringLiteral("\nКоличество неисправностей: %1\n").arg(act.entries.size());
    }
    return text;
}

} // namespace

void printActJson(const ActContent& act, DayNumber today)
{
    const QJsonObject object = ActToJson(act, PhraseTable::fromCaptionData(), today);
    printOut(QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Indented)));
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
        printActJson(act, today);
    } else {
        printOut(readableAct(path, act, today));
    }
    return 0;
}

} // namespace dorvant::cli
