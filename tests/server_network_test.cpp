// The host's network layer against real loopback peers: slot order, accept before data,
// closes and resets, the full table, reopening, and the socket settings the layer owes.
#include "core/server_network.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/net.h"
#include "support/loopback.h"
#include "support/server_look.h"
#include "support/test_socket.h"
#include "support/wait_until.h"

namespace chat {
namespace {

using testing::PollNow;

using testing::BecomesReadable;
using testing::BoundPort;
using testing::ConnectLoopback;
using testing::HasPosixDescriptors;
using testing::IsOpen;
using testing::OpenDescriptorCount;
using testing::ResetClose;
using testing::SeesEof;
using testing::SendAll;

// Tests the host's network layer with real loopback sockets, where a Peer pairs the client end a
// test holds with the host's end of the same connection. Join, Say and Leave act as a client: they
// connect, send or close on the raw end. PollNow then lets the layer take one step and report one
// event, and EventConnection tells whose it was, so a test walks through the events poll by poll.
// Loopback delivery takes a moment, so the socket concerned must become readable before the poll
// that is to see it. Both ends live in this process, which lets the tests inspect the host's
// descriptors directly.
struct Peer {
  SocketId fd = -1;             // the raw client end
  ConnectionId connection = 0;  // the host's end
};

class ServerNetworkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Port 0 lets the system pick a free port, so parallel runs do not collide; BoundPort then
    // finds out which one the clients must use.
    ASSERT_NE(OpenServer(server_, 0), 0);
    port_ = BoundPort(server_.listener);
    ASSERT_NE(port_, 0);
  }

  void TearDown() override {
    CloseServer(server_);
    for (const Peer& p : peers_) {
      NetClose(p.fd);
    }
  }

  // A raw client that the next poll accepts; its index in peers_.
  int Join() {
    // The connection stays 0 until the host has accepted and the poll below has named it. EXPECT
    // is used here because GoogleTest's ASSERT macros return without a value and do not compile in
    // a function that returns int.
    Peer peer{ConnectLoopback(port_), 0};
    EXPECT_GE(peer.fd, 0);
    EXPECT_TRUE(BecomesReadable(server_.listener));
    EXPECT_EQ(PollNow(server_, 0), kNewConnection);
    peer.connection = EventConnection(server_);
    peers_.push_back(peer);
    return static_cast<int>(peers_.size()) - 1;
  }

  void JoinMany(int n) {
    for (int i = 0; i < n; ++i) Join();
  }

  // Closes the raw end of peer i; `reset` sends a reset instead of an orderly close.
  void Leave(int i, bool reset = false) {
    if (reset) {
      ResetClose(peers_[i].fd);
    } else {
      NetClose(peers_[i].fd);
    }
    // Forgets the number, which the system may give to another socket; TearDown would otherwise
    // close that one.
    peers_[i].fd = -1;
  }

  // Sends from peer i and waits until the host's end has it queued.
  void Say(int i, std::string_view text) {
    ASSERT_TRUE(SendAll(peers_[i].fd, text));
    // Waits on the host's end and not the client's, so the next poll finds the bytes there. A
    // failed ASSERT leaves this helper only, and the test goes on.
    ASSERT_TRUE(BecomesReadable(peers_[i].connection));
  }

  // Takes what the poll read of the connection, as the host's handler takes its messages.
  std::string Receive(ConnectionId connection) {
    Connection* c = ConnectionOf(server_, connection);
    if (c == nullptr) return "";
    // Takes the text and leaves the inbox empty. A connection whose inbox still holds something is
    // reported as kDataPending again, so a test that skips this sees the same event repeated.
    return std::exchange(c->inbox, std::string());
  }

  int SlotOf(ConnectionId connection) const {
    for (int i = 0; i < kSlotCount; ++i) {
      if (server_.slots[static_cast<std::size_t>(i)].id == connection) return i;
    }
    return -1;
  }

  ServerNetwork server_;
  uint16_t port_ = 0;
  std::vector<Peer> peers_;
};

