// The choice of the own address among the interfaces' addresses, and the real list.
#include "platform/own_address.h"

#include <gtest/gtest.h>

#include <vector>

#include "platform/headless/fake_net_stack.h"

namespace chat {
namespace {

TEST(OwnAddressTest, TheFirstUpInterfaceThatIsNotLoopbackWins) {
  const uint32_t lan = AddressFromBytes(192, 0, 2, 2);
  const uint32_t wifi = AddressFromBytes(10, 0, 0, 9);
  const uint32_t loop = AddressFromBytes(127, 0, 0, 1);
  const uint32_t loop2 = AddressFromBytes(127, 0, 1, 1);
  const struct {
    const char* name;
    std::vector<InterfaceAddress> interfaces;
    uint32_t expected;
  } kCases[] = {
      {"loopback listed first", {{loop, true, true}, {lan, true, false}}, lan},
      {"the first of two LAN addresses", {{lan, true, false}, {wifi, true, false}}, lan},
      {"a LAN interface that is down",
       {{lan, false, false}, {loop, true, true}, {wifi, true, false}},
       wifi},
      {"only loopback", {{loop, true, true}}, loop},
      {"the first loopback", {{loop2, true, true}, {loop, true, true}}, loop2},
      {"loopback down and a LAN interface down", {{loop, false, true}, {lan, false, false}}, 0},
      {"no interface at all", {}, 0},
      {"an interface without an address", {{0, true, false}, {loop, true, true}}, loop},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(ChooseOwnAddress(c.interfaces), c.expected) << c.name;
  }
}

TEST(OwnAddressTest, TheRealListGivesAnUpAddressOfThisMachine) {
  // Every machine that runs the suite has at least its loopback interface up.
  const uint32_t own = FirstInterfaceAddress();
  EXPECT_NE(own, 0u);
}

}  // namespace
}  // namespace chat
