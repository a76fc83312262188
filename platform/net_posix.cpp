// POSIX sockets and the host-name services behind the network seam.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstring>
#include <vector>

#include "platform/net.h"
#include "platform/net_halves.h"

namespace chat {
namespace {

constexpr int kListenBacklog = 100;

bool BrokenConnection(int error) {
  switch (error) {
    case ECONNRESET:
    case ECONNABORTED:
    case ENOTCONN:
    case ESHUTDOWN:
    case EPIPE:
      return true;
    default:
      return false;
  }
}

// 0 means "no socket" to every caller, so a socket the kernel numbers 0 (stdin was closed)
// moves up; -1 when it cannot.
int AwayFromZero(int fd) {
  if (fd != 0) return fd;
  const int moved = fcntl(0, F_DUPFD_CLOEXEC, 1);
  close(0);
  return moved;
}

// Every connection lines go over: no delay, and a dead link found in about 25 s (10 s idle,
// then 3 probes 5 s apart) instead of the system's hours.
void SetNoDelay(int fd) {
  const int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  setsockopt(fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
  const int idle = kKeepAliveIdleS, interval = kKeepAliveIntervalS, probes = kKeepAliveProbes;
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPIDLE, &idle, sizeof idle);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPINTVL, &interval, sizeof interval);
  setsockopt(fd, IPPROTO_TCP, TCP_KEEPCNT, &probes, sizeof probes);
}

bool SetBlocking(int fd, bool blocking) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0) return false;
  const int wanted = blocking ? flags & ~O_NONBLOCK : flags | O_NONBLOCK;
  return fcntl(fd, F_SETFL, wanted) == 0;
}

// The first IPv4 address for a dotted text; false when the text is not one.
bool ResolveDotted(std::string_view address, uint16_t port, sockaddr_in& target) {
  if (address.find('\0') != std::string_view::npos) return false;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICHOST;  // the address field only ever holds dotted text
  addrinfo* found = nullptr;
  if (getaddrinfo(std::string(address).c_str(), nullptr, &hints, &found) != 0) return false;
  const bool ok = found != nullptr && found->ai_family == AF_INET;
  if (ok) {
    target = *reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    target.sin_port = htons(port);
  }
  freeaddrinfo(found);
  return ok;
}

// Waits until a non-blocking connect has finished; true when it succeeded in time.
bool FinishConnect(int fd, int timeoutMs) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  pollfd p{fd, POLLOUT, 0};
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    const int ready = poll(&p, 1, static_cast<int>(std::max<int64_t>(left.count(), 0)));
    if (ready > 0) break;
    if (ready == 0 || errno != EINTR) return false;
  }
  int error = 0;
  socklen_t length = sizeof error;
  return getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) == 0 && error == 0;
}

}  // namespace

SocketId NetOpenListener(uint16_t port) {
  const int fd = AwayFromZero(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (fd < 0) return 0;
  // Lets a server that was just closed open again on its port while old connections linger;
  // Linux still refuses the bind while another socket listens there.
  const int on = 1;
  sockaddr_in any{};
  any.sin_family = AF_INET;
  any.sin_addr.s_addr = htonl(INADDR_ANY);
  any.sin_port = htons(port);
  if (setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0 ||
      bind(fd, reinterpret_cast<const sockaddr*>(&any), sizeof any) != 0 ||
      listen(fd, kListenBacklog) != 0) {
    close(fd);
    return 0;
  }
  return fd;
}

// Of the calling thread's latest accept: each program's loop asks right after its own.
thread_local bool acceptOutOfDescriptors = false;

SocketId NetAccept(SocketId listener) {
  acceptOutOfDescriptors = false;
  if (listener <= 0) return 0;
  const int fd = AwayFromZero(
      accept4(static_cast<int>(listener), nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC));
  if (fd < 0) {
    acceptOutOfDescriptors =
        errno == EMFILE || errno == ENFILE || errno == ENOBUFS || errno == ENOMEM;
    return 0;
  }
  // Descriptors are handed out lowest first: one this high leaves too few to spare.
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
      static_cast<rlim_t>(fd) + kSpareDescriptors >= limit.rlim_cur) {
    close(fd);
    acceptOutOfDescriptors = true;
    return 0;
  }
  SetNoDelay(fd);
  return fd;
}

bool NetAcceptOutOfDescriptors() { return acceptOutOfDescriptors; }

IoResult NetPeek(SocketId fd, int n) {
  if (fd <= 0 || n <= 0) return {IoStatus::kWouldBlock, 0};
  std::array<char, 64> scratch{};
  const size_t size = std::min<size_t>(static_cast<size_t>(n), scratch.size());
  const ssize_t got = recv(static_cast<int>(fd), scratch.data(), size, MSG_PEEK | MSG_DONTWAIT);
  if (got > 0) return {IoStatus::kDone, static_cast<int>(got)};
  if (got == 0 || BrokenConnection(errno)) return {IoStatus::kClosed, 0};
  return {IoStatus::kWouldBlock, 0};
}

