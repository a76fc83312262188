// A host running its whole loop on an open port, and a room of raw participants filled into
// it with the host's pauses skipped: the fixture of the suites that load a host from outside.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "support/fill_clock.h"
#include "support/host_run.h"
#include "support/room.h"

namespace chat::testing {

// 0, 1, ..., count - 1.
inline std::vector<int> Sequence(int count) {
  std::vector<int> v;
  for (int i = 0; i < count; ++i) v.push_back(i);
  return v;
}

class RoomHostTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = StartOpenHost(port_, [this](HostState& state) { FillFastWhile(state, skipPauses_); });
    ASSERT_NE(run_, nullptr) << "no port could be opened";
  }

  // Logs `count` participants into the room with the host's pauses skipped.
  void Fill(Room& room, int count) {
    skipPauses_ = true;
    std::string failure;
    const bool joined = room.Join(port_, count, &failure);
    skipPauses_ = false;
    ASSERT_TRUE(joined) << failure;
    // The last newcomer may see its own introduction before the host has logged "Fertig!".
    run_->Settle(1);
  }

  std::atomic<bool> skipPauses_{false};  // outlives the host, whose clock reads it
  uint16_t port_ = 0;
  std::unique_ptr<HostRun> run_;
};

}  // namespace chat::testing
