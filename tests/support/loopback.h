// Raw loopback peers for network tests: plain sockets on 127.0.0.1 that play the other end of
// a connection, the port a listener was given, and a count of open descriptors.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace chat::testing {

// The port a socket is bound to (a listener opened on port 0 gets one from the kernel).
inline uint16_t BoundPort(int fd) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

// A blocking connection to 127.0.0.1:port; -1 when refused.
inline int ConnectLoopback(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// A plain listener on 127.0.0.1 with a kernel-chosen port and no socket options; -1 on
// failure.
inline int ListenLoopback(int backlog = 16) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd, backlog) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

// True when `fd` has something to read (or a close to report) within `timeoutMs`.
inline bool BecomesReadable(int fd, int timeoutMs = 5000) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, timeoutMs) > 0;
}

// Sends all of `text` from a raw peer; false on failure.
inline bool SendAll(int fd, std::string_view text) {
  return send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

// Closes with a reset instead of an orderly shutdown.
inline void ResetClose(int fd) {
  const linger hard{1, 0};
  setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  close(fd);
}

// True when the peer's side reads end of file within `timeoutMs` (after any data it sent).
inline bool SeesEof(int fd, int timeoutMs = 5000) {
  pollfd p{fd, POLLIN, 0};
  char scratch[256];
  while (poll(&p, 1, timeoutMs) > 0) {
    const ssize_t got = recv(fd, scratch, sizeof scratch, MSG_DONTWAIT);
    if (got > 0) continue;
    if (got == 0 || errno == ECONNRESET) return true;
    if (errno != EAGAIN && errno != EINTR) return false;
  }
  return false;
}

// How many descriptors this process holds open.
inline int OpenDescriptorCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

// Runs `body` while descriptor 0 is free, so the next descriptor the kernel hands out is 0;
// stdin is put back afterwards.
template <typename Body>
void WithDescriptorZeroFree(Body body) {
  const int saved = fcntl(0, F_DUPFD_CLOEXEC, 3);
  close(0);
  body();
  if (saved >= 0) {
    dup2(saved, 0);
    close(saved);
  }
}

inline bool IsOpen(int fd) { return fcntl(fd, F_GETFD) != -1; }

}  // namespace chat::testing
