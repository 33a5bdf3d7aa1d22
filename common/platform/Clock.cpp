/*
 * Answers time queries through one process-wide clock pointer, which setCurrent() keeps from ever
 * being null.
 */
#include "common/platform/Clock.h"

namespace dorvant {

namespace {
const Clock kSystemClock;
const Clock* gClock = &kSystemClock;
} // namespace

QDateTime Clock::now() const { return QDateTime::currentDateTime(); }

const Clock& Clock::current() { return *gClock; }

void Clock::setCurrent(const Clock* clock) { gClock = clock ? clock : &kSystemClock; }

} // namespace dorvant
