// A join that runs pass by pass: the window works while a host does not answer, the connect
// gives up at its limit, and "Close connection" cancels a running join.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "client/client_connection.h"
#include "support/loopback.h"
#include "support/stepped_client.h"

namespace chat::client {
namespace {

using testing::Line;
using testing::SteppedClient;

constexpr ColourNumber kRed = 200;

// The enabled state of controls 1, 2, 13 and 6.
std::vector<bool> EnabledSet(HeadlessWindow& window) {
  std::vector<bool> set;
  for (int id : {kJoinButton, kPortField, kAddressField, kSendButton})
    set.push_back(window.IsEnabled(id));
  return set;
}
const std::vector<bool> kStartSet = {true, true, true, false};

// A host whose door is full: its connects stay unanswered (Linux drops their handshake).
struct UnansweringHost {
  UnansweringHost() {
    for (int& fd : waiting) {
      fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
      sockaddr_in to{};
      to.sin_family = AF_INET;
      to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      to.sin_port = htons(port);
      fcntl(fd, F_SETFL, O_NONBLOCK);
      connect(fd, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
  }
  ~UnansweringHost() {
    for (int fd : waiting) ::close(fd);
    ::close(listener);
  }
  int listener = chat::testing::ListenLoopback(0);
  uint16_t port = chat::testing::BoundPort(listener);
  int waiting[2] = {-1, -1};
};

TEST(ClientJoinTest, AHostThatDoesNotAnswerLeavesTheWindowWorkingUntilTheLimit) {
  UnansweringHost silent;
  SteppedClient bench;
  bench.Start();
  bench.window.SetText(kPortField, std::to_string(silent.port));
  bench.window.QueueName("Anna");
  bench.window.QueueColour(255);
  HandleJoinButton(bench.state);
  ASSERT_TRUE(Joining(bench.state));
  EXPECT_EQ(bench.window.Text(kJoinButton), "Close connection");
  // Passes go on while it connects: the window's events are taken.
  bench.window.SetText(kInputField, "noch nicht");
  bench.window.PressReturn();
  ASSERT_TRUE(bench.Pass());
  EXPECT_EQ(bench.window.PendingEvents(), 0);
  const uint32_t started = bench.clock.AsClock().tickCount();
  while (Joining(bench.state)) ASSERT_TRUE(bench.Pass());
  const uint32_t spent = bench.clock.AsClock().tickCount() - started;
  EXPECT_GE(spent + kPassPeriodMs, static_cast<uint32_t>(chat::kConnectTimeoutMs));
  EXPECT_LE(spent, static_cast<uint32_t>(chat::kConnectTimeoutMs) + kPassPeriodMs);
  EXPECT_EQ(bench.Lines().back(), (Line{"Konnte keine Verbindung zu Server 127.0.0.1 bei Port " +
                                            std::to_string(silent.port) + " aufbauen!",
                                        kRed, true}));
  EXPECT_EQ(bench.window.Text(kJoinButton), "Join");
  EXPECT_EQ(EnabledSet(bench.window), kStartSet);
}

TEST(ClientJoinTest, CloseConnectionCancelsARunningJoinWithoutASecondBox) {
  SteppedClient bench;
  bench.Start();
  bench.window.QueueName("Anna");
  bench.window.QueueColour(255);
  HandleJoinButton(bench.state);
  ASSERT_TRUE(Joining(bench.state));
  const std::size_t lines = bench.Lines().size();
  ASSERT_TRUE(bench.host.Accept());  // and never asks
  bench.window.Click(kJoinButton);
  bench.Pass();
  EXPECT_FALSE(Joining(bench.state));
  EXPECT_FALSE(bench.state.connected);
  EXPECT_EQ(bench.state.connection.id, 0);
  EXPECT_TRUE(bench.host.WaitClosed());
  EXPECT_EQ(bench.window.Dialogs().size(), 2u) << "the click asked nothing";
  EXPECT_EQ(bench.Lines().size(), lines) << "a cancel is not logged";
  EXPECT_EQ(bench.window.Text(kJoinButton), "Join");
  EXPECT_EQ(EnabledSet(bench.window), kStartSet);
}

}  // namespace
}  // namespace chat::client