TEST_F(ServerNetworkTest, ListenerAndAcceptedConnectionsCarryTheirSettings) {
  if (!HasPosixDescriptors()) {
    GTEST_SKIP() << "Winsock cannot tell a socket's blocking mode; close-on-exec is POSIX's";
  }
  const ConnectionId accepted = peers_[Join()].connection;
  static const struct {
    const char* name;
    bool (*check)(SocketId fd);
    bool listener;
    bool connection;
  } kCases[] = {
      {"non-blocking", testing::IsNonBlocking, true, true},
      {"close-on-exec", testing::IsCloseOnExec, true, true},
      {"TCP_NODELAY", testing::HasNoDelay, false, true},
  };
  for (const auto& c : kCases) {
    if (c.listener) {
      EXPECT_TRUE(c.check(server_.listener)) << c.name << " on the listener";
    }
    if (c.connection) {
      EXPECT_TRUE(c.check(accepted)) << c.name << " on the accepted connection";
    }
  }
  // Non-blocking in practice: a receive with nothing queued returns at once.
  char block[16];
  // Were the socket blocking, this call would hang, as the client never sends anything.
  EXPECT_EQ(testing::PlainReceive(accepted, block, sizeof block), -1);
}

TEST_F(ServerNetworkTest, SlotsWithDataAreReportedInTurnUntilRead) {
  // Clients that join an empty table one after the other get slots 0 to 7, so the peer numbers
  // below are slot numbers as well.
  JoinMany(8);
  Say(7, "seven");
  Say(3, "three");
  // Nothing is read during these polls, so both slots stay pending and the turn passes between
  // them: 3, 7, 3, 7. A scan that began at slot 0 each time would report 3 over and over and
  // starve 7.
  for (int poll = 0; poll < 4; ++poll) {
    ASSERT_EQ(PollNow(server_, 0), kDataPending) << "poll " << poll;
    EXPECT_EQ(EventConnection(server_), peers_[poll % 2 == 0 ? 3 : 7].connection)
        << "poll " << poll;
  }
  EXPECT_EQ(Receive(peers_[3].connection), "three");
  ASSERT_EQ(PollNow(server_, 0), kDataPending);
  EXPECT_EQ(EventConnection(server_), peers_[7].connection);
  EXPECT_EQ(Receive(peers_[7].connection), "seven");
  EXPECT_EQ(PollNow(server_, 0), kNoEvent);
  EXPECT_EQ(EventConnection(server_), 0);
}

TEST_F(ServerNetworkTest, AQueueThatHasNotMovedFor30SecondsIsLost) {
  const int i = Join();
  const ConnectionId connection = peers_[i].connection;
  const int small = 4096;
  // A small send buffer makes the kernel take only part of the megabyte queued below, so a backlog
  // is certain to remain.
  testing::SetBuffer(connection, testing::SocketBuffer::kSend, small);
  Connection& c = *ConnectionOf(server_, connection);
  QueueSend(c, std::string(1024 * 1024, 'x'));  // the peer reads none of it
  ASSERT_TRUE(HasBacklog(c));
  // The time is handed in, so no real waiting is needed. The clock for the stuck queue starts at
  // 1000; one millisecond short of kStalledQueueMs it still counts as alive, and at the full span
  // it is lost.
  EXPECT_EQ(PollServer(server_, 1000), kNoEvent);
  EXPECT_EQ(PollServer(server_, 1000 + kStalledQueueMs - 1), kNoEvent);
  EXPECT_EQ(PollServer(server_, 1000 + kStalledQueueMs), kConnectionLost);
  EXPECT_EQ(EventConnection(server_), connection);
}

TEST_F(ServerNetworkTest, PendingAcceptGoesBeforeData) {
  JoinMany(1);
  Say(0, "hello");
  // Connects without Join(), which would poll at once; the accept and peer 0's data have to be
  // pending together. The entry in peers_ only lets TearDown close the raw end.
  Peer newcomer{ConnectLoopback(port_), 0};
  peers_.push_back(newcomer);
  ASSERT_TRUE(BecomesReadable(server_.listener));
  ASSERT_EQ(PollNow(server_, 0), kNewConnection);
  EXPECT_EQ(SlotOf(EventConnection(server_)), 1);
  EXPECT_EQ(server_.count, 2);
  ASSERT_EQ(PollNow(server_, 0), kDataPending);
  EXPECT_EQ(EventConnection(server_), peers_[0].connection);
}

