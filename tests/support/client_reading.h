// Reading a connection the way the client's network step reads it, for the tools and
// benchmarks that stand in for clients: what the kernel holds now, then every whole message.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/connection.h"
#include "core/framing.h"
#include "core/intake.h"

namespace chat::testing {

// Every whole message that the client would take from the connection in a pass at tick `now`, in
// order; `closed` is set once the host closed or broke the connection.
inline std::vector<std::string> ReadAsClient(Connection& connection, uint32_t now, bool& closed) {
  if (ReadAvailable(connection, now) == ReadOutcome::kClosed) closed = true;
  return TakeMessages(connection, Direction::kToClient, now);
}

}  // namespace chat::testing
