// Reading a connection the way the client's network step reads it, for the tools and
// benchmarks that stand in for clients: what the kernel holds now, then every whole message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/connection.h"
#include "core/framing.h"

namespace chat::testing {

// Every whole message that the client would take from `fd` in a pass at tick `now`, in
// order; `closed` is set once the host closed or broke the connection.
inline std::vector<std::string> ReadAsClient(ConnectionId fd, Stream& stream, uint32_t now,
                                             bool& closed) {
  if (ReadAvailable(fd, stream, now) == ReadOutcome::kClosed) closed = true;
  return TakeMessages(stream, Direction::kToClient, now);
}

}  // namespace chat::testing
