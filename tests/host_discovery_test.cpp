// The host's answers to clients looking for it, on the fake clock and the fake datagram side:
// what is answered, what is ignored, the limits, and silence while the server is closed.
#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "core/discovery.h"
#include "host/console.h"
#include "host/discovery.h"
#include "host/host_program.h"
#include "host/host_state.h"
#include "host/host_window.h"
#include "platform/headless/fake_clock.h"
#include "platform/headless/fake_net_stack.h"
#include "platform/headless/headless_window.h"
#include "platform/net.h"
#include "support/test_socket.h"

namespace chat {
namespace {

const uint32_t kAsker = AddressFromBytes(10, 0, 0, 9);

Datagram From(uint32_t address, std::string bytes, bool oversize = false) {
  Datagram d;
  d.bytes = std::move(bytes);
  d.oversize = oversize;
  d.from = address;
  d.fromPort = 40000;
  return d;
}

class HostDiscoveryTest : public ::testing::Test {
 protected:
  HostDiscoveryTest() {
    net.computerName = "buero|pc";
    Platform platform{clock.AsClock(), net.AsNetStack()};
    platform.udp = udp.AsSeam();
    host = std::make_unique<HostState>(window, std::move(platform));
    host->frame.ownAddressText = "10.0.0.1";
    OpenHostWindow(window);
    // A port that is free now, for the listener and the datagrams.
    const SocketId probe = NetOpenListener(0);
    port = chat::testing::BoundPort(probe);
    NetClose(probe);
    window.SetText(kPortField, std::to_string(port));
  }
  ~HostDiscoveryTest() override {
    if (host->serverOpen) CloseHostServer(*host);
  }

  void Open() { ASSERT_TRUE(OpenHostServer(*host)); }
  // One network step after `ms` on the fake clock; what it sent.
  std::vector<FakeDatagrams::Sent> Step(uint32_t ms = 0) {
    clock.Advance(ms);
    HostNetworkStep(*host, {});
    return udp.TakeSent();
  }

  HeadlessWindow window;
  FakeClock clock{5000, {12, 0, 0}};
  FakeNetStack net;
  FakeDatagrams udp;
  std::unique_ptr<HostState> host;
  uint16_t port = 0;
};

TEST_F(HostDiscoveryTest, AQuestionIsAnsweredToTheAskerAloneWithTheHostsFacts) {
  Open();
  ASSERT_NE(udp.openSocket(), 0);
  EXPECT_EQ(udp.openedPort(), port);  // the chat's own port
  udp.Arrive(From(kAsker, QuestionDatagram()));
  const auto sent = Step();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0].address, kAsker);
  EXPECT_EQ(sent[0].port, 40000);
  EXPECT_LE(sent[0].bytes.size(), kQuestionSize);
  const auto facts = ReadAnswer(sent[0].bytes);
  ASSERT_TRUE(facts);
  EXPECT_EQ(*facts, (HostFacts{"buero_pc", "10.0.0.1", port, 0, "1.0.0"}));
}

TEST_F(HostDiscoveryTest, AnythingButAWellFormedQuestionIsIgnored) {
  std::string badPad = QuestionDatagram();
  badPad.back() = 'x';
  const struct {
    const char* what;
    Datagram datagram;
  } cases[] = {
      {"empty", From(kAsker, "")},
      {"the head alone", From(kAsker, std::string(kQuestionHead))},
      {"one byte short", From(kAsker, QuestionDatagram().substr(1))},
      {"one byte long", From(kAsker, QuestionDatagram() + "#")},
      {"padding that is not all #", From(kAsker, badPad)},
      {"another version", From(kAsker, "LANCHAT?|2|" + std::string(245, '#'))},
      {"an answer", From(kAsker, AnswerDatagram(HostFacts{"x", "1.2.3.4", 1, 0, "1"}))},
      {"oversize, its start a question", From(kAsker, QuestionDatagram(), true)},
  };
  Open();
  for (const auto& c : cases) {
    udp.Arrive(c.datagram);
    EXPECT_TRUE(Step(2000).empty()) << c.what;
  }
  // A question after all of them is still answered: none of them counted.
  udp.Arrive(From(kAsker, QuestionDatagram()));
  EXPECT_EQ(Step().size(), 1u);
}