TEST_F(ServerNetworkTest, DataBeforeACloseIsReportedFirst) {
  static const struct {
    const char* name;
    bool reset;
    bool hasData;
  } kCases[] = {
      {"goodbye then close", false, true},
      {"close without a word", false, false},
      {"reset", true, false},
  };
  for (const auto& c : kCases) {
    const int i = Join();
    const ConnectionId connection = peers_[i].connection;
    if (c.hasData) Say(i, "BOOT|CLIENT_CLOSE");
    Leave(i, c.reset);
    // An orderly close and a reset make a socket readable too, so the same wait serves the cases
    // without data.
    ASSERT_TRUE(BecomesReadable(connection)) << c.name;
    if (c.hasData) {
      EXPECT_EQ(PollNow(server_, 0), kDataPending) << c.name;
      // The second poll comes before the text is taken: the close behind the data must wait until
      // the inbox has been emptied.
      EXPECT_EQ(PollNow(server_, 0), kDataPending) << c.name << ", not yet read";
      EXPECT_EQ(Receive(connection), "BOOT|CLIENT_CLOSE") << c.name;
    }
    EXPECT_EQ(PollNow(server_, 0), kConnectionLost) << c.name;
    EXPECT_EQ(EventConnection(server_), connection) << c.name;
    EXPECT_EQ(SlotOf(connection), -1) << c.name;
    // The slot is free again after the loss, so the next case starts with an empty table.
    EXPECT_EQ(server_.count, 0) << c.name;
    EXPECT_FALSE(IsOpen(connection)) << c.name << ": the layer closes it";
    EXPECT_EQ(PollNow(server_, 0), kNoEvent) << c.name;
  }
}

TEST_F(ServerNetworkTest, NewcomerTakesTheFirstFreeSlot) {
  JoinMany(3);
  // Kept aside for the wait below; peers_[1] loses its client end in Leave() but the host's end is
  // still open then.
  const ConnectionId middle = peers_[1].connection;
  Leave(1);
  ASSERT_TRUE(BecomesReadable(middle));
  ASSERT_EQ(PollNow(server_, 0), kConnectionLost);
  EXPECT_EQ(server_.slots[1].id, kFreeSlot);
  // Slot 1, freed in the middle, has to be used before slot 3, which was never taken.
  const int i = Join();
  EXPECT_EQ(server_.slots[1].id, peers_[i].connection);
  EXPECT_EQ(server_.count, 3);
}

TEST_F(ServerNetworkTest, CloseServerEndsEveryConnectionAndAFreshServerStartsEmpty) {
  if (!HasPosixDescriptors()) GTEST_SKIP() << "it counts descriptors in /proc";
  // Counted with the listener open and no client yet; the sum after CloseServer is therefore one
  // lower.
  const int before = OpenDescriptorCount();
  JoinMany(6);
  // Leaves gaps in the table, so that closing has to pass free slots between occupied ones and
  // still reach 0, 2 and 5.
  for (int i : {1, 3, 4}) {
    const ConnectionId connection = peers_[i].connection;
    Leave(i);
    ASSERT_TRUE(BecomesReadable(connection));
    ASSERT_EQ(PollNow(server_, 0), kConnectionLost);
  }
  ASSERT_EQ(server_.count, 3);
  CloseServer(server_);
  EXPECT_EQ(server_.listener, 0);
  EXPECT_EQ(server_.count, 0);
  EXPECT_TRUE(std::ranges::all_of(server_.slots, [](const Connection& c) {
    return c.id == kFreeSlot && c.inbox.empty() && c.outbox.empty();
  }));
  for (int i : {0, 2, 5}) {
    EXPECT_TRUE(SeesEof(peers_[i].fd)) << "peer in slot " << i;
    Leave(i);
  }
  EXPECT_EQ(OpenDescriptorCount(), before - 1) << "only the listener was open before";

  // A closed server's listener is 0, which is also the number of standard input. A second close
  // that passed it on would close stdin, and this comparison would show it.
  const bool stdinOpen = IsOpen(0);
  CloseServer(server_);
  EXPECT_EQ(OpenDescriptorCount(), before - 1) << "a second close does nothing";
  EXPECT_EQ(IsOpen(0), stdinOpen);

  ASSERT_NE(OpenServer(server_, 0), 0);
  // The reopened server has a port of its own choosing, and Join() connects to port_, so it has to
  // be read anew.
  port_ = BoundPort(server_.listener);
  const int i = Join();
  EXPECT_EQ(server_.slots[0].id, peers_[i].connection);
  EXPECT_EQ(server_.count, 1);
}

