#pragma once

#include "editor/database/Accounts.h"

namespace dorvant::server {

using dorvant::FailedLogins;

struct ThrottleRule
{
    int slowAfter;  // from this many failures on, each answer is delayed
    int lockAfter;  // this many failures lock the subject out
    qint64 window;  // failures older than this are forgotten, seconds
    qint64 lockFor; // seconds
};

// An account: slowed after 3 failures, locked for 15 minutes after 5 within 15 minutes.
constexpr ThrottleRule kAccountRule{3, 5, 15 * 60, 15 * 60};
// An address: many people may sign in through one proxy, so more room.
constexpr ThrottleRule kAddressRule{10, 30, 15 * 60, 15 * 60};

// Seconds the subject is still refused, 0 when it may try.
qint64 LockedSeconds(const FailedLogins& state, qint64 now);
// The state after one more failure at `now`.
FailedLogins AfterFailure(const FailedLogins& state, const ThrottleRule& rule, qint64 now);
// How long to hold the answer to a failed attempt, in milliseconds (doubling up to 4 s).
int FailureDelayMs(const FailedLogins& state, const ThrottleRule& rule);

} // namespace dorvant::server
