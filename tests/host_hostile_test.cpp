// Hostile peers against the host under its real loop on real sockets: a flood of tiny lines
// sent glued. The host stays up and every line arrives, whole and in order.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/protocol.h"
#include "core/server_network.h"
#include "core/text.h"
#include "platform/display_colour.h"
#include "platform/net.h"
#include "support/fill_clock.h"
#include "support/host_run.h"
#include "support/loopback.h"
#include "support/room.h"
#include "support/room_host.h"
#include "support/server_look.h"
#include "support/wait_until.h"

namespace chat::testing {
namespace {

using HostHostileTest = RoomHostTest;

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

// `count` numbered lines of `bytes` each, glued, from `first` on.
std::string FloodOf(int first, int count, std::size_t bytes) {
  std::string block;
  for (int seq = first; seq < first + count; ++seq) {
    block += PublicMessage(NumberedText(seq, std::string(bytes, 'x')));
  }
  return block;
}

TEST_F(HostHostileTest, BesideAFloodOfLongLinesAnothersLineWaitsOnlyAFewTurns) {
  constexpr int kFlood = 80;
  Room room;
  Fill(room, 3);
  room.StartReading();
  const std::string flood = FloodOf(0, kFlood, 100 * 1000);
  std::thread flooder([&] { room.Send(0, flood); });
  ASSERT_TRUE(room.WaitForLineCount({2}, 1));
  const int before = room.LineCount(2);
  ASSERT_TRUE(room.SendLine(1, kFlood));
  const bool all = room.WaitForLineCount({2}, kFlood + 1, std::chrono::seconds(60));
  flooder.join();
  ASSERT_TRUE(all);
  const std::vector<int> got = room.LinesOf(2);
  const auto at = std::ranges::find(got, kFlood) - got.begin();
  // Each long line is a turn of its own; what stood in the reader's queue goes first.
  EXPECT_LE(at, before + 10) << "the other line came " << at - before << " flood lines late";
  std::vector<int> flooded = got;
  std::erase(flooded, kFlood);
  EXPECT_TRUE(flooded == Sequence(kFlood)) << "the flood came whole and in order";
  EXPECT_FALSE(run_->Ended());
}

TEST_F(HostHostileTest, StalledNewcomersBesideAFlooderAreLetGoAndTheReadersGetEveryLine) {
  constexpr int kFlood = 120;  // 12 MB: past a stalled one's bound and its kernel's buffers
  constexpr int kStalled = 8;
  Room room;
  Fill(room, 3);
  room.StartReading();
  // Newcomers that answer and then read no more: the flood reaches them while they are
  // still hearing their introductions, and after.
  std::vector<std::unique_ptr<RawPeer>> stalled;
  for (int k = 0; k < kStalled; ++k) {
    auto peer = std::make_unique<RawPeer>();
    ASSERT_TRUE(peer->Connect(port_, {.receiveBuffer = 4096})) << k;
    ASSERT_FALSE(peer->TakeThrough(kDataRequest).empty()) << k;
    ASSERT_TRUE(peer->Send(LoginReplyMessage("Still" + std::to_string(k), 16, "pc", "10.0.0.9")));
    stalled.push_back(std::move(peer));
  }
  const std::string flood = FloodOf(0, kFlood, 100 * 1000);
  std::thread flooder([&] { room.Send(0, flood); });
  const bool all = room.WaitForLineCount({1, 2}, kFlood, std::chrono::seconds(90));
  flooder.join();
  ASSERT_TRUE(all);
  EXPECT_TRUE(room.LinesOf(1) == Sequence(kFlood));
  EXPECT_TRUE(room.LinesOf(2) == Sequence(kFlood));
  for (int k = 0; k < kStalled; ++k) {
    const std::string lost = "Client Still" + std::to_string(k) + " - ";
    EXPECT_TRUE(WaitUntil([&] {
      const std::vector<LogLine> lines = run_->Lines();
      return std::ranges::any_of(lines, [&](const LogLine& l) {
        return l.text.starts_with(lost) && l.text.ends_with(" lost connection");
      });
    })) << "stalled newcomer "
        << k << " is still kept";
  }
  EXPECT_FALSE(run_->Ended());
}

// A sender paused inside a message, as a lost segment on its way again would: a long one
// waits out the retransmission time and goes on whole. A short one fits one segment and is
// whole when it arrives, so it is taken at once; one cut by its sender is taken as it came.
TEST_F(HostHostileTest, APauseInsideAnOldWireMessage) {
  static const struct {
    const char* name;
    std::size_t bytes;
    bool whole;
  } kCases[] = {
      {"a long message is held across the pause", 10000, true},
      {"a short one is taken as it came", 400, false},
  };
  Room room;
  Fill(room, 2);
  room.StartReading();
  int seq = 0;
  for (const auto& c : kCases) {
    const std::string message = PublicMessage(NumberedText(seq, std::string(c.bytes - 12, 'x')));
    const std::string first = message.substr(0, message.size() / 2);
    const int errors = run_->CountLines("Error in Message!");
    ASSERT_TRUE(room.Send(0, first)) << c.name;
    if (c.whole) {
      std::this_thread::sleep_for(std::chrono::milliseconds(60));
    } else {
      ASSERT_TRUE(WaitUntil([&] { return room.Rest(1).find("xxxx") != std::string::npos; }))
          << c.name << ": the short piece was held";
    }
    ASSERT_TRUE(room.Send(0, message.substr(first.size()))) << c.name;
    ASSERT_TRUE(room.SendLine(0, seq + 1)) << c.name;
    ASSERT_TRUE(room.WaitForLineCount({1}, c.whole ? seq + 2 : seq + 1)) << c.name;
    const std::vector<int> got = room.LinesOf(1);
    EXPECT_EQ(std::ranges::count(got, seq), c.whole ? 1 : 0) << c.name;
    EXPECT_EQ(got.back(), seq + 1) << c.name;
    EXPECT_EQ(run_->CountLines("Error in Message!"), errors + (c.whole ? 0 : 1)) << c.name;
    seq += 2;
  }
  EXPECT_EQ(room.Garbled(), 0);
}

// Old clients draw a colour as it comes: the host relays one that passes for the operator's
// or a notice's moved, in the introductions and in every line, and its log says so.
TEST_F(HostHostileTest, AColourThatPassesForTheOperatorsOrANoticeIsRelayedMoved) {
  static const struct {
    const char* name;
    ColourNumber chosen;
    bool moves;
  } kCases[] = {
      {"next to the operator's", kHostColour + 1, true},
      {"next to red 200", kNoticeColour - 1, true},
      {"an ordinary one", 16776960, false},
  };
  int k = 0;
  for (const auto& c : kCases) {
    const std::string name = "Farbig" + std::to_string(k++);
    Participant p{name, c.chosen, "10.0.0.1"};
    ASSERT_TRUE(p.peer.Connect(port_)) << c.name;
    ASSERT_FALSE(p.peer.TakeThrough(kDataRequest).empty()) << c.name;
    p.peer.Send(p.Reply());
    const ColourNumber relayed = ApartFromNoticeLook(c.chosen);
    EXPECT_EQ(relayed != c.chosen, c.moves) << c.name;
    EXPECT_GE(ColourDistance(relayed, kHostColour), kDistinctDistance) << c.name;
    EXPECT_GE(ColourDistance(relayed, kNoticeColour), kDistinctDistance) << c.name;
    ASSERT_FALSE(p.peer.TakeThrough(ClientNewMessage(name, p.address, relayed)).empty()) << c.name;
    p.peer.Send(PublicMessage("hallo"));
    ASSERT_FALSE(p.peer.TakeThrough(ColorMessage(relayed, name + ": hallo")).empty()) << c.name;
    const std::string record = "Farbe von " + name + ": " + FormatDecimal(relayed) + " statt " +
                               FormatDecimal(c.chosen) + " (zu nah an einer Farbe des Programms)";
    EXPECT_EQ(run_->CountLines(record), c.moves ? 1 : 0) << c.name;
  }
}

// The host's network alone, the descriptors of this process held tight.
TEST(HostDescriptorTest, AtTheLimitNewcomersAreTurnedAwayTheListenerRestsThePresentAreServed) {
  ServerNetwork server;
  ASSERT_NE(OpenServer(server, 0), 0);
  const uint16_t port = BoundPort(server.listener);
  const int presentFd = ConnectLoopback(port);
  ASSERT_TRUE(BecomesReadable(server.listener));
  ASSERT_EQ(PollNow(server, 0), kNewConnection);
  const ConnectionId present = EventConnection(server);
  // The kernel probes an idle link itself: a dead one is found in about 25 s.
  int keepAlive = 0;
  int idle = 0;
  socklen_t length = sizeof keepAlive;
  ::getsockopt(static_cast<int>(present), SOL_SOCKET, SO_KEEPALIVE, &keepAlive, &length);
  ::getsockopt(static_cast<int>(present), IPPROTO_TCP, TCP_KEEPIDLE, &idle, &length);
  EXPECT_EQ(keepAlive, 1);
  EXPECT_EQ(idle, kKeepAliveIdleS);

  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  const int lowestFree = dup(0);
  close(lowestFree);
  // Room for a few more connections beside the spare descriptors; each costs two here, the
  // peer's end and the host's.
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowestFree + kSpareDescriptors + 6);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &tight), 0);
  std::vector<int> newcomers;
  int accepted = 0;
  for (int k = 0; k < 10 && !server.listenerResting; ++k) {
    const int fd = ConnectLoopback(port);
    if (fd < 0) break;
    newcomers.push_back(fd);
    BecomesReadable(server.listener);
    if (PollNow(server, 0) == kNewConnection) ++accepted;
  }
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_TRUE(server.listenerResting);
  EXPECT_GE(accepted, 1);
  const auto watchesListener = [&] {
    std::vector<SocketInterest> sockets;
    AppendWaitSockets(server, sockets);
    return std::ranges::any_of(
        sockets, [&](const SocketInterest& s) { return s.socket == server.listener; });
  };
  EXPECT_FALSE(watchesListener()) << "a resting listener does not wake the wait";
  EXPECT_LE(NextHeldMessageDue(server, 0), kListenerRestMs);
  ASSERT_TRUE(SendAll(presentFd, "MESSAGE|still here"));
  ASSERT_TRUE(BecomesReadable(present));
  ASSERT_EQ(PollNow(server, kListenerRestMs), kDataPending);
  EXPECT_EQ(EventConnection(server), present);
  EXPECT_TRUE(watchesListener()) << "after its rest the listener is watched again";
  CloseServer(server);
  close(presentFd);
  for (int fd : newcomers) close(fd);
}

}  // namespace
}  // namespace chat::testing