TEST_F(ServerNetworkTest, ReopensAtOnceOnTheSamePortWhileParticipantsHang) {
  JoinMany(3);
  // The three clients keep their ends open, so the host's ends cannot finish closing and still
  // hold the port when it is opened again.
  CloseServer(server_);
  // The host closed first, so its ends linger on the port; the reopen must still work.
  ASSERT_NE(OpenServer(server_, port_), 0);
  EXPECT_EQ(BoundPort(server_.listener), port_);
  Join();
  EXPECT_EQ(server_.count, 1);
}

TEST_F(ServerNetworkTest, PortInUseFailsAndLeaksNothing) {
  if (!HasPosixDescriptors()) GTEST_SKIP() << "it counts descriptors in /proc";
  const SocketId plain = testing::ListenLoopback();
  ASSERT_GE(plain, 0);
  static const struct {
    const char* name;
    bool ownListener;
  } kCases[] = {
      {"our own listener", true},
      {"another program's listener", false},
  };
  for (const auto& c : kCases) {
    const uint16_t port = c.ownListener ? port_ : BoundPort(plain);
    // Counted anew for each case and before the attempt, so a socket left behind by the failed
    // open shows as a difference.
    const int before = OpenDescriptorCount();
    ServerNetwork second;
    EXPECT_EQ(OpenServer(second, port), 0) << c.name;
    EXPECT_EQ(second.listener, 0) << c.name;
    EXPECT_EQ(OpenDescriptorCount(), before) << c.name;
  }
  NetClose(plain);
}

TEST(ServerNetworkPortTest, OnlyTheLow16BitsOfAPortNumberCount) {
  // 70000 - 65536 = 4464: the conversion to 16 bits keeps the remainder.
  const uint16_t port = static_cast<uint16_t>(70000);
  EXPECT_EQ(port, 4464);
  ServerNetwork server;
  if (OpenServer(server, port) == 0) {
    // Tells an occupied port from a real failure: if something answers on 4464 the test is
    // skipped, if nothing does the open should have worked.
    const SocketId other = ConnectLoopback(4464);
    if (other >= 0) {
      NetClose(other);
      GTEST_SKIP() << "something else listens on port 4464";
    }
    FAIL() << "port 4464 is free but could not be opened";
  }
  EXPECT_EQ(BoundPort(server.listener), 4464);
  CloseServer(server);
}

TEST_F(ServerNetworkTest, FullTableClosesTheNewcomerAtOnceAndGoesOnToTheData) {
  if (!HasPosixDescriptors()) GTEST_SKIP() << "it counts descriptors in /proc";
  JoinMany(kSlotCount);
  ASSERT_EQ(server_.count, kSlotCount);
  Say(3, "still here");
  const int before = OpenDescriptorCount();
  // Held outside peers_, so the test closes it itself; that has to happen before the descriptors
  // are compared.
  const SocketId extra = ConnectLoopback(port_);
  ASSERT_GE(extra, 0);
  ASSERT_TRUE(BecomesReadable(server_.listener));
  // A single poll has to do both, turn the newcomer away and go on to peer 3's data; a refused
  // client is not reported as an event.
  ASSERT_EQ(PollNow(server_, 0), kDataPending);
  EXPECT_EQ(EventConnection(server_), peers_[3].connection);
  EXPECT_EQ(server_.count, kSlotCount);
  EXPECT_TRUE(SeesEof(extra));
  NetClose(extra);
  EXPECT_EQ(OpenDescriptorCount(), before);
  EXPECT_EQ(Receive(peers_[3].connection), "still here");
  EXPECT_EQ(PollNow(server_, 0), kNoEvent);
}

