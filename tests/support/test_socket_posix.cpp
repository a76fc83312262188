// The test peers' raw socket operations on POSIX sockets.
#include <arpa/inet.h>
#include <fcntl.h>
#include <linux/sockios.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <signal.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <filesystem>

#include "platform/net.h"
#include "support/test_socket.h"

namespace chat::testing {
namespace {

int Fd(SocketId socket) { return static_cast<int>(socket); }

// Port and address go in network byte order; port 0 leaves the choice to the kernel at bind, which
// is how ListenPlain gets its port.
sockaddr_in LoopbackAddress(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

bool HasPosixDescriptors() { return true; }

bool IsOpen(SocketId socket) { return fcntl(Fd(socket), F_GETFD) != -1; }

// The directory walk holds a descriptor of its own, which is listed too, so compare two counts
// rather than read one as an absolute number.
int OpenDescriptorCount() {
  int count = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
    ++count;
  }
  return count;
}

void WithDescriptorZeroFree(const std::function<void()>& body) {
  // The copy is numbered 3 or higher, which keeps it off 0, 1 and 2. When descriptor 0 was not
  // open, saved is -1 and nothing is put back.
  const int saved = fcntl(0, F_DUPFD_CLOEXEC, 3);
  close(0);
  body();
  if (saved >= 0) {
    // dup2 closes whatever the body left on 0, and the restored descriptor does not carry the
    // copy's close-on-exec flag, so child processes inherit stdin again.
    dup2(saved, 0);
    close(saved);
  }
}

bool IsNonBlocking(SocketId socket) { return (fcntl(Fd(socket), F_GETFL) & O_NONBLOCK) != 0; }

bool IsCloseOnExec(SocketId socket) { return (fcntl(Fd(socket), F_GETFD) & FD_CLOEXEC) != 0; }

bool PipeWithAByte(SocketId& readEnd, SocketId& writeEnd) {
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) return false;
  readEnd = ends[0];
  writeEnd = ends[1];
  return write(ends[1], "x", 1) == 1;
}

void RestoreSigpipe() { signal(SIGPIPE, SIG_DFL); }

SocketId ListenPlain(int backlog, bool everyAddress) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  sockaddr_in address = LoopbackAddress(0);
  if (everyAddress) address.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(fd, backlog) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

SocketId ConnectWithReceiveBuffer(uint16_t port, int bytes) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int one = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  // Set before connect because TCP settles its window scaling in the handshake.
  setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
  const sockaddr_in address = LoopbackAddress(port);
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    close(fd);
    return -1;
  }
  return fd;
}

SocketId StartConnect(uint16_t port) {
  const int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const sockaddr_in address = LoopbackAddress(port);
  // EINPROGRESS is the usual answer of a non-blocking connect: the handshake goes on, and the
  // caller learns the outcome from the socket later.
  if (connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
      errno != EINPROGRESS) {
    close(fd);
    return -1;
  }
  return fd;
}

// The pair is Unix-domain, so it has neither ports nor TCP options; the caller closes both ends.
bool ConnectedPair(SocketId& first, SocketId& second) {
  int ends[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return false;
  first = ends[0];
  second = ends[1];
  return true;
}

uint16_t BoundPort(SocketId socket) {
  sockaddr_in address{};
  socklen_t length = sizeof address;
  if (getsockname(Fd(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0) return 0;
  return ntohs(address.sin_port);
}

void ResetClose(SocketId socket) {
  // Linger on with zero seconds makes the close drop unsent data and send a reset.
  const linger hard{1, 0};
  setsockopt(Fd(socket), SOL_SOCKET, SO_LINGER, &hard, sizeof hard);
  NetClose(socket);
}

void ShutdownWrite(SocketId socket) { shutdown(Fd(socket), SHUT_WR); }

void SetNonBlocking(SocketId socket) {
  fcntl(Fd(socket), F_SETFL, fcntl(Fd(socket), F_GETFL) | O_NONBLOCK);
}

bool HasNoDelay(SocketId socket) {
  int on = 0;
  socklen_t length = sizeof on;
  return getsockopt(Fd(socket), IPPROTO_TCP, TCP_NODELAY, &on, &length) == 0 && on != 0;
}

int PlainReceive(SocketId socket, char* block, int size) {
  return static_cast<int>(recv(Fd(socket), block, static_cast<size_t>(size), 0));
}

int SetBuffer(SocketId socket, SocketBuffer which, int bytes, bool pastTheLimit) {
  const int option = which == SocketBuffer::kReceive ? SO_RCVBUF : SO_SNDBUF;
  const int forced = which == SocketBuffer::kReceive ? SO_RCVBUFFORCE : SO_SNDBUFFORCE;
  // The forced option is tried only with pastTheLimit; when the kernel refuses it for lack of
  // rights, the ordinary, capped request follows.
  if (!pastTheLimit || setsockopt(Fd(socket), SOL_SOCKET, forced, &bytes, sizeof bytes) != 0) {
    setsockopt(Fd(socket), SOL_SOCKET, option, &bytes, sizeof bytes);
  }
  int granted = 0;
  socklen_t length = sizeof granted;
  // Linux reports double the size it was asked for: a request of 4096 within the cap reads back as
  // 8192.
  getsockopt(Fd(socket), SOL_SOCKET, option, &granted, &length);
  return granted;
}

// SIOCOUTQ also counts bytes in flight, so 0 means the peer's kernel has acknowledged everything.
// SteppedHost::Delivered waits only while the result is above 0.
int UnsentBytes(SocketId socket) {
  int unsent = 0;
  return ioctl(Fd(socket), SIOCOUTQ, &unsent) == 0 ? unsent : -1;
}

bool MoveToNumber(SocketId socket, SocketId number) {
  if (dup2(Fd(socket), Fd(number)) != Fd(number)) return false;
  // Both numbers refer to the same open socket by now, so closing the old one does not end the
  // connection.
  close(Fd(socket));
  return true;
}

struct ReadWatch::State {
  int epoll = -1;
};

ReadWatch::ReadWatch() : state_(std::make_unique<State>()) {
  state_->epoll = epoll_create1(EPOLL_CLOEXEC);
}

// Defined here because unique_ptr needs the complete State to delete it.
ReadWatch::~ReadWatch() {
  if (state_->epoll >= 0) close(state_->epoll);
}

bool ReadWatch::Add(SocketId socket, uint32_t tag) {
  epoll_event event{};
  // Level-triggered: a socket with bytes left unread is reported again by the next Wait. Hang-ups
  // and errors are reported without being asked for.
  event.events = EPOLLIN;
  event.data.u32 = tag;
  return epoll_ctl(state_->epoll, EPOLL_CTL_ADD, Fd(socket), &event) == 0;
}

void ReadWatch::Remove(SocketId socket) {
  epoll_ctl(state_->epoll, EPOLL_CTL_DEL, Fd(socket), nullptr);
}

int ReadWatch::Wait(std::span<uint32_t> ready, int timeoutMs) {
  std::array<epoll_event, 256> events{};
  // At most 256 tags per call: a span of 64 gives 64, one of 1000 gives 256. Ready sockets that
  // did not fit turn up in later calls.
  const int room = static_cast<int>(std::min(ready.size(), events.size()));
  const int count = epoll_wait(state_->epoll, events.data(), room, timeoutMs);
  for (int k = 0; k < count; ++k) {
    ready[static_cast<std::size_t>(k)] = events[static_cast<std::size_t>(k)].data.u32;
  }
  // A failed wait, such as one interrupted by a signal, gives -1 and counts as nothing ready.
  return std::max(count, 0);
}

}  // namespace chat::testing
