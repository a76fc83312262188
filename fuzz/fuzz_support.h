// What the fuzz targets share: local socket pairs in place of TCP connections, and the
// test support's log reader held to the log's shape.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/chat_log.h"
#include "core/server_network.h"
#include "platform/headless/headless_window.h"
#include "platform/net.h"
#include "support/log_lines.h"
#include "support/test_socket.h"

namespace chat::fuzz {

// Inputs are cut to this, so one send of an input, and the host's replies to it, fit the
// socket buffers whole and nothing ever waits.
constexpr std::size_t kMaxInput = 32768;

// A broken expectation is a finding: abort, so libFuzzer keeps the input.
inline void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz: %s\n", what);
  std::abort();
}

// One connection: the end that the program under test holds, non-blocking as the host's
// accepted sockets are, and the peer's end, blocking. A new pair for every input keeps
// inputs independent. An end set to -1 has been closed elsewhere.
class ConnectionPair {
 public:
  ConnectionPair() {
    Check(testing::ConnectedPair(programEnd, peerEnd), "no socket pair");
    testing::SetNonBlocking(programEnd);
  }
  ConnectionPair(const ConnectionPair&) = delete;
  ConnectionPair& operator=(const ConnectionPair&) = delete;
  ~ConnectionPair() {
    NetClose(programEnd);
    NetClose(peerEnd);
  }

  // The peer sends the bytes in one send.
  void Send(std::string_view bytes) const {
    if (bytes.empty()) return;
    Check(NetSendNow(peerEnd, bytes).bytes == static_cast<int>(bytes.size()),
          "the peer's send was cut");
  }

  // Everything the program has sent to the peer so far.
  std::string Drain() const {
    std::string stream;
    char block[65536];
    for (;;) {
      const IoResult n = NetReceiveNow(peerEnd, block, sizeof block);
      if (n.status != IoStatus::kDone) return stream;
      stream.append(block, static_cast<std::size_t>(n.bytes));
    }
  }

  SocketId programEnd = -1;
  SocketId peerEnd = -1;
};

using testing::LogLine;

// The log's lines without their stamps, with their colours; every line is to be stamped.
inline std::vector<LogLine> StampedLines(const HeadlessWindow& window, const TimeOfDay& time) {
  const HeadlessLog log = window.Log(kChatLogId);
  const std::string fault = testing::LogShapeFault(log, TimeStamp(time));
  Check(fault.empty(), fault.c_str());
  return testing::LogLines(log);
}

// The input's bytes, cut to kMaxInput.
inline std::string_view InputBytes(const uint8_t* data, std::size_t size) {
  return {reinterpret_cast<const char*>(data), size < kMaxInput ? size : kMaxInput};
}

}  // namespace chat::fuzz
