// The connect that never waits over POSIX sockets.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/connect_start.h"
#include "platform/net_halves.h"

namespace chat {

SocketId NetStartConnect(std::string_view address, uint16_t port) {
  sockaddr_in target{};
  target.sin_family = AF_INET;
  target.sin_port = htons(port);
  // The address field only ever holds dotted text.
  if (address.find('\0') != std::string_view::npos ||
      inet_pton(AF_INET, std::string(address).c_str(), &target.sin_addr) != 1) {
    return 0;
  }
  int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd == 0) {  // 0 is stdin to the rest of the program, and "none" to the seams
    const int moved = fcntl(0, F_DUPFD_CLOEXEC, 1);
    close(0);
    fd = moved;
  }
  if (fd < 0) return 0;
  net_halves::TuneConnection(fd);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&target), sizeof target) != 0 &&
      errno != EINPROGRESS) {
    close(fd);
    return 0;
  }
  return fd;
}

ConnectProgress NetConnectProgress(SocketId fd) {
  pollfd p{static_cast<int>(fd), POLLOUT, 0};
  const int ready = poll(&p, 1, 0);
  if (ready < 0) return errno == EINTR ? ConnectProgress::kPending : ConnectProgress::kFailed;
  if (ready == 0) return ConnectProgress::kPending;
  int error = 0;
  socklen_t size = sizeof error;
  if (getsockopt(static_cast<int>(fd), SOL_SOCKET, SO_ERROR, &error, &size) != 0 || error != 0) {
    return ConnectProgress::kFailed;
  }
  return ConnectProgress::kConnected;
}

}  // namespace chat
