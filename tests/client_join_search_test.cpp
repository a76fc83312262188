// Finding a host by "Suchen" on the fake clock and the fake datagram side: the questions and
// their rounds, the answers listed, the choice that fills the fields and the join it allows;
// and Escape, which cancels a running join.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "client/join_search.h"
#include "core/discovery.h"
#include "support/stepped_client.h"

namespace chat::client {
namespace {

using testing::SteppedClient;

const uint32_t kLoopback = AddressFromBytes(127, 0, 0, 1);
// Sits in the same 10.0.0.x network as most senders below. SetUp puts it ahead of
// kEveryHostAddress, and the first test checks that the questions go out in that order.
const uint32_t kLanBroadcast = AddressFromBytes(10, 0, 0, 255);

// Builds what a host would send back. The sender's address is passed apart from the one inside the
// facts, so a test can let the two differ and see which one the client believes.
Datagram Answer(uint32_t from, const HostFacts& facts) {
  Datagram d;
  d.bytes = AnswerDatagram(facts);
  d.from = from;
  d.fromPort = facts.port;
  return d;
}

class ClientJoinSearchTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bench.udp.broadcast = {kLanBroadcast, kEveryHostAddress};
    bench.Start();
  }
  std::vector<std::string> Found() const { return bench.window.Control(kFoundHosts)->entries; }
  // Moves the clock first and then runs one pass, so whatever fell due in that span is handled in
  // that single pass. A failed ASSERT here ends only this helper; the calling test goes on.
  void PassAfter(uint32_t ms) {
    bench.clock.Advance(ms);
    ASSERT_TRUE(bench.Pass());
  }

  SteppedClient bench;
};

TEST_F(ClientJoinSearchTest, SuchenAsksEveryBroadcastAddressOnThePortAndAgainEachRound) {
  // Not the 6666 the field starts with, so the port check below shows that the field is read.
  bench.window.SetText(kPortField, "7777");
  EXPECT_EQ(bench.udp.openSocket(), 0) << "nothing is asked before Suchen";
  ASSERT_TRUE(bench.window.Click(kSearchButton));
  ASSERT_TRUE(bench.Pass());
  EXPECT_NE(bench.udp.openSocket(), 0);
  // Taking the questions also empties the record, so the later checks see only what was sent
  // since.
  const auto sent = bench.udp.TakeSent();
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[0].address, kLanBroadcast);
  EXPECT_EQ(sent[1].address, kEveryHostAddress);
  for (const auto& s : sent) {
    EXPECT_EQ(s.port, 7777);
    EXPECT_EQ(s.bytes, QuestionDatagram());
  }
  // One round is split in two: up to 100 ms before its end nothing goes out and the program
  // reports 100 ms left, then those 100 ms bring the next pair of questions.
  PassAfter(kSearchRoundMs - 100);
  EXPECT_TRUE(bench.udp.TakeSent().empty());
  EXPECT_EQ(bench.program.nextDueIn(), 100u) << "the next round wakes the wait";
  PassAfter(100);
  EXPECT_EQ(bench.udp.TakeSent().size(), 2u);
}

TEST_F(ClientJoinSearchTest, WellFormedAnswersAreListedUnderTheirSenderOnce) {
  ASSERT_TRUE(bench.window.Click(kSearchButton));
  ASSERT_TRUE(bench.Pass());
  const HostFacts buero{"buero-pc", "192.168.1.20", 6666, 3, "1.0.0"};
  // The bytes are those of a good answer and only the flag differs. Each bad datagram has its own
  // sender, so one wrongly accepted would show as an extra entry.
  Datagram oversize = Answer(AddressFromBytes(10, 0, 0, 3), buero);
  oversize.oversize = true;
  Datagram garbage = Answer(AddressFromBytes(10, 0, 0, 4), buero);
  // One field too many spoils the whole answer, even though everything before it reads well.
  garbage.bytes += "|extra";
  // The host is listed where its answer came from, not where it says it is.
  bench.udp.Arrive(Answer(AddressFromBytes(10, 0, 0, 2), buero));
  bench.udp.Arrive(oversize);
  bench.udp.Arrive(garbage);
  // A question, not an answer: it must not list its sender.
  bench.udp.Arrive(Datagram{true, false, QuestionDatagram(), AddressFromBytes(10, 0, 0, 5), 1});
  bench.udp.Arrive(Answer(AddressFromBytes(10, 0, 0, 2), buero));
  ASSERT_TRUE(bench.Pass());
  EXPECT_EQ(Found(), std::vector<std::string>{"buero-pc - 10.0.0.2:6666 (3)"});
  // A new count is shown; a host heard no more leaves the list after two rounds.
  bench.udp.Arrive(Answer(AddressFromBytes(10, 0, 0, 2), HostFacts{"buero-pc", "x", 6666, 4, "1"}));
  bench.udp.Arrive(Answer(AddressFromBytes(10, 0, 0, 6), HostFacts{"lager", "x", 7000, 0, "1"}));
  ASSERT_TRUE(bench.Pass());
  EXPECT_EQ(Found(), (std::vector<std::string>{"buero-pc - 10.0.0.2:6666 (4)",
                                               "lager - 10.0.0.6:7000 (0)"}));
  for (int round = 0; round < 3; ++round) {
    // Put in before the pass, so lager is heard anew in each round while buero-pc stays silent and
    // drops out.
    bench.udp.Arrive(Answer(AddressFromBytes(10, 0, 0, 6), HostFacts{"lager", "x", 7000, 0, "1"}));
    PassAfter(kSearchRoundMs);
  }
  EXPECT_EQ(Found(), std::vector<std::string>{"lager - 10.0.0.6:7000 (0)"});
}

