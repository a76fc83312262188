// Bounded waits on a condition, for tests where another thread or process does the work.
#pragma once

#include <chrono>
#include <functional>
#include <thread>

namespace chat::testing {

// Polls `condition` every millisecond until it holds or `timeout` has passed; its last value.
inline bool WaitUntil(const std::function<bool()>& condition,
                      std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= deadline) return condition();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

}  // namespace chat::testing
