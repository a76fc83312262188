// What the host sends a joined client: its orders ("BOOT") and the chat lines ("COLOR").
#pragma once

#include <string_view>

#include "client/client_state.h"

namespace chat::client {

// Acts on one received message: logs one line for it (none for the notice about oneself),
// leaves on the host's four closing orders, forgets the own name after a refused login and
// lists every other announced participant. Nothing in the text can fail it.
void HandleIncoming(ClientState& state, std::string_view message);

}  // namespace chat::client