TEST_F(ServerNetworkTest, SendToAClosedPeerFailsWithoutSigpipe) {
  // The test runner may hand down SIGPIPE ignored, which would hide a send that raises it.
  testing::RestoreSigpipe();
  const int i = Join();
  const ConnectionId connection = peers_[i].connection;
  // All five bytes of "DATA?" go out, which proves the connection worked before the peer leaves.
  EXPECT_EQ(NetSendNow(connection, "DATA?").bytes, 5);
  Leave(i);
  // The first send after the close may still be taken; the peer's reset makes a later fail.
  EXPECT_TRUE(testing::WaitUntil(
      [&] { return NetSendNow(connection, "COLOR|200|x").status == IoStatus::kBroken; }));
  // The first failure reports the reset; the ones after it are where SIGPIPE would strike.
  for (int again = 0; again < 3; ++again) {
    EXPECT_EQ(NetSendNow(connection, "x").status, IoStatus::kBroken);
  }
}

// What a peek of every occupied slot in turn would report, without changing anything.
std::pair<NetworkEvent, ConnectionId> PeekEverySlot(const ServerNetwork& server) {
  for (int k = 0; k < kSlotCount; ++k) {
    // Starts at the slot whose turn it is and wraps round: with nextTurn at 5 the order is 5, 6
    // and so on to the last slot, then 0 to 4.
    const Connection& slot = server.slots[(server.nextTurn + k) % kSlotCount];
    const ConnectionId connection = slot.id;
    if (connection == kFreeSlot) continue;
    // Text already read but not yet taken counts as data, even if the socket itself has nothing
    // more to give.
    if (!slot.inbox.empty()) return {kDataPending, connection};
    const IoResult peeked = NetPeek(connection, 8);
    if (peeked.status == IoStatus::kDone) return {kDataPending, connection};
    // Neither bytes nor "nothing yet" means that the connection has ended or failed, and both are
    // reported as a loss.
    if (peeked.status != IoStatus::kWouldBlock) return {kConnectionLost, connection};
  }
  return {kNoEvent, 0};
}

TEST_F(ServerNetworkTest, ReadyScanReportsWhatAPeekOfEverySlotWould) {
  enum Act { kIdle, kTalk, kClose, kReset, kTalkAndClose };
  static const Act kActs[] = {kIdle, kTalk,         kIdle, kReset, kTalk,  kClose,
                              kIdle, kTalkAndClose, kIdle, kTalk,  kReset, kIdle};
  for (Act act : kActs) {
    const int i = Join();
    // Talking comes before leaving, so for kTalkAndClose the data is queued ahead of the close and
    // has to be reported first.
    if (act == kTalk || act == kTalkAndClose) Say(i, "line " + std::to_string(i));
    if (act == kClose || act == kTalkAndClose) Leave(i);
    if (act == kReset) Leave(i, true);
    if (act != kIdle) {
      ASSERT_TRUE(BecomesReadable(peers_[i].connection)) << "peer " << i;
    }
  }
  // Four peers have talked and four have left or been reset, one of them both, which makes eight
  // events. The ninth poll should be quiet, so 20 steps are a bound against a scan that never
  // ends.
  for (int step = 0; step < 20; ++step) {
    // Worked out before the poll, which moves the turn on and may free the slot.
    const auto [expected, connection] = PeekEverySlot(server_);
    // Every other step the wait is taken to call every slot readable: a slot it was wrong
    // about must be passed over like an idle one.
    std::vector<SocketInterest> answer = testing::LookNow(server_);
    if (step % 2 == 1) {
      // The listener is left out, since no client is waiting to be accepted.
      for (SocketInterest& s : answer) s.readable = s.socket != server_.listener;
    }
    TakeAnswer(server_, answer);
    ASSERT_EQ(PollServer(server_, 0), expected) << "step " << step;
    if (expected == kNoEvent) {
      // Of the twelve peers one closed, two were reset and one talked and closed; 12 - 4 = 8.
      EXPECT_EQ(server_.count, 8) << "the idle and the talking peers stay";
      return;
    }
    EXPECT_EQ(EventConnection(server_), connection) << "step " << step;
    if (expected == kDataPending) Receive(connection);
  }
  FAIL() << "the scan never came to rest";
}

