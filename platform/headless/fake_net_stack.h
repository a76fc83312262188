// Process network services for tests: a start that can be made to fail, a chosen host name
// and own address, and counts of starts and stops.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/net.h"

namespace chat {

struct FakeNetStack {
  std::atomic<bool> failStart{false};
  std::string computerName = "testbox";  // set before the program runs
  uint32_t ownAddress = 0;               // network byte order in memory; 0 for none
  std::atomic<int> starts{0};
  std::atomic<int> stops{0};

  // The NetStack a program is given; it refers to this record, which must outlive it.
  NetStack AsNetStack();
};

// The address value whose bytes in memory order are a, b, c, d.
uint32_t AddressFromBytes(uint8_t a, uint8_t b, uint8_t c, uint8_t d);

}  // namespace chat
