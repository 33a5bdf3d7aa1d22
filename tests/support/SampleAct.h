#pragma once

#include "common/text/Cp1251.h"
#include "editor/storage/ActHeader.h"

// The header of a complete act of section 3 inspected on 05.03.2008, with one or two
// members besides the chairman.
inline dorvant::ActHeader sampleActHeader(bool secondMember)
{
    using dorvant::cp;
    dorvant::ActHeader h;
    h.InspectionDate = "05.03.2008";
    h.SectionNo = "3";
    h.Station = cp("Родники");
    h.ForemanName = cp("Сидоров С.С.");
    h.ChairmanName = cp("Иванов И.И.");
    h.ChairmanPost = cp("ПЧ");
    h.Member1Name = cp("Петров П.П.");
    h.Member1Post = cp("ПЧЗ");
    if (secondMember) {
        h.Member2Name = cp("Кузнецов К.К.");
        h.Member2Post = cp("ПЧУ");
    }
    return h;
}
