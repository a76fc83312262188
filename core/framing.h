// Where one message ends in a received stream. Nothing on the wire marks the end of a
// message, but every message starts with a keyword and every "|" separates fields, so a
// message's last field ends where the next message's keyword begins.
#pragma once

#include <cstddef>
#include <string_view>

namespace chat {

// Who reads the stream: the keywords differ.
enum class Direction {
  kToHost,    // "MESSAGE|", "MESSAGE_PERSONAL|", "BOOT|"
  kToClient,  // "COLOR|", "BOOT|", "DATA?"
};

enum class FrontState {
  kWhole,       // the next message's keyword follows: this one is complete
  kOpenEnd,     // all fields are there; the last one runs to the end of what arrived
  kIncomplete,  // the stream ends inside the keyword or before the message's last field
};

struct FrontMessage {
  std::size_t length = 0;  // bytes of the first message (kWhole, kOpenEnd), else the stream's
  FrontState state = FrontState::kIncomplete;
};

// The first message of a non-empty stream. A stream that does not start with a keyword is
// one message up to where a keyword begins after a "|", or to its end.
FrontMessage MeasureFront(std::string_view stream, Direction direction);
// The rest of a message whose start has gone: up to where a keyword begins after a "|"
// (kWhole; length 0 when the stream starts with a message), else all of it (kOpenEnd).
FrontMessage MeasureRest(std::string_view stream, Direction direction);
// The same for the login reply, which has no keyword: four fields, the last ending where a
// keyword begins.
FrontMessage MeasureLoginReply(std::string_view stream);

}  // namespace chat
