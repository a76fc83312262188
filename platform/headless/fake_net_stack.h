// Process network services for tests: a start that can be made to fail, a chosen host name
// and own address, and counts of starts and stops; and datagrams handed in and kept.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "platform/net.h"
#include "platform/udp.h"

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

// Datagrams for a program on the test's side of the seam. The socket it opens is a real UDP
// socket that nothing reaches from outside: each datagram handed in puts a one-byte marker on
// it, so that the pass's wait finds it readable; what the program receives is what was handed
// in, and what it sends is kept. Thread-safe.
struct FakeDatagrams {
  struct Sent {
    uint32_t address = 0;
    uint16_t port = 0;
    std::string bytes;
  };
  bool failOpen = false;
  std::vector<uint32_t> broadcast = {0xFFFFFFFFu};

  void Arrive(Datagram datagram);
  std::vector<Sent> TakeSent();
  SocketId openSocket() const;  // 0 while none is open
  uint16_t openedPort() const;

  // The seam a program is given; it refers to this record, which must outlive it.
  DatagramSeam AsSeam();

 private:
  void Mark();  // one marker on the socket, with the lock held
  mutable std::mutex mutex_;
  std::deque<Datagram> arriving_;
  std::vector<Sent> sent_;
  SocketId socket_ = 0;
  uint16_t port_ = 0;
};

// The address value whose bytes in memory order are a, b, c, d.
uint32_t AddressFromBytes(uint8_t a, uint8_t b, uint8_t c, uint8_t d);

}  // namespace chat
