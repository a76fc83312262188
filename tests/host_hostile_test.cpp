// Hostile peers against the host under its real loop on real sockets: a flood of tiny lines
// sent glued. The host stays up and every line arrives, whole and in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/protocol.h"
#include "support/fill_clock.h"
#include "support/host_run.h"
#include "support/room.h"
#include "support/wait_until.h"

namespace chat::testing {
namespace {

std::vector<int> Sequence(int count) {
  std::vector<int> v;
  for (int i = 0; i < count; ++i) v.push_back(i);
  return v;
}

class HostHostileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run_ = StartOpenHost(port_, [this](HostState& state) { FillFastWhile(state, skipPauses_); });
    ASSERT_NE(run_, nullptr) << "no port could be opened";
  }

  void Fill(Room& room, int count) {
    skipPauses_ = true;
    std::string failure;
    const bool joined = room.Join(port_, count, &failure);
    skipPauses_ = false;
    ASSERT_TRUE(joined) << failure;
    run_->Settle(1);
  }

  std::atomic<bool> skipPauses_{false};  // outlives the host, whose clock reads it
  uint16_t port_ = 0;
  std::unique_ptr<HostRun> run_;
};

TEST_F(HostHostileTest, AFloodOfTinyLinesArrivesWholeAndInOrder) {
  constexpr int kLines = 100000;
  Room room;
  Fill(room, 2);
  room.StartReading();
  // Sent glued in blocks, as a tool writing a buffer would: the host's reads then end
  // anywhere in a message.
  std::string block;
  for (int seq = 0; seq < kLines; ++seq) {
    block += PublicMessage(NumberedText(seq));
    if (block.size() > 60000 || seq + 1 == kLines) {
      ASSERT_TRUE(room.Send(0, block));
      block.clear();
    }
  }
  room.WaitForLineCount({1}, kLines, std::chrono::seconds(60));
  const std::vector<int> got = room.LinesOf(1);
  const std::vector<int> expected = Sequence(kLines);
  const auto gap = std::ranges::mismatch(got, expected);
  EXPECT_TRUE(got == expected) << got.size() << " of " << kLines << ", first gap at "
                               << (gap.in2 == expected.end() ? -1 : *gap.in2);
  EXPECT_EQ(room.Garbled(), 0);
  EXPECT_FALSE(run_->Ended());
}

TEST_F(HostHostileTest, AFlooderSlowsItselfNotTheRoom) {
  constexpr int kFlood = 100000;
  Room room;
  Fill(room, 3);
  room.StartReading();
  std::string block;
  for (int seq = 0; seq < kFlood; ++seq) block += PublicMessage(NumberedText(seq));
  ASSERT_TRUE(room.Send(0, block));
  // The flood waits at the host, in its reads and in the kernel; another's line is its turn.
  ASSERT_TRUE(room.SendLine(1, kFlood));
  ASSERT_TRUE(room.WaitForLineCount({2}, kFlood + 1, std::chrono::seconds(60)));
  const std::vector<int> got = room.LinesOf(2);
  const auto at = std::ranges::find(got, kFlood) - got.begin();
  EXPECT_LT(at, kFlood / 2) << "the other line came behind most of the flood";
  EXPECT_FALSE(run_->Ended());
}

}  // namespace
}  // namespace chat::testing