TEST_F(ClientJoinSearchTest, ChoosingAHostFillsTheFieldsAndJoinsItWithoutTyping) {
  // Values that lead nowhere useful, so the checks below can pass only if the choice overwrote
  // both fields.
  bench.window.SetText(kAddressField, "10.9.9.9");
  bench.window.SetText(kPortField, "1");
  ASSERT_TRUE(bench.window.Click(kSearchButton));
  ASSERT_TRUE(bench.Pass());
  bench.udp.Arrive(Answer(kLoopback, HostFacts{"hier", "10.1.1.1", bench.host.port(), 0, "1"}));
  ASSERT_TRUE(bench.Pass());
  ASSERT_TRUE(bench.window.Choose(kFoundHosts, 0));
  ASSERT_TRUE(bench.Pass());
  EXPECT_EQ(bench.window.Text(kAddressField), "127.0.0.1");
  EXPECT_EQ(bench.window.Text(kPortField), std::to_string(bench.host.port()));
  ASSERT_TRUE(bench.JoinAs("Eva", 255));
  // Joined, the Join group is not in use: no questions, the search controls disabled.
  bench.udp.TakeSent();
  // Two full rounds, so a search still running would have asked again by now.
  PassAfter(2 * kSearchRoundMs);
  EXPECT_TRUE(bench.udp.TakeSent().empty());
  EXPECT_FALSE(bench.window.IsEnabled(kSearchButton));
  EXPECT_FALSE(bench.window.IsEnabled(kFoundHosts));
}

TEST_F(ClientJoinSearchTest, TypingByHandStillWorksAndNoSocketFailsQuietly) {
  // Set before the click because the socket is opened by the search, not at start.
  bench.udp.failOpen = true;
  ASSERT_TRUE(bench.window.Click(kSearchButton));
  ASSERT_TRUE(bench.Pass());
  EXPECT_TRUE(bench.udp.TakeSent().empty());
  EXPECT_TRUE(Found().empty());
  ASSERT_TRUE(bench.JoinAs("Eva", 255));
}

TEST_F(ClientJoinSearchTest, EscapeCancelsARunningJoinAndNothingElse) {
  // Both box answers are queued beforehand, since the button handling asks for them before it
  // returns.
  bench.window.QueueName("Eva");
  bench.window.QueueColour(255);
  HandleJoinButton(bench.state);
  ASSERT_TRUE(Joining(bench.state));
  // Counted after the join has begun, so its own "Verbinde" line is already included.
  const std::size_t lines = bench.Lines().size();
  bench.window.PushEvent(WindowEvent{WindowEvent::Kind::kEscape});
  ASSERT_TRUE(bench.Pass());
  EXPECT_FALSE(Joining(bench.state));
  EXPECT_FALSE(bench.state.connected);
  EXPECT_EQ(bench.window.Text(kJoinButton), "Join");
  EXPECT_TRUE(bench.window.IsEnabled(kAddressField));
  EXPECT_TRUE(bench.window.IsEnabled(kSearchButton));
  EXPECT_EQ(bench.Lines().size(), lines) << "a cancel says nothing";
  // Joined, Escape leaves the connection alone. The cancelled connect is at the door first.
  ASSERT_TRUE(bench.host.Accept());
  // The Accept above took the cancelled connect out of the queue, so the host now meets this new
  // one.
  ASSERT_TRUE(bench.JoinAs("Eva", 255));
  bench.window.PushEvent(WindowEvent{WindowEvent::Kind::kEscape});
  ASSERT_TRUE(bench.Pass());
  EXPECT_TRUE(bench.state.connected);
}

}  // namespace
}  // namespace chat::client