IoResult NetReceiveNow(SocketId fd, char* block, int size) {
  if (fd <= 0 || block == nullptr || size <= 0) return {IoStatus::kBroken, 0};
  for (;;) {
    const ssize_t got = recv(static_cast<int>(fd), block, static_cast<size_t>(size), MSG_DONTWAIT);
    if (got > 0) return {IoStatus::kDone, static_cast<int>(got)};
    if (got == 0) return {IoStatus::kClosed, 0};
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EWOULDBLOCK) return {IoStatus::kWouldBlock, 0};
    return {IoStatus::kBroken, 0};
  }
}

IoResult NetSendNow(SocketId fd, std::string_view bytes) {
  if (fd <= 0) return {IoStatus::kBroken, 0};
  if (bytes.empty()) return {IoStatus::kWouldBlock, 0};
  const size_t size = std::min<size_t>(bytes.size(), INT_MAX);
  for (;;) {
    const ssize_t sent =
        send(static_cast<int>(fd), bytes.data(), size, MSG_NOSIGNAL | MSG_DONTWAIT);
    if (sent > 0) return {IoStatus::kDone, static_cast<int>(sent)};
    if (sent < 0 && errno == EINTR) continue;
    if (sent == 0 || errno == EAGAIN || errno == EWOULDBLOCK) return {IoStatus::kWouldBlock, 0};
    return {IoStatus::kBroken, 0};
  }
}

int NetPendingBytes(SocketId fd) {
  int pending = 0;
  if (fd <= 0 || ioctl(static_cast<int>(fd), FIONREAD, &pending) != 0) return 0;
  return pending;
}

uint32_t NetRetransmitMs(SocketId fd) {
  tcp_info info{};
  socklen_t length = sizeof info;
  if (getsockopt(static_cast<int>(fd), IPPROTO_TCP, TCP_INFO, &info, &length) != 0) return 0;
  return (info.tcpi_rto + 999) / 1000;  // given in microseconds
}

SocketId NetStartConnect(std::string_view address, uint16_t port) {
  sockaddr_in target{};
  if (!ResolveDotted(address, port, target)) return 0;
  const int fd = AwayFromZero(socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
  if (fd < 0) return 0;
  SetNoDelay(fd);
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

SocketId NetConnect(std::string_view address, uint16_t port, int timeoutMs) {
  const SocketId fd = NetStartConnect(address, port);
  if (fd == 0) return 0;
  if (!FinishConnect(static_cast<int>(fd), timeoutMs) || !SetBlocking(static_cast<int>(fd), true)) {
    close(static_cast<int>(fd));
    return 0;
  }
  return fd;
}

namespace net_halves {

bool StartSockets() {
  // POSIX sockets need no library start-up; a full room needs more descriptors than the
  // usual soft limit of 1024 allows a busy host, so it goes up to the hard one.
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_cur < limit.rlim_max) {
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
  }
  return true;
}

void StopSockets() {}

std::string HostNameOrEmpty() {
  std::array<char, 1025> name{};
  if (gethostname(name.data(), name.size() - 1) != 0) return {};
  return std::string(name.data());
}

void CloseSocket(SocketId fd) { close(static_cast<int>(fd)); }

bool Poll(std::span<SocketInterest> sockets, int timeoutMs) {
  constexpr size_t kOnStack = 256;
  std::array<pollfd, kOnStack> local;
  std::vector<pollfd> heap;
  pollfd* set = local.data();
  if (sockets.size() > kOnStack) {
    heap.resize(sockets.size());
    set = heap.data();
  }
  for (size_t i = 0; i < sockets.size(); ++i) {
    const short events =
        static_cast<short>((sockets[i].read ? POLLIN : 0) | (sockets[i].write ? POLLOUT : 0));
    set[i] = pollfd{static_cast<int>(sockets[i].socket), events, 0};
  }
  int answered;
  do {
    answered = poll(set, sockets.size(), timeoutMs);
  } while (answered < 0 && errno == EINTR && timeoutMs == 0);
  if (answered < 0) return false;
  for (size_t i = 0; i < sockets.size(); ++i) {
    const short r = set[i].revents;
    SetAnswer(sockets[i], (r & POLLIN) != 0, (r & POLLOUT) != 0,
              (r & (POLLERR | POLLHUP | POLLNVAL)) != 0);
  }
  return true;
}

}  // namespace net_halves

}  // namespace chat
