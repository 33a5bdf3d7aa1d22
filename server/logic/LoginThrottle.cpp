/*
 * Computes locks and delays from a record of failures that the caller holds: nothing here reads
 * the clock or stores anything, so the caller passes the time in seconds and keeps the state
 * AfterFailure returns.
 */
#include "server/logic/LoginThrottle.h"

#include <algorithm>

namespace dorvant::server {

qint64 LockedSeconds(const FailedLogins& state, qint64 now)
{
    return std::max<qint64>(0, state.lockedUntil - now);
}

FailedLogins AfterFailure(const FailedLogins& state, const ThrottleRule& rule, qint64 now)
{
    FailedLogins next = state;
    if (now - state.lastAt > rule.window || (state.lockedUntil > 0 && state.lockedUntil <= now)) {
        next.failures = 0; // an old run of failures, or a lock that has run out
        next.lockedUntil = 0;
    }
    ++next.failures;
    next.lastAt = now;
    if (next.failures >= rule.lockAfter) {
        next.lockedUntil = now + rule.lockFor;
    }
    return next;
}

int FailureDelayMs(const FailedLogins& state, const ThrottleRule& rule)
{
    if (state.failures < rule.slowAfter) {
        return 0;
    }
    // With slowAfter at 3, the third, fourth and fifth failures give 1000, 2000 and 4000 ms; the
    // cap of 2 holds later ones at 4000.
    const int steps = std::min(state.failures - rule.slowAfter, 2);
    return 1000 << steps;
}

} // namespace dorvant::server
