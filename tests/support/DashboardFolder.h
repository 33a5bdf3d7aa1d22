#pragma once

// A small acts folder whose dashboard was counted by hand (today 15.03.2024): month
// boundaries, deadlines on a month's last day and on today, a defect eliminated a month later, a
// deadline of 0, an archived act, an older act in a sub-folder, a hidden folder that must not
// count, and two people whose names differ only in case. Periods cut it: an act of February
// 2023 (in 24 months, not in 12) repeats two defects, has its own person and an overdue defect,
// and one eliminated in May 2023; an act later in today's month counts, one of April does not.
#include "common/text/Cp1251.h"
#include "editor/storage/ActFile.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>

namespace dashboard_folder {

using namespace dorvant;

inline const QString TodayText = QStringLiteral("15.03.2024");

inline DayNumber day(int d, int m, int y)
{
    return dayNumber(QDate(y, m, d));
}

inline DefectEntry entry(const char* station, const char* place, int code, DayNumber deadline,
                         DayNumber eliminated, int responsible = 1, const char* person = "")
{
    DefectEntry e;
    e.Station = cp(station);
    e.Place = cp(place);
    e.PhraseCode = static_cast<quint8>(code);
    if (code == 0) {
        e.FreeText = cp("Мусор на пути");
    }
    e.SectionNo = "3";
    e.Deadline = deadline;
    e.EliminationDate = eliminated;
    e.ResponsibleIndex = static_cast<quint8>(responsible);
    e.ResponsibleText = cp(person);
    return e;
}

inline bool store(const QString& path, const char* inspection, const EntryList& entries)
{
    ActHeader header;
    header.InspectionDate = inspection;
    header.SectionNo = "3";
    QString error;
    return QDir().mkpath(QFileInfo(path).absolutePath()) &&
           SaveActFile(path, header, entries, error);
}

inline bool make(const QString& folder)
{
    const auto at = [&](const char* name) {
        return folder + QStringLiteral("/") + QString::fromUtf8(name);
    };
    return store(at("ПД-3 31.01.2024.cod"), "31.01.2024",
                 {entry("Зеленый", "Стр.1", 5, day(5, 2, 2024), day(10, 2, 2024)),
                  entry("Зеленый", "Стр.1", 5, day(10, 2, 2024), day(5, 3, 2024), 5, "Иванов И.И."),
                  entry("Зеленый", "Стр.2", 0, 0, 0, 5, "иванов И.И."),
                  // Due on February's last day: not overdue at its end.
                  entry("Зеленый", "Стр.3", 5, day(29, 2, 2024), day(1, 3, 2024))}) &&
           store(at("Отработанные/ПД-3 01.02.2024.cod"), "01.02.2024",
                 {entry("Зеленый", "Стр.1", 5, day(8, 2, 2024), day(8, 2, 2024)),
                  entry("Зеленый", "Стр.2", 0, day(12, 3, 2024), 0)}) &&
           store(at("ПД-3 29.02.2024.cod"), "29.02.2024",
                 {entry("Березовая", "Стр.5", 5, day(20, 3, 2024), 0),
                  entry("Березовая", "Стр.5", 5, day(7, 3, 2024), 0, 2),
                  entry("Березовая", "Стр.6", 5, day(1, 3, 2024), day(29, 2, 2024)),
                  // Due today: not overdue yet.
                  entry("Березовая", "Стр.7", 5, day(15, 3, 2024), 0)}) &&
           store(at("Старые/ПД-3 15.12.2023.cod"), "15.12.2023",
                 {entry("Березовая", "Стр.9", 5, day(20, 12, 2023), 0),
                  entry("Зеленый", "Стр.1", 7, day(20, 12, 2023), day(18, 12, 2023)),
                  entry("Зеленый", "Стр.1", 7, day(20, 12, 2023), day(18, 12, 2023))}) &&
           store(at(".Скрытая/ПД-3 01.03.2024.cod"), "01.03.2024",
                 {entry("Зеленый", "Стр.1", 5, 0, 0)}) &&
           store(at("Старые/ПД-3 10.02.2023.cod"), "10.02.2023",
                 {entry("Зеленый", "Стр.1", 5, day(15, 2, 2023), day(1, 3, 2023)),
                  entry("Березовая", "Стр.9", 5, day(1, 3, 2023), day(2, 3, 2023)),
                  entry("Луговая", "Стр.4", 5, day(20, 2, 2023), 0, 5, "Петров П.П."),
                  entry("Луговая", "Стр.8", 5, day(1, 3, 2023), day(10, 5, 2023), 5,
                        "Петров П.П.")}) &&
           store(at("ПД-3 20.03.2024.cod"), "20.03.2024",
                 {entry("Луговая", "Стр.10", 5, day(25, 3, 2024), 0)}) &&
           store(at("ПД-3 01.04.2024.cod"), "01.04.2024",
                 {entry("Луговая", "Стр.11", 5, day(5, 4, 2024), 0)});
}

// One more act, of May 2023, with what a real unit's folder holds: seventeen people with long
// names, long station names repeated, and defects overdue by more than 90 days.
inline bool crowd(const QString& folder)
{
    static const char* const people[] = {
        "Александров-Корсаков А.В.", "Белоусова-Ковалевская Е.Н.", "Воскресенский В.Д.",
        "Григорьев-Саломатин Г.Г.", "Добровольский Д.Д.", "Евстигнеев Е.Е.",
        "Жуковский-Печерский Ж.Ж.", "Закревская З.З.", "Иваненко И.И.",
        "Константинопольский К.К.", "Ломоносова Л.Л.", "Мережковский М.М.", "Новосельцев Н.Н.",
        "Остроумова О.О.", "Преображенский П.П.", "Рождественская Р.Р.", "Тимофеев Т.Т."};
    EntryList entries;
    int n = 0;
    for (const char* person : people) {
        const QByteArray place = "Стр." + QByteArray::number(20 + n % 8);
        entries.push_back(entry("Сосновка-Сортировочная", place.constData(), 5, day(20, 5, 2023),
                                n % 3 == 0 ? day(25, 5, 2023) : 0, 5, person));
        ++n;
    }
    return store(folder + QStringLiteral("/ПД-3 10.05.2023.cod"), "10.05.2023", entries);
}

} // namespace dashboard_folder
