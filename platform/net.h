// The sockets seam: the one place that knows the platform's sockets. Socket ids are never
// 0; 0 means failure or none.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "platform/socket_id.h"

namespace chat {

// The process services around the sockets, as a record so tests can make them fail.
struct NetStack {
  std::function<bool()> start;  // false: the network cannot be used
  std::function<void()> stop;
  std::function<std::string()> computerName;  // "" when the platform cannot give it
  std::function<uint32_t()> firstOwnAddress;  // network byte order in memory; 0 when none
};
NetStack RealNetStack();

// What one non-blocking read or write did.
enum class IoStatus {
  kDone,        // `bytes` moved (at least 1)
  kWouldBlock,  // nothing to read now, or no room to write now
  kClosed,      // the peer closed in order (reads only)
  kBroken,      // reset, aborted or any other failure
};
struct IoResult {
  IoStatus status = IoStatus::kWouldBlock;
  int bytes = 0;
};

// Every socket made here is close-on-exec and never descriptor 0. Accepted and connected
// ones have TCP_NODELAY and keepalive: probes after this long idle, this far apart, and
// (where the system lets it be set) this many before the link counts as dead.
constexpr int kKeepAliveIdleS = 10;
constexpr int kKeepAliveIntervalS = 5;
constexpr int kKeepAliveProbes = 3;

// Listener: non-blocking, SO_REUSEADDR, bound to the IPv4 wildcard address, backlog 100;
// 0 when it cannot be made, bound (the port is in use) or listened on.
SocketId NetOpenListener(uint16_t port);
// One pending connection, made non-blocking with TCP_NODELAY; 0 when none is pending, on
// any accept error and for listener 0. One that would leave fewer than kSpareDescriptors
// free is closed at once, so that the toolkit and the program never find none.
SocketId NetAccept(SocketId listener);
constexpr int kSpareDescriptors = 8;
// The latest NetAccept found no descriptor (or no buffer) to take a connection with.
bool NetAcceptOutOfDescriptors();
// Up to n bytes (at most 64) looked at without removing them and without waiting: kDone
// with their count, kWouldBlock when nothing is pending (or on an error that is not a
// broken connection), kClosed when the peer closed or reset.
IoResult NetPeek(SocketId fd, int n);
// One read of up to `size` bytes that never waits, also on a blocking socket.
IoResult NetReceiveNow(SocketId fd, char* block, int size);
// One write of up to all bytes that never waits, also on a blocking socket.
IoResult NetSendNow(SocketId fd, std::string_view bytes);

// Closes fds above 0; 0 and below are left alone (0 is stdin).
void NetClose(SocketId fd);
// How many sockets NetClose has closed in this process: a wait that keeps sockets registered
// with the kernel learns from it that a number may since stand for another socket.
uint64_t NetClosesSoFar();
// Pending byte count (FIONREAD); 0 when the query fails.
int NetPendingBytes(SocketId fd);
// The kernel's present retransmission timeout of a connected socket, in ms (rounded up): how
// long a lost segment takes to come again. 0 when the system does not tell (Winsock) or the
// query fails.
uint32_t NetRetransmitMs(SocketId fd);
// Waits at most `timeoutMs` (0: not at all) until one of the sockets is ready as it asks,
// asked of the kernel once; fills each entry's `readable` and `writable` from its answer and
// gives the number of entries with either. When the kernel cannot answer, every one counts
// as ready for what it asks.
int NetWaitReady(std::span<SocketInterest> sockets, int timeoutMs);
// Connects to a dotted IPv4 address, giving up after `timeoutMs`; the descriptor in
// blocking mode with TCP_NODELAY, or 0 when the text is no address, the peer refuses or the
// time runs out.
SocketId NetConnect(std::string_view address, uint16_t port, int timeoutMs);

// A connect that never waits: started in one pass, looked at in the next ones, so that a host
// that does not answer does not freeze the window.
enum class ConnectProgress {
  kPending,    // the host has not answered yet
  kConnected,  // ready to send and receive
  kFailed,     // refused, unreachable or reset: close it
};

// Starts a connect to a dotted IPv4 address: the socket (non-blocking, TCP_NODELAY and
// keepalive, not inherited, never 0), or 0 when the text is no address or the connect failed
// at once. NetConnect is this and a wait for its outcome.
SocketId NetStartConnect(std::string_view address, uint16_t port);
// How the started connect stands, asked of the kernel without waiting.
ConnectProgress NetConnectProgress(SocketId fd);

}  // namespace chat
