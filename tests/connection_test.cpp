// A connection's send queue and receive buffer over real loopback sockets, and when a
// message at the end of what arrived is taken.
#include "core/connection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/intake.h"
#include "platform/net.h"
#include "support/loopback.h"
#include "support/wait_until.h"

namespace chat {
namespace {

using testing::WaitUntil;

// Both ends of one loopback TCP connection, the near one non-blocking.
class ConnectionTest : public ::testing::Test {
 protected:
  // The client connects before the accept, and the accept runs only once the listener is readable,
  // so a connection is already waiting for it. A fatal failure here skips the test body but not
  // TearDown.
  void SetUp() override {
    const SocketId listener = testing::ListenLoopback();
    ASSERT_GE(listener, 0);
    far_ = testing::ConnectLoopback(testing::BoundPort(listener));
    ASSERT_TRUE(testing::BecomesReadable(listener));
    near_.id = NetAccept(listener);
    // One connection is all a test needs, and closing the listener leaves the accepted socket
    // open.
    NetClose(listener);
    ASSERT_GT(near_.id, 0);
    // Small buffers, so that a queue builds up soon.
    const int small = 32 * 1024;
    // The queue tests send from the near end to the far one, so just the two buffers on that path
    // are shrunk: the sender's send buffer and the receiver's receive buffer.
    testing::SetBuffer(near_.id, testing::SocketBuffer::kSend, small);
    testing::SetBuffer(far_, testing::SocketBuffer::kReceive, small);
  }
  void TearDown() override {
    NetClose(near_.id);
    NetClose(far_);
  }

  // Reads everything the far end can get within a moment.
  std::string DrainFar() {
    // Collects whatever each read brings until 100 ms pass with nothing to read, or until a read
    // ends in another status than kDone. A call that ends by silence therefore costs at least
    // those 100 ms.
    std::string got;
    char chunk[65536];
    while (testing::BecomesReadable(far_, 100)) {
      const IoResult n = NetReceiveNow(far_, chunk, sizeof chunk);
      if (n.status != IoStatus::kDone) break;
      got.append(chunk, static_cast<std::size_t>(n.bytes));
    }
    return got;
  }

