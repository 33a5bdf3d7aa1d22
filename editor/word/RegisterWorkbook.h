#pragma once

#include "editor/analysis/DefectRegister.h"
#include "editor/analysis/ResponsibleSummary.h"

#include <QString>

#include <vector>

namespace dorvant {

// The register as a spreadsheet: the sheet "Реестр" with a row per entry (dates as date
// cells, a bold frozen header, an autofilter, fitting widths) and the sheet "Итоги" with the
// summary per person. Written whole or not at all; false with the reason in `error`.
bool WriteRegisterWorkbook(const DefectRegister& reg, const std::vector<SummaryRow>& summary,
                           const QString& path, QString& error);

} // namespace dorvant
