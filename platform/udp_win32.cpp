// The datagram seam over Winsock 2.
// Winsock before the adapter list, which builds on it.
// clang-format off
#include <winsock2.h>
#include <ws2tcpip.h>
#include <mswsock.h>
// clang-format on

#include <algorithm>

#include "platform/udp.h"

namespace chat {

SocketId UdpOpen(uint16_t port) {
  const SOCKET s =
      WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0, WSA_FLAG_NO_HANDLE_INHERIT);
  if (s == INVALID_SOCKET) return 0;
  const BOOL on = TRUE;
  u_long nonBlocking = 1;
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  any.sin_port = htons(port);
  // Another socket must not take the port over while the host answers on it.
  if (setsockopt(s, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&on),
                 sizeof on) != 0 ||
      setsockopt(s, SOL_SOCKET, SO_BROADCAST, reinterpret_cast<const char*>(&on), sizeof on) != 0 ||
      ioctlsocket(s, FIONBIO, &nonBlocking) != 0 ||
      bind(s, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
    closesocket(s);
    return 0;
  }
  // Without this, a port unreachable that came back for an earlier send fails the next
  // receive, and an asker that went away would cost the host a pass of reading.
  BOOL reportResets = FALSE;
  DWORD returned = 0;
  WSAIoctl(s, SIO_UDP_CONNRESET, &reportResets, sizeof reportResets, nullptr, 0, &returned, nullptr,
           nullptr);
  return static_cast<SocketId>(s);
}

uint16_t UdpBoundPort(SocketId socket) {
  sockaddr_in bound{};
  int size = sizeof bound;
  if (getsockname(static_cast<SOCKET>(socket), reinterpret_cast<sockaddr*>(&bound), &size) != 0) {
    return 0;
  }
  return ntohs(bound.sin_port);
}

bool UdpSendTo(SocketId socket, uint32_t address, uint16_t port, std::string_view bytes) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_addr.s_addr = address;
  to.sin_port = htons(port);
  return sendto(static_cast<SOCKET>(socket), bytes.data(), static_cast<int>(bytes.size()), 0,
                reinterpret_cast<const sockaddr*>(&to),
                sizeof to) == static_cast<int>(bytes.size());
}

Datagram UdpReceive(SocketId socket) {
  Datagram datagram;
  char block[kMostDatagramBytes];
  sockaddr_in from{};
  int size = sizeof from;
  const int n = recvfrom(static_cast<SOCKET>(socket), block, sizeof block, 0,
                         reinterpret_cast<sockaddr*>(&from), &size);
  if (n == SOCKET_ERROR) {
    // Windows reports a datagram longer than the block as an error, after filling the block.
    if (WSAGetLastError() != WSAEMSGSIZE) return datagram;
    datagram.taken = true;
    datagram.oversize = true;
    datagram.bytes.assign(block, sizeof block);
  } else {
    datagram.taken = true;
    datagram.bytes.assign(block, static_cast<std::size_t>(n));
  }
  datagram.from = from.sin_addr.s_addr;
  datagram.fromPort = ntohs(from.sin_port);
  return datagram;
}

}  // namespace chat
