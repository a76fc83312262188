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
  std::function<bool()> start;                // false: the network cannot be used
  std::function<void()> stop;
  std::function<std::string()> computerName;  // "" when the platform cannot give it
  std::function<uint32_t()> firstOwnAddress;  // network byte order in memory; 0 when none
};
NetStack RealNetStack();

// Listener: non-blocking, SO_REUSEADDR, bound to the IPv4 wildcard address, backlog 100.
int NetOpenListener(uint16_t port);
// One pending connection, made non-blocking with TCP_NODELAY; 0 when none is pending.
int NetAccept(int listener);
// Up to n bytes looked at without removing them: their count, 0 when nothing is pending
// (or on an error that is not a broken connection), -2 when the peer closed or reset.
int NetPeek(int fd, int n);
// One recv without flags: bytes read, 0 when the peer closed, -1 on error.
int NetReceive(int fd, char* block, int size);
// One send of all bytes, never raising SIGPIPE: bytes sent, or -1 on error.
int NetSend(int fd, std::string_view bytes);
void NetClose(int fd);
// Pending byte count (FIONREAD); 0 when the query fails.
int NetPendingBytes(int fd);
// Which of `fds` have something to read or have closed, asked of the kernel once; fills
// `ready` (same length) and gives the number ready. Never waits.
int NetReadyForReading(std::span<const int> fds, std::span<bool> ready);
// Blocking connect to a dotted IPv4 address with TCP_NODELAY, giving up after `timeoutMs`;
// the descriptor, or 0 on failure.
int NetConnect(std::string_view address, uint16_t port, int timeoutMs);

}  // namespace chat
