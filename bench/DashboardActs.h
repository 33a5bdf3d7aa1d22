/*
 * Fills a folder with act files whose contents follow from the act and entry indices alone, so
 * equal arguments describe equal acts. Each act is built in memory, turned into bytes by
 * WriteActBytes and written to its file; the first failure returns false and leaves the earlier
 * files in place.
 */
#pragma once

#include "common/text/Cp1251.h"
#include "editor/storage/ActFile.h"

#include <QDir>
#include <QFile>

// An acts folder as a unit's years produce it, for the dashboard benchmarks: inspections
// spread over three years, 25 stations, 40 places, 30 people, defects that come back, a
// tenth of the acts archived in "Отработанные".
namespace dorvant::bench {

inline bool makeDashboardFolder(const QString& folder, int acts, int entriesPerAct = 50)
{
    const QString archive = folder + QStringLiteral("/Отработанные");
    if (!QDir().mkpath(archive)) {
        return false;
    }
    const DayNumber first = dayNumber(QDate(2022, 1, 10));
    for (int a = 0; a < acts; ++a) {
        // Spreads the inspections evenly over 1090 days: of 10,000 acts, number 5000 falls on day
        // 545. The product is widened to 64 bits before the division.
        const DayNumber inspection = first + static_cast<int>(qint64(a) * 1090 / acts);
        ActHeader header;
        header.InspectionDate = shortDateBytes(inspection);
        header.SectionNo = QByteArray::number(a % 9 + 1);
        header.Station = cp("Станция ") + QByteArray::number(a % 25 + 1);
        EntryList entries;
        for (int k = 0; k < entriesPerAct; ++k) {
            const int n = a * 31 + k * 7;
            DefectEntry e;
            e.Station = cp("Станция ") + QByteArray::number((a + k) % 25 + 1);
            e.Place = cp("Стр.") + QByteArray::number(n % 40 + 1);
            e.PhraseCode = static_cast<quint8>(k % 80 + 1);
            e.SectionNo = header.SectionNo;
            e.Deadline = inspection + 3 + n % 28;
            e.ResponsibleIndex = 5;
            e.ResponsibleText = cp("Сотрудник ") + QByteArray::number(n % 30 + 1);
            if (n % 5 != 0 && inspection + 40 < dayNumber(QDate(2024, 12, 20))) {
                // Nine days late when n is a multiple of 7, otherwise two days early: n = 14 gives
                // a deadline 17 days after the inspection and an elimination 26 days after it.
                e.EliminationDate = e.Deadline + (n % 7 == 0 ? 9 : -2);
            }
            entries.push_back(std::move(e));
        }
        const QString name =
            QStringLiteral("ПД-%1 %2 №%3.cod").arg(a % 9 + 1).arg(shortDateText(inspection)).arg(a);
        QFile file((a % 10 == 9 ? archive : folder) + QLatin1Char('/') + name);
        const QByteArray bytes = WriteActBytes(header, entries);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
            return false;
        }
    }
    return true;
}

} // namespace dorvant::bench
