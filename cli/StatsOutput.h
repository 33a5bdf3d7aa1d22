#pragma once

#include "editor/analysis/DashboardStats.h"

#include <QString>

// What `stats` and `query stats` read alike (the dashboard's JSON is WriteDashboardJson).
namespace dorvant {
class JsonStream;
}

namespace dorvant::cli {

struct Arguments;

// --months N|all into `months` (12 when not given); 0, or the failure exit code after the
// message was printed.
int readMonths(const Arguments& parsed, const QString& command, int& months);

} // namespace dorvant::cli
