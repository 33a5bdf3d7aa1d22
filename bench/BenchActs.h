#pragma once

#include "common/text/Cp1251.h"
#include "editor/storage/ActFile.h"

// The acts the benchmarks work on, made in the benchmark itself.
namespace dorvant::bench {

// An act of the given size with the mix an inspection produces: catalogue phrases,
// measured heads, free texts, named responsibles, some entries eliminated.
inline ActContent makeAct(int count)
{
    ActContent act;
    act.header.InspectionDate = QByteArray("12.03.2008");
    act.header.SectionNo = QByteArray("3");
    act.header.Station = cp("Луговая");
    act.header.ForemanName = cp("Иванов И.И.");
    act.header.ChairmanName = cp("Петров П.П.");
    act.header.ChairmanPost = cp("ПЧ");
    act.entries.reserve(static_cast<size_t>(count));
    const QByteArray station = cp("Луговая");
    const QByteArray freeText = cp("Убрать посторонние предметы с междупутья.");
    const QByteArray person = cp("Сидоров С.С.");
    for (int i = 0; i < count; ++i) {
        DefectEntry entry;
        entry.Place = cp("Стр.") + QByteArray::number(i % 150 + 1) + cp(" (км 12 ПК 3 - ПК 4)");
        entry.PhraseCode = static_cast<quint8>(i % 122);
        if (usesFreeText(entry.PhraseCode)) {
            entry.FreeText = entry.PhraseCode == 0 ? freeText : QByteArray("1530.");
        }
        entry.Deadline = 39520 + i % 40;
        entry.ResponsibleIndex = static_cast<quint8>(i % 7);
        if (usesResponsibleText(entry.ResponsibleIndex)) {
            entry.ResponsibleText = person;
        }
        entry.EliminationDate = i % 3 == 0 ? 39530 + i % 20 : 0;
        entry.Station = station;
        entry.SectionNo = QByteArray("3");
        act.entries.push_back(std::move(entry));
    }
    return act;
}

// The act of the document benchmarks: its commission and place filled in as a document
// needs them.
inline ActHeader documentHeader()
{
    ActHeader h;
    h.InspectionDate = "12.03.2008";
    h.SectionNo = "3";
    h.Station = cp("Луговая");
    h.ForemanName = cp("Иванов И.И.");
    h.ChairmanName = cp("Петров П.П.");
    h.ChairmanPost = cp("ПЧ");
    h.Member1Name = cp("Сидоров С.С.");
    h.Member1Post = cp("ПЧЗ");
    return h;
}

// Catalogue phrases and free texts over three stations, some eliminated.
inline EntryList documentEntries(int count)
{
    const QByteArray stations[] = {cp("Луговая"), cp("Перегон Луговая - Сосновка"), cp("Сосновка")};
    EntryList list;
    list.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        DefectEntry e;
        e.Place = cp("Стр.") + QByteArray::number(i % 150 + 1);
        e.PhraseCode = static_cast<quint8>(i % 122);
        if (usesFreeText(e.PhraseCode)) {
            e.FreeText = cp("Убрать посторонние предметы с междупутья.");
        }
        e.Deadline = 39520 + i % 40;
        e.ResponsibleIndex = static_cast<quint8>(i % 5);
        e.EliminationDate = i % 3 == 0 ? 39530 : 0;
        e.Station = stations[i * 3 / count];
        e.SectionNo = "3";
        list.push_back(std::move(e));
    }
    return list;
}

} // namespace dorvant::bench
