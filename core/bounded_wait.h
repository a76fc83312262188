// The protocol's bounded waits: a fixed number of polls, each after a short pause.
#pragma once

#include <cstdint>
#include <functional>

#include "platform/clock.h"

namespace chat {

// Polls until `poll` gives true or the poll count passes `limit`, pausing `pauseMs` before
// each poll. True when it gave true within the limit: a true in the poll that passes the
// limit still counts as too late, as the peer's side of the wait has given up by then.
inline bool WaitPolls(const Clock& clock, int limit, uint32_t pauseMs,
                      const std::function<bool()>& poll) {
  for (int polls = 1;; ++polls) {
    clock.sleep(pauseMs);
    const bool done = poll();
    if (polls > limit) return false;
    if (done) return true;
  }
}

}  // namespace chat
