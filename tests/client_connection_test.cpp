// The client's connection against a raw loopback host: connect failures, the connect time
// limit, the socket settings, and what the poll reports before and after the host closes.
#include "client/client_connection.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/net.h"
#include "support/loopback.h"
#include "support/wait_until.h"

namespace chat {
namespace {

using testing::BecomesReadable;
using testing::BoundPort;
using testing::ConnectLoopback;
using testing::IsOpen;
using testing::ListenLoopback;
using testing::ResetClose;
using testing::SendAll;

// A port on 127.0.0.1 that nobody listens on (it was just given out and let go).
uint16_t UnusedPort() {
  const SocketId fd = ListenLoopback();
  const uint16_t port = BoundPort(fd);
  NetClose(fd);
  return port;
}

TEST(OpenConnectionTest, FailsForTextsThatAreNoAddress) {
  static const struct {
    const char* name;
    std::string_view address;
  } kCases[] = {
      {"empty", ""},
      {"part above 255", "999.1.1.1"},
      {"five parts", "1.2.3.4.5"},
      {"letters", "a.b.c.d"},
      {"trailing words", "127.0.0.1 x"},
      {"zero byte inside", std::string_view("127.0.0.1\0x", 11)},
  };
  const SocketId listener = ListenLoopback();
  ASSERT_GE(listener, 0);
  for (const auto& c : kCases) {
    EXPECT_EQ(OpenConnection(c.address, BoundPort(listener)), 0) << c.name;
  }
  NetClose(listener);
}

TEST(OpenConnectionTest, RefusedConnectionFails) {
  if (!testing::HasPosixDescriptors()) GTEST_SKIP() << "it counts descriptors in /proc";
  const int before = testing::OpenDescriptorCount();
  EXPECT_EQ(OpenConnection("127.0.0.1", UnusedPort()), 0);
  EXPECT_EQ(testing::OpenDescriptorCount(), before) << "the socket is closed again";
}

TEST(OpenConnectionTest, GivesUpWhenTheHostDoesNotAnswerInTime) {
  // A host whose accept queue is full drops further handshakes without a word.
  const SocketId listener = ListenLoopback(0);
  ASSERT_GE(listener, 0);
  const uint16_t port = BoundPort(listener);
  std::vector<int> queued;
  int last = 0;
  while (queued.size() < 4 && (last = NetConnect("127.0.0.1", port, 200)) != 0) {
    queued.push_back(last);
  }
  EXPECT_EQ(last, 0) << "gives up at its own limit instead of the kernel's minutes of retries";
  EXPECT_LT(queued.size(), 4u) << "the queue never filled";
  for (int fd : queued) NetClose(fd);
  NetClose(listener);
}

TEST(OpenConnectionTest, ConnectionIsBlockingWithNoDelayAndNeverDescriptorZero) {
  if (!testing::HasPosixDescriptors()) {
    GTEST_SKIP() << "blocking mode, close-on-exec and descriptor 0 are POSIX descriptors' own";
  }
  const SocketId listener = ListenLoopback();
  ASSERT_GE(listener, 0);
  ConnectionId connection = 0;
  testing::WithDescriptorZeroFree(
      [&] { connection = OpenConnection("127.0.0.1", BoundPort(listener)); });
  ASSERT_GT(connection, 0);
  EXPECT_FALSE(testing::IsNonBlocking(connection)) << "back to blocking after connect";
  EXPECT_TRUE(testing::IsCloseOnExec(connection));
  EXPECT_TRUE(testing::HasNoDelay(connection));
  NetClose(connection);
  EXPECT_FALSE(IsOpen(connection));
  NetClose(listener);
}

// A client connection and the raw host end that accepted it.
class PollConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    listener_ = ListenLoopback();
    ASSERT_GE(listener_, 0);
    connection_ = OpenConnection("127.0.0.1", BoundPort(listener_));
    ASSERT_GT(connection_, 0);
    host_ = NetAccept(listener_);
    ASSERT_GT(host_, 0);
  }

  void TearDown() override {
    NetClose(connection_);
    NetClose(host_);
    NetClose(listener_);
  }

  SocketId listener_ = -1;
  ConnectionId connection_ = 0;
  SocketId host_ = -1;
};

// The client's step reads only what the pass's wait said is there, and a host that left
// shows only once everything it sent has been taken.
TEST_F(PollConnectionTest, APumpReadsWhatTheWaitSawAndTheCloseAfterIt) {
  static const struct {
    const char* name;
    bool reset;
  } kCases[] = {{"orderly close", false}, {"reset", true}};
  for (const auto& c : kCases) {
    Connection connection;
    connection.id = connection_;
    EXPECT_EQ(Pump(connection, {true, false}, 1), ReadOutcome::kNothing) << c.name;
    if (c.reset) {
      ResetClose(host_);
    } else {
      ASSERT_TRUE(SendAll(host_, "BOOT|SERVER_CLOSE"));
      NetClose(host_);
    }
    host_ = -1;
    ASSERT_TRUE(BecomesReadable(connection_)) << c.name;
    EXPECT_EQ(Pump(connection, {false, false}, 2), ReadOutcome::kNothing)
        << c.name << ": nothing is read that the wait did not see";
    if (!c.reset) {
      EXPECT_EQ(Pump(connection, {true, false}, 3), ReadOutcome::kData) << c.name;
      EXPECT_EQ(connection.inbox, "BOOT|SERVER_CLOSE") << c.name;
      EXPECT_FALSE(connection.peerClosed) << c.name << ": the close comes after the bytes";
    }
    EXPECT_EQ(Pump(connection, {true, false}, 4), ReadOutcome::kClosed) << c.name;
    EXPECT_EQ(Pump(connection, {false, false}, 5), ReadOutcome::kClosed)
        << c.name << ", and it stays so";

    NetClose(connection_);
    connection_ = OpenConnection("127.0.0.1", BoundPort(listener_));
    ASSERT_GT(connection_, 0);
    host_ = NetAccept(listener_);
    ASSERT_GT(host_, 0);
  }
}

TEST_F(PollConnectionTest, SendAfterTheHostLeftFailsWithoutSigpipe) {
  // The test runner may hand down SIGPIPE ignored, which would hide a send that raises it.
  testing::RestoreSigpipe();
  EXPECT_EQ(NetSendNow(connection_, "MESSAGE|hi").bytes, 10);
  NetClose(host_);
  host_ = -1;
  EXPECT_TRUE(testing::WaitUntil(
      [&] { return NetSendNow(connection_, "MESSAGE|x").status == IoStatus::kBroken; }));
  for (int again = 0; again < 3; ++again) {
    EXPECT_EQ(NetSendNow(connection_, "x").status, IoStatus::kBroken);
  }
}

TEST_F(PollConnectionTest, SendToAHostThatStopsReadingNeverBlocks) {
  // Fill both socket buffers; a send that blocked would hang here instead of failing.
  const std::string line(64 * 1024, 'x');
  IoResult sent;
  int attempts = 0;
  while (attempts < 10000 && (sent = NetSendNow(connection_, line)).status == IoStatus::kDone) {
    ++attempts;
  }
  EXPECT_EQ(sent.status, IoStatus::kWouldBlock)
      << "the kernel takes nothing more, after " << attempts << " sends";
}

}  // namespace
}  // namespace chat
