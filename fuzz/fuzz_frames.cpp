// Fuzzes the reader of the dialect's frames and the UTF-8 edge: the input is the stream, cut
// into pieces where its own bytes say; whatever the cuts, the messages taken must be those a
// plain model reads off the whole stream, and nothing may be taken twice or cut.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "core/dialect.h"
#include "core/encoding.h"
#include "core/intake.h"

namespace {

using namespace chat;

void Check(bool holds, const char* what) {
  if (holds) return;
  std::fprintf(stderr, "fuzz_frames: %s\n", what);
  std::abort();
}

// The frames of the whole stream, read plainly; a cut one at the end is not among them.
std::vector<std::string> Model(std::string_view stream) {
  std::vector<std::string> messages;
  while (stream.size() >= kFrameHeaderBytes) {
    std::size_t length = 0;
    for (std::size_t i = 0; i < kFrameHeaderBytes; ++i) {
      length = (length << 8) | static_cast<unsigned char>(stream[i]);
    }
    if (stream.size() - kFrameHeaderBytes < length) break;
    if (length <= kHeldMessageLimit) {
      const std::string_view payload = stream.substr(kFrameHeaderBytes, length);
      messages.push_back(ValidUtf8(payload.substr(0, payload.find('\0'))));
    }
    stream.remove_prefix(kFrameHeaderBytes + length);
  }
  return messages;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  // The first byte is the length of each piece (0 reads as 1), the rest is the stream.
  const std::size_t piece = data[0] == 0 ? 1 : data[0];
  const std::string_view stream(reinterpret_cast<const char*>(data) + 1, size - 1);
  Connection c;
  c.framedIn = true;
  std::vector<std::string> taken;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    c.inbox += stream.substr(at, piece);
    for (std::string& m : TakeMessages(c, Direction::kToHost, 0, (at / piece) % 2 == 0)) {
      taken.push_back(std::move(m));
    }
  }
  while (HeldMessageDueIn(c, Direction::kToHost, 0) == 0 && !c.inbox.empty()) {
    for (std::string& m : TakeMessages(c, Direction::kToHost, 0, true)) taken.push_back(m);
  }
  c.peerClosed = true;
  for (std::string& m : TakeMessages(c, Direction::kToHost, 0)) taken.push_back(std::move(m));
  Check(c.inbox.empty(), "a close leaves nothing behind");
  Check(taken == Model(stream), "the messages are those of the whole stream, in order");
  for (const std::string& m : taken) {
    Check(m.find('\0') == std::string::npos, "no zero byte in a message");
    Check(ValidUtf8(m) == m, "a message is well-formed UTF-8");
  }
  return 0;
}