TEST(ServerNetworkDescriptorTest, NeverHandsOutDescriptorZero) {
  if (!HasPosixDescriptors()) GTEST_SKIP() << "Winsock has no descriptor 0 to dodge";
  ServerNetwork server;
  // POSIX gives a new descriptor the lowest free number, so with 0 free the listener would get it.
  // The layer uses 0 for "no listener" and "no event", so such a socket could not be told from
  // none.
  testing::WithDescriptorZeroFree([&] {
    EXPECT_GT(OpenServer(server, 0), 0);
    EXPECT_FALSE(IsOpen(0));
  });
  // Connected while 0 is taken again, so that the free number below is there for the accepted end
  // and does not go to the client.
  const SocketId peer = ConnectLoopback(BoundPort(server.listener));
  ASSERT_TRUE(BecomesReadable(server.listener));
  testing::WithDescriptorZeroFree([&] {
    EXPECT_EQ(PollNow(server, 0), kNewConnection);
    EXPECT_GT(EventConnection(server), 0);
    EXPECT_FALSE(IsOpen(0));
  });
  EXPECT_EQ(server.slots[0].id, EventConnection(server));
  NetClose(peer);
  CloseServer(server);
}

TEST_F(ServerNetworkTest, QueuesGoOutAsTheirPeersReadAndAStuckOneIsDroppedAsLost) {
  const int reader = Join();
  const int stuck = Join();
  const std::string line = "COLOR|255|" + std::string(60 * 1024, 'x');
  std::size_t sent = 0;
  // The reader keeps reading; the stuck one never does, until its queue is past its bound.
  std::string got;
  const Connection& stuckStream = *ConnectionOf(server_, peers_[stuck].connection);
  for (;;) {
    QueueSend(*ConnectionOf(server_, peers_[reader].connection), line);
    QueueSend(*ConnectionOf(server_, peers_[stuck].connection), line);
    sent += line.size();
    // Leaves before the next poll, so that the loss is still unreported and the check after the
    // loop gets to see it.
    if (stuckStream.broken) break;
    PollNow(server_, 0);
    char chunk[65536];
    IoResult n;
    // Empties the reader's socket in each round so that its queue keeps moving; otherwise it would
    // run past its bound like the stuck one.
    while ((n = NetReceiveNow(peers_[reader].fd, chunk, sizeof chunk)).status == IoStatus::kDone) {
      got.append(chunk, static_cast<std::size_t>(n.bytes));
    }
  }
  EXPECT_EQ(PollNow(server_, 0), kConnectionLost);
  EXPECT_EQ(EventConnection(server_), peers_[stuck].connection);
  EXPECT_EQ(SlotOf(peers_[stuck].connection), -1) << "the slot is free again";
  // Part of the reader's bytes may still be queued at the host, and they go out only as further
  // polls flush them; hence the poll inside the wait.
  EXPECT_TRUE(testing::WaitUntil([&] {
    PollNow(server_, 0);
    char chunk[65536];
    IoResult n;
    while ((n = NetReceiveNow(peers_[reader].fd, chunk, sizeof chunk)).status == IoStatus::kDone) {
      got.append(chunk, static_cast<std::size_t>(n.bytes));
    }
    return got.size() == sent;
  })) << "the reader lost bytes";
  // Finds any byte that does not occur in the line; together with the equal length it catches
  // foreign bytes, though not a changed order.
  EXPECT_EQ(got.find_first_not_of("COLOR|255x"), std::string::npos);
}

TEST_F(ServerNetworkTest, ConnectionsTheHostIsDoneWithAreClosed) {
  const int kicked = Join();
  const int left = Join();
  QueueSend(*ConnectionOf(server_, peers_[kicked].connection), "BOOT|CLIENT_KICK");
  CloseWhenFlushed(server_, peers_[kicked].connection);
  CloseSlotNow(server_, peers_[left].connection);
  // Both slots are given up at once, without a poll in between, even the one that is closed by way
  // of its queue.
  EXPECT_EQ(server_.count, 0);
  for (int i : {kicked, left}) {
    ASSERT_TRUE(BecomesReadable(peers_[i].fd));
  }
  char buffer[64] = {};
  // "BOOT|CLIENT_KICK" is 16 bytes long, so the whole order arrives before the end of the stream.
  EXPECT_EQ(NetReceiveNow(peers_[kicked].fd, buffer, sizeof buffer).bytes, 16)
      << "the order came first";
  EXPECT_TRUE(SeesEof(peers_[kicked].fd));
  EXPECT_TRUE(SeesEof(peers_[left].fd));
  EXPECT_EQ(PollNow(server_, 0), kNoEvent) << "a slot the host freed reports no event";
}

}  // namespace
}  // namespace chat