  Connection near_;
  SocketId far_ = -1;
};

TEST_F(ConnectionTest, WhatTheKernelCannotTakeWaitsAndGoesOutInOrder) {
  // Far more than both socket buffers hold while nobody reads.
  std::string expected;
  // The lines add up to 1,838,890 bytes: 916 fixed characters in each plus the digits of its
  // number. The running number makes a lost or swapped line show in the comparison.
  for (int i = 0; i < 2000; ++i) {
    const std::string line = "COLOR|255|line " + std::to_string(i) + " " + std::string(900, 'x');
    QueueSend(near_, line);
    expected += line;
  }
  ASSERT_TRUE(HasBacklog(near_)) << "the kernel took everything; the test shows nothing";
  EXPECT_FALSE(near_.broken);
  std::string got;
  // Flushing and draining must alternate: the drain makes room in the kernel's buffers, which lets
  // the next flush move more of the queue. An empty queue alone is not the end, because its last
  // bytes may still be on their way; the received size has to match too.
  ASSERT_TRUE(WaitUntil([&] {
    FlushSend(near_);
    got += DrainFar();
    return !HasBacklog(near_) && got.size() == expected.size();
  }));
  // Comparing inside EXPECT_TRUE keeps two strings of 1.8 MB out of the failure output.
  EXPECT_TRUE(got == expected) << "bytes lost, doubled or out of order";
}

TEST_F(ConnectionTest, AQueuePastItsBoundBreaksTheStreamAndLetsGoOfIt) {
  const std::string line(64 * 1024, 'x');
  // Nobody reads the far end, so once the socket buffers are full the queue grows by 64 KiB a
  // round. The second condition ends the loop even if the stream never breaks; the check for
  // `broken` below then fails instead of the test hanging.
  while (!near_.broken && BacklogBytes(near_) <= kSendQueueLimit) {
    QueueSend(near_, line);
  }
  EXPECT_TRUE(near_.broken);
  EXPECT_EQ(BacklogBytes(near_), 0u) << "the queue of a dropped connection is freed";
  QueueSend(near_, "COLOR|1|x");
  EXPECT_EQ(BacklogBytes(near_), 0u) << "nothing more is queued on a broken stream";
}

TEST_F(ConnectionTest, ALargeLineArrivingInPiecesIsTakenWholeOnceTheStreamRests) {
  const std::string line = "COLOR|255|Anna: " + std::string(300000, 'y');
  // The clock is a plain number handed to each call, so the test can place arrivals and deadlines
  // to the millisecond without sleeping.
  uint32_t now = 1000;
  std::vector<std::string> taken;
  // The line has 300,016 bytes, 16 of them before the filler, so it goes out as six pieces of
  // 50,000 and a last one of 16. Even that tiny last piece must not be mistaken for the end of a
  // short message.
  for (std::size_t at = 0; at < line.size(); at += 50000) {
    ASSERT_TRUE(testing::SendAll(far_, line.substr(at, 50000)));
    // This waits just for the first bytes of a piece, so a read may leave some behind; the loop
    // after this one gathers them.
    ASSERT_TRUE(WaitUntil([&] { return NetPendingBytes(near_.id) > 0; }));
    ReadAvailable(near_, now);
    for (std::string& m : TakeMessages(near_, Direction::kToClient, now)) taken.push_back(m);
    now += 1;  // each piece comes within the quiet time of the one before
  }
  while (near_.inbox.size() < line.size() && NetPendingBytes(near_.id) > 0) {
    ReadAvailable(near_, now);
  }
  EXPECT_TRUE(taken.empty()) << "a part of the line was taken for a message";
  // Deadlines are counted from the last read that brought bytes, not from `now`, which has already
  // moved on.
  const uint32_t last = near_.lastArrival;
#ifndef _WIN32
  // The kernel tells its retransmission time, never below its own floor of 200 ms.
  EXPECT_GE(near_.retransmitMs, kRetransmitFloorMs);
#endif
  // The quiet time is asked from the connection because it depends on the retransmission time
  // measured for this socket, which differs between systems. The two takes below pin the edge: one
  // millisecond before it nothing comes, exactly on it the whole line does.
  const uint32_t quiet = OpenEndQuietMs(near_);
  EXPECT_EQ(HeldMessageDueIn(near_, Direction::kToClient, last), quiet);
  EXPECT_TRUE(TakeMessages(near_, Direction::kToClient, last + quiet - 1).empty());
  const std::vector<std::string> rested = TakeMessages(near_, Direction::kToClient, last + quiet);
  ASSERT_EQ(rested.size(), 1u);
  EXPECT_TRUE(rested[0] == line);
}

TEST_F(ConnectionTest, TheReadTakesEverythingAndReportsTheCloseAfterIt) {
  // The wire has no terminator: "eins" ends where the next keyword begins. Nothing follows "zwei",
  // and only the close shows that it is complete, which is why both can be taken at time 0.
  ASSERT_TRUE(testing::SendAll(far_, "MESSAGE|einsMESSAGE|zwei"));
  NetClose(far_);
  // TearDown closes far_ as well; the reset keeps it from closing an id that the system may have
  // given to another socket by then.
  far_ = -1;
  // Reads that come before the close is seen leave their bytes in the inbox, so repeating the call
  // loses nothing.
  ASSERT_TRUE(WaitUntil([&] { return ReadAvailable(near_, 0) == ReadOutcome::kClosed; }));
  EXPECT_EQ(TakeMessages(near_, Direction::kToHost, 0),
            (std::vector<std::string>{"MESSAGE|eins", "MESSAGE|zwei"}));
}

TEST(HeldMessageTest, TheEndOfWhatArrivedIsTakenWhenItCannotGrowOrHasRested) {
  const std::string longLine = "COLOR|1|" + std::string(kWholeSegmentBytes, 'x');
  static const struct {
    const char* name;
    std::string inbox;
    uint32_t quietFor;  // since the last bytes came
    bool peerClosed;
    // "COLOR|1|aCOLOR|2" shows both kinds of end: the second keyword bounds the first message,
    // which is taken at once, while "COLOR|2" still lacks its text and is held unless the peer has
    // closed.
    std::size_t taken;
  } kCases[] = {
      {"a short line at once", "COLOR|1|hi", 0, false, 1},
      {"a long line waits", longLine, kOpenEndQuietMs - 1, false, 0},
      {"a long line once rested", longLine, kOpenEndQuietMs, false, 1},
      {"an unfinished line waits", "COLOR|1", kIncompleteQuietMs - 1, false, 0},
      {"an unfinished line is taken as it is in the end", "COLOR|1", kIncompleteQuietMs, false, 1},
      {"all of it once the peer closed", "COLOR|1|aCOLOR|2", 0, true, 2},
      {"a whole one before an unfinished one", "COLOR|1|aCOLOR|2", 0, false, 1},
  };
  for (const auto& c : kCases) {
    Connection stream;
    stream.inbox = c.inbox;
    stream.lastArrival = 100;
    stream.peerClosed = c.peerClosed;
    EXPECT_EQ(TakeMessages(stream, Direction::kToClient, 100 + c.quietFor).size(), c.taken)
        << c.name;
  }
}

// A segment lost on its way comes again only after the sender's retransmission time: a long
// end, or one that came glued, waits that out in quiet; a short one alone is whole at once.
TEST(HeldMessageTest, AnOpenEndWaitsOutTheRetransmissionTime) {
  const std::string longLine = "COLOR|1|" + std::string(kWholeSegmentBytes, 'x');
  const std::string gluedEnd = longLine + "COLOR|2|hi";
  static const struct {
    const char* name;
    uint32_t retransmitMs;  // what the kernel told at the latest read
    std::string inbox;
    // The rows fit the kernel's value, held between 200 and 3000 ms, plus 20: 150 gives 220, 204
    // gives 224 and 60000 gives 3020. The short line alone needs no quiet even at 500.
    uint32_t heldFor;   // the quiet the end needs; 0: taken at once
    std::size_t taken;  // once that quiet has passed
  } kCases[] = {
      {"unknown: the floor and the margin", 0, longLine, 220, 1},
      {"below the floor", 150, longLine, 220, 1},
      {"the kernel's estimate", 204, longLine, 224, 1},
      {"a backed-off estimate counts up to a cap", 60000, longLine, 3020, 1},
      {"a short line alone at once", 500, "COLOR|1|hi", 0, 1},
      {"a short end glued behind a long one", 300, gluedEnd, 320, 2},
      {"an unfinished line waits at least as long", 400, "COLOR|1", 420, 1},
  };
  for (const auto& c : kCases) {
    Connection stream;
    stream.inbox = c.inbox;
    stream.lastArrival = 100;
    stream.retransmitMs = c.retransmitMs;
    EXPECT_EQ(HeldMessageDueIn(stream, Direction::kToClient, 100), c.heldFor) << c.name;
    if (c.heldFor > 0) {
      // One millisecond early, everything but the open end is already taken. For the glued row
      // that is one message of two, since the keyword behind the long line bounds it.
      const std::size_t early = TakeMessages(stream, Direction::kToClient, 99 + c.heldFor).size();
      EXPECT_EQ(early, c.taken - 1) << c.name << ": the end was taken too early";
    }
    const std::size_t late = TakeMessages(stream, Direction::kToClient, 100 + c.heldFor).size();
    // The early take has removed the messages before the end, so one is left here; where no quiet
    // was needed that take never ran, and the full count is due.
    EXPECT_EQ(late, c.heldFor > 0 ? 1u : c.taken) << c.name;
    EXPECT_TRUE(stream.inbox.empty()) << c.name;
  }
}

TEST(HeldMessageTest, AMessagePastTheHoldLimitIsDroppedWholeNeverCut) {
  const std::string tooLong = "MESSAGE|" + std::string(kHeldMessageLimit + 1000, 'x');
  // The keyword counts towards the limit: 8 bytes and kHeldMessageLimit - 8 of filler make exactly
  // the longest message still taken.
  const std::string limit = "MESSAGE|" + std::string(kHeldMessageLimit - 8, 'x');
  static const struct {
    const char* name;
    std::vector<std::string> pieces;  // arriving one after another, the stream busy between
    bool rests;                       // the stream rests at the end
    std::vector<std::string> taken;
    // Counts messages, not pieces: the one that arrives in two parts is still one drop.
    int dropped;
  } kCases[] = {
      {"whole, the next line behind it", {tooLong + "MESSAGE|hi"}, true, {"MESSAGE|hi"}, 1},
      {"in pieces",
       {tooLong.substr(0, 2000500), tooLong.substr(2000500) + "MESSAGE|hi"},
       true,
       {"MESSAGE|hi"},
       1},
      {"the next keyword split between pieces",
       {tooLong + "MESS", "AGE|hi"},
       true,
       {"MESSAGE|hi"},
       1},
      {"the stream rests after it", {tooLong}, true, {}, 1},
      {"then one more line after the rest", {tooLong, "MESSAGE|hi"}, true, {"MESSAGE|hi"}, 1},
      {"exactly the limit is taken whole", {limit}, true, {limit}, 0},
  };
  for (const auto& c : kCases) {
    Connection stream;
    uint32_t now = 100;
    std::vector<std::string> taken;
    // While a message that is too long is being discarded, its tail may be the start of the next
    // keyword. The row with "MESS" and "AGE|hi" demands that those four bytes survive until the
    // next piece decides.
    for (const std::string& piece : c.pieces) {
      stream.inbox += piece;
      stream.lastArrival = ++now;
      for (std::string& m : TakeMessages(stream, Direction::kToHost, now)) taken.push_back(m);
    }
    if (c.rests) {
      now += kOpenEndQuietMs;
      // A short last line such as "MESSAGE|hi" was already taken in the loop above, so there may
      // be nothing held to ask about.
      if (!stream.inbox.empty()) {
        EXPECT_EQ(HeldMessageDueIn(stream, Direction::kToHost, now), 0u) << c.name;
      }
      for (std::string& m : TakeMessages(stream, Direction::kToHost, now)) taken.push_back(m);
    }
    EXPECT_TRUE(taken == c.taken) << c.name << ": " << taken.size() << " taken";
    EXPECT_EQ(stream.droppedTooLong, c.dropped) << c.name;
    EXPECT_TRUE(stream.inbox.empty()) << c.name;
  }
}

}  // namespace
}  // namespace chat
