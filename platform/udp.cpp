// The datagram seam's part written once: the broadcast addresses from the interfaces, and
// the seam as a record.
#include "platform/udp.h"

#include <algorithm>

#include "platform/net.h"
#include "platform/own_address.h"

namespace chat {

std::vector<uint32_t> BroadcastAddresses() {
  std::vector<uint32_t> addresses;
  for (const InterfaceAddress& i : ListInterfaces()) {
    // The limited broadcast address is left out here even when an interface reports it, because it
    // is added once at the end.
    if (!i.up || i.loopback || i.broadcast == 0 || i.broadcast == kEveryHostAddress) continue;
    // Two interfaces on one subnet share a broadcast address; without this check a question would
    // go out there twice.
    if (std::find(addresses.begin(), addresses.end(), i.broadcast) == addresses.end()) {
      addresses.push_back(i.broadcast);
    }
  }
  addresses.push_back(kEveryHostAddress);
  return addresses;
}

DatagramSeam RealDatagrams() {
  // Filled by position, so the order must follow the fields of DatagramSeam.
  return DatagramSeam{UdpOpen, UdpSendTo, UdpReceive, BroadcastAddresses, NetClose};
}

bool DatagramsSaid(std::span<const SocketInterest> answer, SocketId socket) {
  for (const SocketInterest& s : answer) {
    // The first entry for the socket decides; it is false too when reading was not asked.
    if (s.socket == socket) return s.readable;
  }
  return true;
}

DatagramSeam NoDatagrams() {
  // The open gives 0, the seams' value for no socket.
  return DatagramSeam{
      [](uint16_t) -> SocketId { return 0; },
      [](SocketId, uint32_t, uint16_t, std::string_view) { return false; },
      [](SocketId) { return Datagram{}; },
      [] { return std::vector<uint32_t>{}; },
      [](SocketId) {},
  };
}

}  // namespace chat
