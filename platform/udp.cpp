// The datagram seam's part written once: the broadcast addresses from the interfaces.
#include "platform/udp.h"

#include <algorithm>

#include "platform/own_address.h"

namespace chat {

std::vector<uint32_t> BroadcastAddresses() {
  std::vector<uint32_t> addresses;
  for (const InterfaceAddress& i : ListInterfaces()) {
    if (!i.up || i.loopback || i.broadcast == 0 || i.broadcast == kEveryHostAddress) continue;
    if (std::find(addresses.begin(), addresses.end(), i.broadcast) == addresses.end()) {
      addresses.push_back(i.broadcast);
    }
  }
  addresses.push_back(kEveryHostAddress);
  return addresses;
}

}  // namespace chat
