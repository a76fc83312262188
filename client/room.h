// Who is present, as the host's events tell a client that speaks the dialect, and the
// operator's marked lines.
#pragma once

#include <string_view>

#include "client/client_state.h"

namespace chat::client {

// A participant has joined (or was present when we joined).
void NotePresent(ClientState& state, std::string_view name, std::string_view address,
                 ColourNumber colour);
// A participant has left, was kicked or was lost: it is no longer listed nor addressable.
void NoteDeparted(ClientState& state, std::string_view name);
// A line the host marked as the operator's own.
void LogOperatorLine(ClientState& state, std::string_view text);

}  // namespace chat::client
