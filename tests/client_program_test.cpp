// The client program around its handlers: the goodbye when its window closes while joined,
// and the end of a run, which leaves no connection behind.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/loopback.h"
#include "support/stepped_client.h"

namespace chat::client {
namespace {

using testing::Line;
using testing::SteppedClient;

TEST(ClientProgramTest, ClosingWhileJoinedSaysGoodbyeAndWaits) {
  SteppedClient bench;
  bench.Start();
  ASSERT_TRUE(bench.JoinAs("Anna", 255));
  const std::size_t before = bench.Lines().size();
  bench.clock.ClearSleeps();
  bench.window.RequestClose();
  EXPECT_FALSE(bench.Pass()) << "the loop ends";
  EXPECT_EQ(bench.LinesFrom(before), std::vector<Line>({{"Verabschieden...", 56832, true}}));
  EXPECT_TRUE(bench.host.WaitFor("BOOT|CLIENT_EXIT"));
  EXPECT_EQ(bench.host.Take(), "BOOT|CLIENT_EXIT");
  const std::vector<uint32_t> sleeps = bench.clock.Sleeps();
  ASSERT_EQ(sleeps.size(), 2u) << "pacing, then the wait";
  EXPECT_EQ(sleeps[1], 100u);
  // No leave: the controls stay as they were until the window goes.
  EXPECT_EQ(bench.window.Text(kJoinButton), "Close connection");

  ShutDown(bench.state.frame, bench.program);
  EXPECT_TRUE(bench.host.WaitClosed()) << "the end of the run ends the connection";
  EXPECT_EQ(bench.net.stops, 1);
  EXPECT_TRUE(bench.window.State().closed);
}

TEST(ClientProgramTest, ARunLeavesNoDescriptorOpen) {
  if (!chat::testing::HasPosixDescriptors()) GTEST_SKIP() << "it counts descriptors in /proc";
  const int open = chat::testing::OpenDescriptorCount();
  {
    SteppedClient bench;
    bench.Start();
    ASSERT_TRUE(bench.JoinAs("Anna", 255));
    bench.window.RequestClose();
    bench.Pass();
    ShutDown(bench.state.frame, bench.program);
    EXPECT_EQ(bench.state.connection.id, 0);
  }
  EXPECT_EQ(chat::testing::OpenDescriptorCount(), open);
}

}  // namespace
}  // namespace chat::client
