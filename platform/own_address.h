// The computer's own IPv4 address as a LAN peer would type it: taken from the interfaces,
// since a Linux host name usually resolves to a loopback address.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace chat {

// One IPv4 address of one interface, as the system lists them.
struct InterfaceAddress {
  uint32_t address = 0;  // network byte order in memory
  bool up = false;
  bool loopback = false;
  uint32_t broadcast = 0;  // its subnet's broadcast address; 0 when it has none
};

// The IPv4 addresses of this computer's interfaces, as the system lists them; empty when it
// cannot. The one part each system writes for itself.
std::vector<InterfaceAddress> ListInterfaces();

// The first address of an interface that is up and not loopback; else the first of an
// interface that is up and loopback; 0 when there is neither.
uint32_t ChooseOwnAddress(std::span<const InterfaceAddress> interfaces);

// ChooseOwnAddress over ListInterfaces(); 0 when the system cannot list them.
uint32_t FirstInterfaceAddress();

}  // namespace chat
