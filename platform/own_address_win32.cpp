// The own address from the adapter list on Windows.
// Winsock before the adapter list, which builds on it, and before windows.h, which would bring
// in the old sockets.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <windows.h>
// clang-format on

#include <algorithm>
#include <vector>

#include "platform/own_address.h"

namespace chat {

// The adapters' IPv4 addresses. A lookup of the own host name would give whatever the resolver
// has first, a virtual adapter's address included.
std::vector<InterfaceAddress> ListInterfaces() {
  ULONG size = 16 * 1024;
  std::vector<unsigned char> buffer;
  ULONG result = ERROR_BUFFER_OVERFLOW;
  for (int attempt = 0; attempt < 3 && result == ERROR_BUFFER_OVERFLOW; ++attempt) {
    buffer.resize(size);
    result = GetAdaptersAddresses(
        AF_INET, GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER,
        nullptr, reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()), &size);
  }
  std::vector<InterfaceAddress> found;
  if (result != NO_ERROR) return found;
  for (auto* a = reinterpret_cast<IP_ADAPTER_ADDRESSES*>(buffer.data()); a != nullptr;
       a = a->Next) {
    for (auto* u = a->FirstUnicastAddress; u != nullptr; u = u->Next) {
      const sockaddr* address = u->Address.lpSockaddr;
      if (address == nullptr || address->sa_family != AF_INET) continue;
      InterfaceAddress entry;
      entry.address = reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr;
      entry.up = a->OperStatus == IfOperStatusUp;
      entry.loopback = a->IfType == IF_TYPE_SOFTWARE_LOOPBACK;
      const int prefix = std::clamp<int>(u->OnLinkPrefixLength, 0, 32);
      const uint32_t mask = prefix == 0 ? 0 : htonl(0xFFFFFFFFu << (32 - prefix));
      entry.broadcast = entry.address | ~mask;
      found.push_back(entry);
    }
  }
  return found;
}

}  // namespace chat
