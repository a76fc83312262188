// The test network services: plain reads of the record's fields.
#include "platform/headless/fake_net_stack.h"

#include <cstring>

namespace chat {

NetStack FakeNetStack::AsNetStack() {
  NetStack net;
  net.start = [this] {
    ++starts;
    return !failStart.load();
  };
  net.stop = [this] { ++stops; };
  net.computerName = [this] { return computerName; };
  net.firstOwnAddress = [this] { return ownAddress; };
  return net;
}

uint32_t AddressFromBytes(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  const uint8_t bytes[4] = {a, b, c, d};
  uint32_t value = 0;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

}  // namespace chat
