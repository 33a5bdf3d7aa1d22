#pragma once

#include "editor/analysis/DashboardStats.h"

#include <QString>

// The dashboard's JSON, shared by `stats` and `query stats` so that both print the same bytes.
namespace dorvant {
class JsonStream;
}

namespace dorvant::cli {

struct Arguments;

void writeStats(JsonStream& json, const DashboardStats& stats);

// --months N|all into `months` (12 when not given); 0, or the failure exit code after the
// message was printed.
int readMonths(const Arguments& parsed, const QString& command, int& months);

} // namespace dorvant::cli
