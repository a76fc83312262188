// The test peers' raw socket operations on Winsock. Sockets are no descriptors here: what only
// descriptors have is answered with "cannot tell", and the cases that need it skip.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/net.h"
#include "support/test_socket.h"

namespace chat::testing {
namespace {

// Winsock wants one start-up per process before the first socket; the programs' frame does
// that for them, the suites' peers start it here.
const bool kWinsockStarted = [] {
  // Runs while this file's globals are initialised, ahead of the tests in main. The order against
  // other files' globals is not fixed, so none of those may count on Winsock being up.
  WSADATA data{};
  return WSAStartup(MAKEWORD(2, 2), &data) == 0;
}();

SOCKET AsSocket(SocketId socket) { return static_cast<SOCKET>(socket); }
// Failure becomes -1, so callers can test an id with `< 0`, as ConnectedPair does.
SocketId AsId(SOCKET s) { return s == INVALID_SOCKET ? -1 : static_cast<SocketId>(s); }

// Port 0 lets bind pick a free port, which BoundPort then reads back.
sockaddr_in LoopbackAddress(uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

// Without the no-inherit flag a child process could hold a copy of the socket, and the peer would
// not see the close until that copy is gone too.
SOCKET NewSocket() {
  return WSASocketW(AF_INET, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                    WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
}

void SetOption(SOCKET s, int level, int name, int value) {
  setsockopt(s, level, name, reinterpret_cast<const char*>(&value), sizeof value);
}

}  // namespace

bool HasPosixDescriptors() { return false; }

bool IsOpen(SocketId socket) {
  // Any socket has a type, connected or not, so the query fails once the handle is closed. A
  // handle value that Windows has given out again reads as open.
  int type = 0;
  int length = sizeof type;
  return getsockopt(AsSocket(socket), SOL_SOCKET, SO_TYPE, reinterpret_cast<char*>(&type),
                    &length) == 0;
}

int OpenDescriptorCount() { return -1; }

void WithDescriptorZeroFree(const std::function<void()>& body) { body(); }

// Winsock sets this mode with FIONBIO but has no call to read it back, so false says nothing about
// the socket.
bool IsNonBlocking(SocketId) { return false; }

bool IsCloseOnExec(SocketId) { return false; }

bool PipeWithAByte(SocketId&, SocketId&) { return false; }

void RestoreSigpipe() {}

SocketId ListenPlain(int backlog, bool everyAddress) {
  const SOCKET s = NewSocket();
  if (s == INVALID_SOCKET) return -1;
  sockaddr_in address = LoopbackAddress(0);
  if (everyAddress) address.sin_addr.s_addr = htonl(INADDR_ANY);
  if (bind(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
      listen(s, backlog) != 0) {
    closesocket(s);
    return -1;
  }
  return AsId(s);
}

SocketId ConnectWithReceiveBuffer(uint16_t port, int bytes) {
  const SOCKET s = NewSocket();
  if (s == INVALID_SOCKET) return -1;
  SetOption(s, IPPROTO_TCP, TCP_NODELAY, 1);
  // Set before connect, because TCP settles its window scaling in the handshake.
  SetOption(s, SOL_SOCKET, SO_RCVBUF, bytes);
  const sockaddr_in address = LoopbackAddress(port);
  if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    closesocket(s);
    return -1;
  }
  SetNonBlocking(AsId(s));
  return AsId(s);
}

SocketId StartConnect(uint16_t port) {
  const SOCKET s = NewSocket();
  if (s == INVALID_SOCKET) return -1;
  SetNonBlocking(AsId(s));
  const sockaddr_in address = LoopbackAddress(port);
  // On a non-blocking socket WSAEWOULDBLOCK means the connect is under way, so it counts as
  // success. The id returned is no proof of a connection yet.
  if (connect(s, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 &&
      WSAGetLastError() != WSAEWOULDBLOCK) {
    closesocket(s);
    return -1;
  }
  return AsId(s);
}

// One thread is enough: the system completes the handshake into the listener's backlog, so the
// blocking connect returns before accept is called. On failure both references stay untouched.
bool ConnectedPair(SocketId& first, SocketId& second) {
  const SocketId listener = ListenPlain(1);
  if (listener < 0) return false;
  const sockaddr_in address = LoopbackAddress(BoundPort(listener));
  const SOCKET one = NewSocket();
  SOCKET two = INVALID_SOCKET;
  if (one != INVALID_SOCKET &&
      connect(one, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
    two = accept(AsSocket(listener), nullptr, nullptr);
  }
  closesocket(AsSocket(listener));
  if (two == INVALID_SOCKET) {
    if (one != INVALID_SOCKET) closesocket(one);
    return false;
  }
  first = AsId(one);
  second = AsId(two);
  return true;
}

uint16_t BoundPort(SocketId socket) {
  sockaddr_in address{};
  int length = sizeof address;
  if (getsockname(AsSocket(socket), reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    return 0;
  }
  return ntohs(address.sin_port);
}

void ResetClose(SocketId socket) {
  // Linger on with zero seconds makes the close drop unsent data and send a reset instead of an
  // orderly end, so it must be set before NetClose.
  const linger hard{1, 0};
  setsockopt(AsSocket(socket), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char*>(&hard),
             sizeof hard);
  NetClose(socket);
}

void ShutdownWrite(SocketId socket) { shutdown(AsSocket(socket), SD_SEND); }

void SetNonBlocking(SocketId socket) {
  u_long on = 1;
  ioctlsocket(AsSocket(socket), FIONBIO, &on);
}

bool HasNoDelay(SocketId socket) {
  BOOL on = FALSE;
  int length = sizeof on;
  return getsockopt(AsSocket(socket), IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<char*>(&on),
                    &length) == 0 &&
         on != FALSE;
}

int PlainReceive(SocketId socket, char* block, int size) {
  return recv(AsSocket(socket), block, size, 0);
}

int SetBuffer(SocketId socket, SocketBuffer which, int bytes, bool) {
  const int option = which == SocketBuffer::kReceive ? SO_RCVBUF : SO_SNDBUF;
  SetOption(AsSocket(socket), SOL_SOCKET, option, bytes);
  int granted = 0;
  int length = sizeof granted;
  // The system may grant another size than asked for, so the value in force is returned, or 0 if
  // it cannot be read.
  getsockopt(AsSocket(socket), SOL_SOCKET, option, reinterpret_cast<char*>(&granted), &length);
  return granted;
}

int UnsentBytes(SocketId) { return -1; }

bool MoveToNumber(SocketId, SocketId) { return false; }

// WSAPoll over a copy of the set, so that the set may change while a wait runs.
struct ReadWatch::State {
  std::mutex mutex;
  std::vector<WSAPOLLFD> set;
  // tags[k] belongs to set[k]; both change together under the mutex.
  std::vector<uint32_t> tags;
};

ReadWatch::ReadWatch() : state_(std::make_unique<State>()) {}

ReadWatch::~ReadWatch() = default;

bool ReadWatch::Add(SocketId socket, uint32_t tag) {
  std::lock_guard lock(state_->mutex);
  state_->set.push_back(WSAPOLLFD{AsSocket(socket), POLLRDNORM, 0});
  state_->tags.push_back(tag);
  return true;
}

void ReadWatch::Remove(SocketId socket) {
  std::lock_guard lock(state_->mutex);
  for (std::size_t k = 0; k < state_->set.size(); ++k) {
    if (state_->set[k].fd != AsSocket(socket)) continue;
    state_->set.erase(state_->set.begin() + static_cast<std::ptrdiff_t>(k));
    // Only the first match goes, so a socket added twice needs two removals.
    state_->tags.erase(state_->tags.begin() + static_cast<std::ptrdiff_t>(k));
    return;
  }
}

int ReadWatch::Wait(std::span<uint32_t> ready, int timeoutMs) {
  std::vector<WSAPOLLFD> set;
  std::vector<uint32_t> tags;
  {
    // The lock covers only the copying, so Add and Remove never wait for a poll. Their changes
    // count from the next Wait, and a socket removed meanwhile may still be reported.
    std::lock_guard lock(state_->mutex);
    set = state_->set;
    tags = state_->tags;
  }
  // WSAPoll fails at once on an empty set, which would make a caller's loop spin.
  if (set.empty()) {
    Sleep(static_cast<DWORD>(std::max(timeoutMs, 0)));
    return 0;
  }
  if (WSAPoll(set.data(), static_cast<ULONG>(set.size()), timeoutMs) <= 0) return 0;
  std::size_t count = 0;
  // Hang-ups and errors count as ready too. With three ready sockets and room for two the answer
  // is 2; WSAPoll reports state, not changes, so a later call can still report the third.
  for (std::size_t k = 0; k < set.size() && count < ready.size(); ++k) {
    if (set[k].revents != 0) ready[count++] = tags[k];
  }
  return static_cast<int>(count);
}

}  // namespace chat::testing
