// Filling a room of participants fast: a clock wrapper that, while a flag is set, skips the
// host's long pauses and cuts its pacing to a millisecond, and the descriptor limit a full
// room needs.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <utility>

#include "core/frame.h"
#include "platform/clock.h"

namespace chat::testing {

// `clock` with its sleep changed while `filling` holds: a pause longer than one pass (the 99
// ms before each introduction to a newcomer) is skipped, any other sleep lasts at most 1 ms.
// The login wait's 1 ms polls stay real, so a participant's reply still arrives in time, and
// the loop rests a little between logins instead of spinning. `filling` must outlive the
// clock.
inline Clock SkipPausesWhile(Clock clock, const std::atomic<bool>& filling) {
  clock.sleep = [&filling, inner = std::move(clock.sleep)](uint32_t ms) {
    if (filling.load(std::memory_order_relaxed)) {
      if (ms > kPassPeriodMs) return;
      ms = std::min<uint32_t>(ms, 1);
    }
    inner(ms);
  };
  return clock;
}

// Raises this process's soft limit of open descriptors to its hard limit: a full room holds
// both ends of 254 connections. The soft limit afterwards.
inline rlim_t RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    getrlimit(RLIMIT_NOFILE, &limit);
  }
  return limit.rlim_cur;
}

}  // namespace chat::testing
