// Coming back by itself, on the fake clock: the schedule of the tries after a loss, which
// endings start them, the way back with the same name and colour and no boxes, and "Close
// connection" stopping them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/rejoin.h"
#include "support/loopback.h"
#include "support/stepped_client.h"

namespace chat::client {
namespace {

using testing::Line;
using testing::SteppedClient;
using testing::WaitUntil;

uint16_t RefusingPort() {
  const int probe = chat::testing::ListenLoopback();
  const uint16_t port = chat::testing::BoundPort(probe);
  ::close(probe);
  return port;
}

std::size_t Tries(const SteppedClient& bench) {
  std::size_t tries = 0;
  for (const Line& line : bench.Lines()) tries += line.text == kRejoinLine ? 1 : 0;
  return tries;
}

// A joined client whose host then drops the connection; the next tries go to a port that
// refuses unless `toSameHost`.
void JoinAndLose(SteppedClient& bench, bool toSameHost) {
  bench.Start();
  ASSERT_TRUE(bench.JoinAs("Anna", 255));
  const ConnectionId connection = bench.state.connection.id;
  bench.host.Close();
  ASSERT_TRUE(WaitUntil([&] { return NetPeek(connection, 1).status == IoStatus::kClosed; }));
  bench.Pass();
  ASSERT_TRUE(bench.state.rejoin.pending);
  if (!toSameHost) bench.window.SetText(kPortField, std::to_string(RefusingPort()));
}

TEST(ClientRejoinTest, TriesComeAfterOneTwoFourEightSixteenThenEveryThirtySeconds) {
  SteppedClient bench;
  JoinAndLose(bench, false);
  const uint32_t lostAt = bench.clock.AsClock().tickCount();
  // The pause before each try, counted from the try before (or the loss).
  const uint32_t kPauses[] = {1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000};
  uint32_t last = lostAt;
  for (std::size_t k = 0; k < std::size(kPauses); ++k) {
    const std::size_t before = Tries(bench);
    while (Tries(bench) == before) ASSERT_TRUE(bench.Pass());
    const uint32_t at = bench.clock.AsClock().tickCount();
    // A pass is 33 ms on this clock: a refused try ends in the pass after its start, and the
    // next comes in the first pass after its time.
    EXPECT_GE(at - last, kPauses[k]) << "try " << k + 1;
    EXPECT_LE(at - last, kPauses[k] + 2 * kPassPeriodMs) << "try " << k + 1;
    EXPECT_EQ(Tries(bench), before + 1) << "one line per try";
    last = at;
  }
  EXPECT_EQ(bench.Lines().back(), (Line{"Verbinde erneut ...", kWhite, true}))
      << "a refused try adds no line of its own";
  EXPECT_FALSE(bench.state.connected);
}

TEST(ClientRejoinTest, OnlyALossAndTheHostsEndAreTriedAgain) {
  static const struct {
    const char* name;
    const char* message;  // "": the connection is lost
    bool triedAgain;
  } kCases[] = {
      {"lost", "", true},
      {"the host ends", "BOOT|SERVER_EXIT", true},
      {"kicked", "BOOT|CLIENT_KICK", false},
      {"the server closed by its operator", "BOOT|SERVER_CLOSE", false},
      {"the name refused", "BOOT|CLIENT_DOUBLE|Anna", false},
  };
  for (const auto& c : kCases) {
    SteppedClient bench;
    if (*c.message) {
      bench.Start();
      ASSERT_TRUE(bench.JoinAs("Anna", 255)) << c.name;
      bench.Deliver(c.message);
      ASSERT_FALSE(bench.state.connected) << c.name;
      bench.window.SetText(kPortField, std::to_string(RefusingPort()));
    } else {
      JoinAndLose(bench, false);
    }
    const uint32_t end = bench.clock.AsClock().tickCount() + 1100;
    while (static_cast<int32_t>(bench.clock.AsClock().tickCount() - end) < 0) bench.Pass();
    EXPECT_EQ(Tries(bench), c.triedAgain ? 1u : 0u) << c.name;
    EXPECT_EQ(bench.window.Text(kJoinButton), c.triedAgain ? "Close connection" : "Join") << c.name;
  }
}

TEST(ClientRejoinTest, BackWithTheSameNameAndColourWithoutABox) {
  SteppedClient bench;
  JoinAndLose(bench, true);
  const std::size_t dialogs = bench.window.Dialogs().size();
  const std::size_t before = bench.Lines().size();
  // The host takes the try's connection as soon as it comes and asks at once.
  while (!bench.state.connected) {
    if (bench.host.fd() < 0 && bench.host.HasPendingConnection()) {
      ASSERT_TRUE(bench.host.Accept());
      bench.host.Send("DATA?");
      ASSERT_TRUE(WaitUntil([&] { return NetPendingBytes(bench.state.connection.id) >= 5; }));
    }
    ASSERT_TRUE(bench.Pass());
  }
  EXPECT_TRUE(bench.host.WaitFor("Anna|255|clientbox|10.0.0.7"));
  EXPECT_EQ(bench.window.Dialogs().size(), dialogs) << "no name box, no colour chooser";
  const std::string port = std::to_string(bench.host.port());
  EXPECT_EQ(
      bench.LinesFrom(before),
      std::vector<Line>({{"Verbinde erneut ...", kWhite, true},
                         {"Konnte Verbindung zu Server 127.0.0.1 bei Port " + port + " aufbauen!",
                          kGreen200, true}}));
  EXPECT_FALSE(bench.state.rejoin.pending);
  EXPECT_TRUE(bench.window.IsEnabled(kSendButton));
  EXPECT_EQ(bench.window.Text(kJoinButton), "Close connection");
}

TEST(ClientRejoinTest, CloseConnectionDuringATryStopsItAndTheTries) {
  SteppedClient bench;
  JoinAndLose(bench, true);
  // The try connects, and the host never asks.
  while (!Joining(bench.state)) ASSERT_TRUE(bench.Pass());
  bench.window.Click(kJoinButton);
  bench.Pass();
  EXPECT_FALSE(Joining(bench.state));
  EXPECT_FALSE(bench.state.rejoin.pending);
  EXPECT_EQ(bench.state.connection.id, 0);
  EXPECT_EQ(bench.window.Text(kJoinButton), "Join");
  EXPECT_EQ(Tries(bench), 1u);
}

TEST(ClientRejoinTest, CloseConnectionStopsTheTries) {
  SteppedClient bench;
  JoinAndLose(bench, false);
  bench.window.Click(kJoinButton);
  bench.Pass();
  EXPECT_FALSE(bench.state.rejoin.pending);
  EXPECT_EQ(bench.window.Text(kJoinButton), "Join");
  EXPECT_TRUE(bench.window.IsEnabled(kPortField));
  EXPECT_TRUE(bench.window.IsEnabled(kAddressField));
  EXPECT_TRUE(bench.window.Dialogs().size() == 2u) << "the click asked nothing";
  const uint32_t end = bench.clock.AsClock().tickCount() + 40000;
  while (static_cast<int32_t>(bench.clock.AsClock().tickCount() - end) < 0) bench.Pass();
  EXPECT_EQ(Tries(bench), 0u);
}

}  // namespace
}  // namespace chat::client
