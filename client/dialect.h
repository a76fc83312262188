// The client's side of the switch to the dialect: its login reply asked for it, and the
// host's first bytes behind "DATA?" tell whether the host is one of ours.
#pragma once

#include "client/client_state.h"

namespace chat::client {

// Looks at the front of what the host sent while the answer to the reply is still open: the
// offer is taken and answered, and the connection speaks the dialect from right behind it;
// anything else means a host of the old kind, and the connection stays on the old wire.
// False while the bytes there may still become the offer: nothing is to be taken yet. A
// message taken on the old wire meanwhile settles it too (the caller clears the ask).
bool SettleDialect(ClientState& state);

}  // namespace chat::client
