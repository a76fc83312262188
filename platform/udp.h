// The datagram seam of the discovery channel: a UDP socket that may broadcast, one datagram
// sent or taken at a time without waiting, and the addresses a question is broadcast to.
// Addresses are IPv4 values in network byte order in memory, as NetStack gives them.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/socket_id.h"

namespace chat {

constexpr uint32_t kEveryHostAddress = 0xFFFFFFFFu;  // 255.255.255.255, in any byte order

// A UDP socket bound to the IPv4 wildcard address on `port` (0: one the kernel chooses),
// non-blocking, not inherited, with SO_BROADCAST; 0 when it cannot be made or bound. Closed
// with NetClose.
SocketId UdpOpen(uint16_t port);
// The port the socket is bound to; 0 when the kernel cannot say.
uint16_t UdpBoundPort(SocketId socket);
// Sends one datagram; false when the kernel refused it at once.
bool UdpSendTo(SocketId socket, uint32_t address, uint16_t port, std::string_view bytes);

struct Datagram {
  bool taken = false;     // false: none was waiting
  bool oversize = false;  // longer than kMostDatagramBytes: `bytes` holds only its start
  std::string bytes;
  uint32_t from = 0;
  uint16_t fromPort = 0;
};
constexpr int kMostDatagramBytes = 1024;
// Takes one waiting datagram without waiting.
Datagram UdpReceive(SocketId socket);

// The broadcast address of every IPv4 interface that is up and not loopback, each once, then
// 255.255.255.255.
std::vector<uint32_t> BroadcastAddresses();

// The same calls as a record, so that a program's datagrams can be faked in tests.
struct DatagramSeam {
  std::function<SocketId(uint16_t port)> open;
  std::function<bool(SocketId, uint32_t address, uint16_t port, std::string_view bytes)> sendTo;
  std::function<Datagram(SocketId)> receive;
  std::function<std::vector<uint32_t>()> broadcastAddresses;
  std::function<void(SocketId)> close;
};
// The calls above, closing with NetClose.
DatagramSeam RealDatagrams();
// A seam whose open always fails: a program given it never speaks on the side channel.
DatagramSeam NoDatagrams();

// Whether the pass's wait found datagrams on the socket; true when its answer does not name
// the socket (a step called without one), so that such a step still looks.
bool DatagramsSaid(std::span<const SocketInterest> answer, SocketId socket);

}  // namespace chat
