// The datagram seam over POSIX sockets.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "platform/udp.h"

namespace chat {

SocketId UdpOpen(uint16_t port) {
  int fd = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd == 0) {  // 0 is stdin to the rest of the program, and "none" to the seams
    // The copy takes the lowest free descriptor from 1 up. Non-blocking mode belongs to the open
    // socket and carries over, but close-on-exec belongs to the descriptor and is asked for again.
    // If the copy fails, `moved` is -1 and the check below returns 0.
    const int moved = fcntl(0, F_DUPFD_CLOEXEC, 1);
    close(0);
    fd = moved;
  }
  if (fd < 0) return 0;
  const int on = 1;
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  any.sin_port = htons(port);
  if (setsockopt(fd, SOL_SOCKET, SO_BROADCAST, &on, sizeof on) != 0 ||
      bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0) {
    close(fd);
    return 0;
  }
  return fd;
}

uint16_t UdpBoundPort(SocketId socket) {
  sockaddr_in bound{};
  socklen_t size = sizeof bound;
  if (getsockname(static_cast<int>(socket), reinterpret_cast<sockaddr*>(&bound), &size) != 0) {
    return 0;
  }
  return ntohs(bound.sin_port);
}

bool UdpSendTo(SocketId socket, uint32_t address, uint16_t port, std::string_view bytes) {
  sockaddr_in to{};
  to.sin_family = AF_INET;
  // The address is already in network byte order and is stored as it is; only the port is
  // converted.
  to.sin_addr.s_addr = address;
  to.sin_port = htons(port);
  return sendto(static_cast<int>(socket), bytes.data(), bytes.size(), MSG_NOSIGNAL,
                reinterpret_cast<const sockaddr*>(&to),
                sizeof to) == static_cast<ssize_t>(bytes.size());
}

Datagram UdpReceive(SocketId socket) {
  Datagram datagram;
  char block[kMostDatagramBytes];
  sockaddr_in from{};
  socklen_t size = sizeof from;
  // MSG_TRUNC: the datagram's whole length, also when the block holds only its start.
  const ssize_t n = recvfrom(static_cast<int>(socket), block, sizeof block, MSG_TRUNC,
                             reinterpret_cast<sockaddr*>(&from), &size);
  // An empty queue ends here on the non-blocking socket, as does a real error. A length of 0 goes
  // on: an empty datagram still counts as taken.
  if (n < 0) return datagram;
  datagram.taken = true;
  // A datagram of 1500 bytes gives n = 1500: `oversize` is set and `bytes` keeps the first 1024.
  datagram.oversize = n > kMostDatagramBytes;
  datagram.bytes.assign(block, static_cast<std::size_t>(std::min<ssize_t>(n, sizeof block)));
  datagram.from = from.sin_addr.s_addr;
  datagram.fromPort = ntohs(from.sin_port);
  return datagram;
}

}  // namespace chat
