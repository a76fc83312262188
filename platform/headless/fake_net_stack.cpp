// The test network services: plain reads of the record's fields.
#include "platform/headless/fake_net_stack.h"

#include <cstring>
#include <utility>

namespace chat {

// Stands in for the network on the test's side: the functions handed to the program capture this
// object and read or change its fields. FakeDatagrams passes datagrams through a queue, while a
// real socket carries markers that make a waiting program wake up. Arrive queues a datagram and
// marks it; receive uses up a marker and hands the datagram over.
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

void FakeDatagrams::Arrive(Datagram datagram) {
  std::lock_guard lock(mutex_);
  datagram.taken = true;
  arriving_.push_back(std::move(datagram));
  if (socket_ != 0) Mark();
}

void FakeDatagrams::Mark() {
  // Reads socket_ directly, since openSocket() would lock the mutex the caller already holds.
  UdpSendTo(socket_, AddressFromBytes(127, 0, 0, 1), UdpBoundPort(socket_), "x");
}

std::vector<FakeDatagrams::Sent> FakeDatagrams::TakeSent() {
  std::lock_guard lock(mutex_);
  return std::exchange(sent_, {});
}

SocketId FakeDatagrams::openSocket() const {
  std::lock_guard lock(mutex_);
  return socket_;
}

uint16_t FakeDatagrams::openedPort() const {
  std::lock_guard lock(mutex_);
  return port_;
}

DatagramSeam FakeDatagrams::AsSeam() {
  DatagramSeam seam;
  seam.open = [this](uint16_t port) -> SocketId {
    std::lock_guard lock(mutex_);
    if (failOpen) return 0;
    // Port 0 lets the system pick a free port, so tests don't collide; the port asked for is only
    // recorded.
    socket_ = UdpOpen(0);
    port_ = port;
    if (socket_ != 0) {
      // Datagrams handed in before the socket existed got no marker then, so each gets one now.
      for (std::size_t i = 0; i < arriving_.size(); ++i) Mark();
    }
    return socket_;
  };
  seam.sendTo = [this](SocketId, uint32_t address, uint16_t port, std::string_view bytes) {
    std::lock_guard lock(mutex_);
    sent_.push_back(Sent{address, port, std::string(bytes)});
    return true;
  };
  seam.receive = [this](SocketId socket) {
    std::lock_guard lock(mutex_);
    // A marker per datagram handed in; all of them once none is left.
    do {
    } while (UdpReceive(socket).taken && arriving_.empty());
    if (arriving_.empty()) return Datagram{};
    Datagram datagram = std::move(arriving_.front());
    arriving_.pop_front();
    return datagram;
  };
  seam.broadcastAddresses = [this] {
    std::lock_guard lock(mutex_);
    return broadcast;
  };
  seam.close = [this](SocketId socket) {
    std::lock_guard lock(mutex_);
    NetClose(socket);
    // Closing some other socket leaves the current one in use.
    if (socket == socket_) socket_ = 0;
  };
  return seam;
}

uint32_t AddressFromBytes(uint8_t a, uint8_t b, uint8_t c, uint8_t d) {
  const uint8_t bytes[4] = {a, b, c, d};
  uint32_t value = 0;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

}  // namespace chat
