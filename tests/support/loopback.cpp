// Raw loopback peers for network tests.
#include "support/loopback.h"

namespace chat {

void PrintTo(NetworkEvent event, std::ostream* os) {
  static constexpr const char* kNames[] = {"none", "new connection", "data", "?", "lost"};
  *os << kNames[static_cast<int>(event)];
}

}  // namespace chat

namespace chat::testing {
namespace {

// A connect to a listener on this machine is answered at once; only a full backlog stalls.
constexpr int kConnectMs = 5000;
// A blocking send waits as long as its peer does not read; a raw peer gives up after this.
constexpr int kSendStallMs = 30000;

bool Becomes(SocketId fd, bool read, int timeoutMs) {
  SocketInterest interest;
  interest.socket = fd;
  interest.read = read;
  interest.write = !read;
  return NetWaitReady({&interest, 1}, timeoutMs) > 0;
}

}  // namespace

SocketId ConnectLoopback(uint16_t port, ConnectOptions options) {
  if (options.receiveBuffer > 0) return ConnectWithReceiveBuffer(port, options.receiveBuffer);
  const SocketId fd = NetConnect("127.0.0.1", port, kConnectMs);
  return fd == 0 ? -1 : fd;
}

uint16_t FreePort() {
  const SocketId fd = ListenLoopback(1);
  if (fd < 0) return 0;
  const uint16_t port = BoundPort(fd);
  NetClose(fd);
  return port;
}

bool BecomesReadable(SocketId fd, int timeoutMs) { return Becomes(fd, true, timeoutMs); }

bool BecomesWritable(SocketId fd, int timeoutMs) { return Becomes(fd, false, timeoutMs); }

bool SendAll(SocketId fd, std::string_view text) {
  while (!text.empty()) {
    const IoResult sent = NetSendNow(fd, text);
    if (sent.status == IoStatus::kDone) {
      text.remove_prefix(static_cast<std::size_t>(sent.bytes));
    } else if (sent.status != IoStatus::kWouldBlock || !BecomesWritable(fd, kSendStallMs)) {
      return false;
    }
  }
  return true;
}

bool SeesEof(SocketId fd, int timeoutMs) {
  char scratch[256];
  while (BecomesReadable(fd, timeoutMs)) {
    const IoResult got = NetReceiveNow(fd, scratch, sizeof scratch);
    if (got.status == IoStatus::kDone || got.status == IoStatus::kWouldBlock) continue;
    return true;
  }
  return false;
}

void LoopbackPeer::Drain() {
  if (fd_ < 0 || closed_) return;
  char block[65536];
  for (;;) {
    const IoResult got = NetReceiveNow(fd_, block, sizeof block);
    if (got.status == IoStatus::kDone) {
      stream_.append(block, static_cast<std::size_t>(got.bytes));
      continue;
    }
    if (got.status != IoStatus::kWouldBlock) closed_ = true;
    return;
  }
}

}  // namespace chat::testing
