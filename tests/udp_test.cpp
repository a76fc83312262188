// The datagram seam on the loopback interface: a datagram arrives whole with its sender, one
// longer than the block is marked, nothing waiting is nothing taken, and the broadcast list.
#include "platform/udp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/net.h"
#include "support/wait_until.h"

namespace chat {
namespace {

using chat::testing::WaitUntil;

// Copied byte by byte, so the value lies in memory in network order, 127 first, whatever the
// machine's own byte order.
uint32_t Loopback() {
  const unsigned char bytes[4] = {127, 0, 0, 1};
  uint32_t address = 0;
  std::copy(bytes, bytes + 4, reinterpret_cast<unsigned char*>(&address));
  return address;
}

class UdpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(net_.start());
    // Port 0 leaves the choice to the system, so the tests ask UdpBoundPort for the number they
    // send to.
    a_ = UdpOpen(0);
    b_ = UdpOpen(0);
    ASSERT_NE(a_, 0);
    ASSERT_NE(b_, 0);
  }
  void TearDown() override {
    NetClose(a_);
    NetClose(b_);
    net_.stop();
  }
  // Polls, since a sent datagram need not be there at once. The lambda keeps the last result in d,
  // so when the wait runs out the caller gets one with taken false.
  Datagram TakeAtB() {
    Datagram d;
    WaitUntil([&] { return (d = UdpReceive(b_)).taken; });
    return d;
  }
  NetStack net_ = RealNetStack();
  SocketId a_ = 0;
  SocketId b_ = 0;
};

TEST_F(UdpTest, ADatagramArrivesWholeWithItsSender) {
  EXPECT_FALSE(UdpReceive(b_).taken) << "nothing sent yet";
  // 11 bytes of prefix and 245 of filler make 256.
  const std::string bytes = std::string("LANCHAT?|1|") + std::string(245, '#');
  ASSERT_TRUE(UdpSendTo(a_, Loopback(), UdpBoundPort(b_), bytes));
  const Datagram d = TakeAtB();
  ASSERT_TRUE(d.taken);
  EXPECT_FALSE(d.oversize);
  EXPECT_EQ(d.bytes, bytes);
  EXPECT_EQ(d.from, Loopback());
  EXPECT_EQ(d.fromPort, UdpBoundPort(a_));
  EXPECT_FALSE(UdpReceive(b_).taken) << "one datagram, taken once";
}

TEST_F(UdpTest, ADatagramLongerThanTheBlockIsMarked) {
  ASSERT_TRUE(UdpSendTo(a_, Loopback(), UdpBoundPort(b_), std::string(3000, 'x')));
  // Sent behind the long one, so that a leftover piece of the 3000 bytes would turn up in its
  // place.
  ASSERT_TRUE(UdpSendTo(a_, Loopback(), UdpBoundPort(b_), "kurz"));
  const Datagram longOne = TakeAtB();
  EXPECT_TRUE(longOne.oversize);
  const Datagram next = TakeAtB();
  EXPECT_FALSE(next.oversize);
  EXPECT_EQ(next.bytes, "kurz") << "the rest of the long one is gone";
}

// The fixture's a_ still holds the port, so the second open must give 0, the value SetUp treats as
// failure.
TEST_F(UdpTest, APortInUseCannotBeOpenedTwice) { EXPECT_EQ(UdpOpen(UdpBoundPort(a_)), 0); }

TEST(UdpBroadcastTest, EveryInterfaceOnceThenEveryHost) {
  const std::vector<uint32_t> addresses = BroadcastAddresses();
  ASSERT_FALSE(addresses.empty());
  EXPECT_EQ(addresses.back(), kEveryHostAddress);
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    EXPECT_EQ(std::count(addresses.begin(), addresses.end(), addresses[i]), 1);
    // Addresses are in network order, so the first byte in memory is the first number of the
    // dotted form.
    EXPECT_NE(reinterpret_cast<const unsigned char*>(&addresses[i])[0], 127) << "not loopback";
  }
}

}  // namespace
}  // namespace chat