TEST_F(HostDiscoveryTest, AnAskerIsAnsweredOnceASecond) {
  Open();
  const struct {
    uint32_t afterMs;
    bool answered;
  } steps[] = {{0, true}, {10, false}, {kAskerPauseMs - 20, false}, {10, true}, {500, false}};
  for (const auto& s : steps) {
    udp.Arrive(From(kAsker, QuestionDatagram()));
    EXPECT_EQ(Step(s.afterMs).size(), s.answered ? 1u : 0u) << s.afterMs;
  }
  // Another asker meanwhile is not held up by the first.
  udp.Arrive(From(AddressFromBytes(10, 0, 0, 10), QuestionDatagram()));
  EXPECT_EQ(Step().size(), 1u);
}

TEST_F(HostDiscoveryTest, AllAskersTogetherGetAtMostTheLimitASecond) {
  Open();
  std::size_t answered = 0;
  // 30 askers in the same second, over two passes (a pass takes 16 at most).
  for (uint8_t i = 1; i <= 30; ++i)
    udp.Arrive(From(AddressFromBytes(10, 0, 1, i), QuestionDatagram()));
  answered += Step().size();
  answered += Step(10).size();
  EXPECT_EQ(answered, static_cast<std::size_t>(kMostAnswersPerSecond));
  // The next second has room again.
  udp.Arrive(From(AddressFromBytes(10, 0, 2, 1), QuestionDatagram()));
  EXPECT_EQ(Step(1000).size(), 1u);
}

TEST_F(HostDiscoveryTest, AClosedServerHasNoSocketAndAnswersNothing) {
  udp.Arrive(From(kAsker, QuestionDatagram()));
  EXPECT_TRUE(Step().empty());
  EXPECT_EQ(udp.openSocket(), 0);
  Open();
  CloseHostServer(*host);
  EXPECT_EQ(udp.openSocket(), 0);
  udp.Arrive(From(kAsker, QuestionDatagram()));
  EXPECT_TRUE(Step().empty());
  // Opened again, it answers again.
  Open();
  EXPECT_EQ(Step(2000).size(), 1u);
}

TEST_F(HostDiscoveryTest, TheServerOpensWhenTheDatagramPortCannotBeHad) {
  udp.failOpen = true;
  Open();
  EXPECT_TRUE(host->serverOpen);
  udp.Arrive(From(kAsker, QuestionDatagram()));
  EXPECT_TRUE(Step().empty());
}

// The wait's answer says when to read: a pass whose wait found nothing on the socket makes
// no call on it.
TEST_F(HostDiscoveryTest, TheSocketIsReadWhenThePassesWaitFoundDatagrams) {
  Open();
  udp.Arrive(From(kAsker, QuestionDatagram()));
  SocketInterest said{udp.openSocket()};
  HostNetworkStep(*host, std::span<const SocketInterest>(&said, 1));
  EXPECT_TRUE(udp.TakeSent().empty());
  said.readable = true;
  HostNetworkStep(*host, std::span<const SocketInterest>(&said, 1));
  EXPECT_EQ(udp.TakeSent().size(), 1u);
}

TEST_F(HostDiscoveryTest, TheOpenSocketIsWatchedByThePassesWait) {
  Open();
  std::vector<SocketInterest> sockets;
  MakeHostProgram(*host).waitSockets(sockets);
  bool watched = false;
  for (const SocketInterest& s : sockets)
    watched = watched || (s.socket == udp.openSocket() && s.read);
  EXPECT_TRUE(watched);
}

}  // namespace
}  // namespace chat
