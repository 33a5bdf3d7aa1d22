#pragma once

#include "editor/analysis/ResponsibleSummary.h"
#include "editor/word/DocumentProgress.h"
#include "editor/word/WordToolkit.h"

#include <QDate>

#include <vector>

namespace dorvant {

// The one-page analysis per responsible person, built through the toolkit: title with
// today's date, and a ruled table of six columns. Shown unsaved when `show` is set (the
// editor), left hidden for saving otherwise (the command line). `chart`, when given, stands
// under the table. False when a step failed; app.lastError says why.
bool WriteAnalysisReport(WordApp& app, const std::vector<SummaryRow>& rows, const QDate& today,
                         DocumentProgress& progress, bool show = true, PicturePtr chart = {});

} // namespace dorvant
