// The sending threads: the host's queued bytes reach every connection whole and in order,
// whether the kernel takes them at once or over several flushes.
#include "core/send_pool.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/server_network.h"
#include "platform/net.h"
#include "support/loopback.h"
#include "support/server_look.h"
#include "support/test_socket.h"
#include "support/wait_until.h"

namespace chat {
namespace {

using testing::BoundPort;
using testing::ConnectLoopback;
using testing::LoopbackPeer;
using testing::PollNow;
using testing::WaitUntil;

// A raw client end read as a stream.
class Reader : public LoopbackPeer {
 public:
  explicit Reader(SocketId fd) { Adopt(fd); }
};

TEST(SendPoolTest, HelpersFollowTheCores) {
  static const struct {
    int cores;
    int helpers;
  } kCases[] = {{0, 0}, {1, 0}, {2, 1}, {4, 3}, {15, 3}};
  for (const auto& c : kCases) EXPECT_EQ(SendingHelpersFor(c.cores), c.helpers) << c.cores;
}

class SendPoolRoomTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(OpenServer(server_, 0), 0);
    const uint16_t port = BoundPort(server_.listener);
    for (int i = 0; i < kPeers; ++i) {
      const SocketId fd = ConnectLoopback(port);
      ASSERT_GE(fd, 0);
      ASSERT_TRUE(WaitUntil([&] { return PollNow(server_, 0) == kNewConnection; }));
      readers_.push_back(std::make_unique<Reader>(fd));
      ids_.push_back(EventConnection(server_));
    }
  }
  void TearDown() override { CloseServer(server_); }

  // Rounds of one short and, every third peer, one long message each, all queued before a
  // flush; what the kernel did not take goes out as the sockets become writable.
  std::vector<std::string> SendRounds(const std::function<void()>& hold,
                                      const std::function<void()>& flush) {
    std::vector<std::string> sent(kPeers);
    for (int round = 0; round < 4; ++round) {
      hold();
      for (int i = 0; i < kPeers; ++i) {
        std::string text = "COLOR|255|" + std::to_string(round) + " an " + std::to_string(i);
        if (i % 3 == 0) text += std::string(300000 + i, static_cast<char>('a' + round));
        QueueSend(*ConnectionOf(server_, ids_[i]), text);
        sent[i] += text;
      }
      flush();
    }
    return sent;
  }

  // Every reader's stream, once the queues are out.
  void ExpectReceived(const std::vector<std::string>& sent) {
    for (int i = 0; i < kPeers; ++i) {
      EXPECT_TRUE(WaitUntil([&] {
        PollNow(server_, 0);  // flushes the slots said writable
        return readers_[i]->Received().size() >= sent[i].size();
      }));
      EXPECT_TRUE(readers_[i]->Received() == sent[i]) << "peer " << i;
      EXPECT_FALSE(ConnectionOf(server_, ids_[i])->broken);
    }
  }

  static constexpr int kPeers = 24;
  ServerNetwork server_;
  std::vector<std::unique_ptr<Reader>> readers_;
  std::vector<ConnectionId> ids_;
};

TEST_F(SendPoolRoomTest, HeldSendsArriveWholeAndInOrder) {
  ExpectReceived(SendRounds([&] { HoldSends(server_); }, [&] { FlushHeldSends(server_); }));
}

// Held, a send only queues (where there are cores for helpers); the flush hands it over
// without waiting for the next pass.
TEST_F(SendPoolRoomTest, AHeldSendGoesOutAtTheFlush) {
  HoldSends(server_);
  for (const ConnectionId id : ids_) QueueSend(*ConnectionOf(server_, id), "COLOR|255|Host: a");
  if (server_.pool != nullptr) {
    for (const ConnectionId id : ids_) EXPECT_TRUE(HasBacklog(*ConnectionOf(server_, id)));
  }
  FlushHeldSends(server_);
  for (int i = 0; i < kPeers; ++i) {
    EXPECT_FALSE(HasBacklog(*ConnectionOf(server_, ids_[i])));
    EXPECT_TRUE(readers_[i]->WaitFor("COLOR|255|Host: a")) << "peer " << i;
  }
  QueueSend(*ConnectionOf(server_, ids_[0]), "COLOR|255|Host: b");
  EXPECT_FALSE(HasBacklog(*ConnectionOf(server_, ids_[0]))) << "after the flush sends go at once";
}

TEST_F(SendPoolRoomTest, ThreeHelpersFlushEveryConnection) {
  SendPool pool(3, 1);  // shared however short the list
  ASSERT_EQ(pool.helpers(), 3);
  std::vector<Connection*> all;
  for (const ConnectionId id : ids_) all.push_back(ConnectionOf(server_, id));
  const auto hold = [&] {
    for (Connection* c : all) c->sendsHeld = true;
  };
  const auto flush = [&] {
    for (Connection* c : all) c->sendsHeld = false;
    pool.FlushAll(all);
  };
  ExpectReceived(SendRounds(hold, flush));
}

}  // namespace
}  // namespace chat
