// The relay of participants' messages: leave orders, lines to all and personal lines, and
// the departure of a participant whose connection was lost.
#pragma once

#include "core/server_network.h"
#include "host/host_state.h"

namespace chat {

// Takes the whole messages the connection has received and acts on each for its sender, in
// order. A message from a connection that holds no participant is taken and dropped: nothing
// is sent or logged.
void HandleClientData(HostState& host, ConnectionId connection);

// The connection was closed or broke: its participant, if it has one, is logged as lost and
// removed, so that it can join again under its name.
void HandleConnectionLost(HostState& host, ConnectionId connection);

}  // namespace chat
