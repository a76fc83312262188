// POSIX sockets and the host-name services behind the network seam.
#include "platform/net.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>

namespace chat {
namespace {

std::string HostNameOrEmpty() {
  std::array<char, 1025> name{};
  if (gethostname(name.data(), name.size() - 1) != 0) return {};
  return std::string(name.data());
}

uint32_t FirstAddressOf(const std::string& hostName) {
  if (hostName.empty()) return 0;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(hostName.c_str(), nullptr, &hints, &found) != 0) return 0;
  uint32_t address = 0;
  for (addrinfo* a = found; a != nullptr; a = a->ai_next) {
    if (a->ai_family == AF_INET) {
      address = reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr.s_addr;
      break;
    }
  }
  freeaddrinfo(found);
  return address;
}

}  // namespace

NetStack RealNetStack() {
  NetStack net;
  net.start = [] { return true; };  // POSIX sockets need no library start-up
  net.stop = [] {};
  net.computerName = [] { return HostNameOrEmpty(); };
  net.firstOwnAddress = [] { return FirstAddressOf(HostNameOrEmpty()); };
  return net;
}

}  // namespace chat
