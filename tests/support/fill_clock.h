// Filling a room of participants fast: a clock wrapper that, while a flag is set, skips the
// host's long pauses and cuts its pacing to a millisecond, a host whose introductions then
// come without their pauses, and the descriptor limit a full room needs.
#pragma once

#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <utility>

#include "core/frame.h"
#include "host/host_state.h"
#include "platform/clock.h"

namespace chat::testing {

// `clock` with its sleep changed while `filling` holds: a pause longer than one pass is
// skipped, any other sleep lasts at most 1 ms, so the loop rests a little between logins
// instead of spinning. `filling` must outlive the clock.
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

// The host's clock as above, and while `filling` holds its logins send their introductions
// without pauses (switched whenever the host reads its clock, on its own thread). Before the
// host's thread starts; `filling` must outlive the host.
inline void FillFastWhile(HostState& state, const std::atomic<bool>& filling) {
  Clock& clock = state.frame.platform.clock;
  clock = SkipPausesWhile(std::move(clock), filling);
  clock.tickCount = [&state, &filling, inner = std::move(clock.tickCount)] {
    const bool fast = filling.load(std::memory_order_relaxed);
    state.introductionPauseMs = fast ? 0 : kIntroductionPauseMs;
    return inner();
  };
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
