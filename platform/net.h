// POSIX sockets: the one place that knows them. Connection ids are file descriptors, never 0;
// 0 means failure or none.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>

namespace chat {

// The process services around the sockets, as a record so tests can make them fail.
struct NetStack {
  std::function<bool()> start;  // false: the network cannot be used
  std::function<void()> stop;
  std::function<std::string()> computerName;  // "" when the platform cannot give it
  std::function<uint32_t()> firstOwnAddress;  // network byte order in memory; 0 when none
};
NetStack RealNetStack();

// Every socket made here is close-on-exec and never descriptor 0.

// Listener: non-blocking, SO_REUSEADDR, bound to the IPv4 wildcard address, backlog 100;
// 0 when it cannot be made, bound (the port is in use) or listened on.
int NetOpenListener(uint16_t port);
// One pending connection, made non-blocking with TCP_NODELAY; 0 when none is pending, on
// any accept error and for listener 0.
int NetAccept(int listener);
// Up to n bytes (at most 64) looked at without removing them and without waiting: their
// count, 0 when nothing is pending (or on an error that is not a broken connection), -2
// when the peer closed or reset.
int NetPeek(int fd, int n);
// One recv without flags: bytes read, 0 when the peer closed, -1 on error or for fd 0.
int NetReceive(int fd, char* block, int size);
// One send of all bytes, never looped and never raising SIGPIPE: bytes sent, or -1 on
// error or for fd 0.
int NetSend(int fd, std::string_view bytes);
// Closes fds above 0; 0 and below are left alone (0 is stdin).
void NetClose(int fd);
// Pending byte count (FIONREAD); 0 when the query fails.
int NetPendingBytes(int fd);
// Which of `fds` have something to read or have closed, asked of the kernel once; fills
// `ready` (same length) and gives the number ready. Never waits. When the kernel cannot
// answer, every one counts as ready.
int NetReadyForReading(std::span<const int> fds, std::span<bool> ready);
// Connects to a dotted IPv4 address, giving up after `timeoutMs`; the descriptor in
// blocking mode with TCP_NODELAY, or 0 when the text is no address, the peer refuses or the
// time runs out.
int NetConnect(std::string_view address, uint16_t port, int timeoutMs);

}  // namespace chat
