#pragma once

#include "editor/analysis/ResponsibleSummary.h"
#include "editor/word/DocumentProgress.h"
#include "editor/word/WordToolkit.h"

#include <QDate>

#include <vector>

namespace dorvant {

// The one-page analysis per responsible person, built through the toolkit and left shown
// and unsaved: title with today's date, and a ruled table of six columns. False when a step
// failed; app.lastError says why.
bool WriteAnalysisReport(WordApp& app, const std::vector<SummaryRow>& rows, const QDate& today,
                         DocumentProgress& progress);

} // namespace dorvant
