// The choice among the interfaces' addresses, the same on every system.
#include "platform/own_address.h"

namespace chat {

uint32_t ChooseOwnAddress(std::span<const InterfaceAddress> interfaces) {
  uint32_t loopback = 0;
  for (const InterfaceAddress& i : interfaces) {
    if (!i.up || i.address == 0) continue;
    if (!i.loopback) return i.address;
    if (loopback == 0) loopback = i.address;
  }
  return loopback;
}

uint32_t FirstInterfaceAddress() { return ChooseOwnAddress(ListInterfaces()); }

}  // namespace chat
