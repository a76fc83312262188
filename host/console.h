// The operator's actions: opening and closing the server, host lines to all or to one
// participant, kicking, and the goodbye when the window closes.
#pragma once

#include <cstdint>
#include <string_view>

#include "host/host_state.h"

namespace chat {

// Opens the server on the port field's number (its low 16 bits) and switches the window to
// the open set. False when the server cannot be opened: the error box has been shown and
// the program is to end.
bool OpenHostServer(HostState& host);
// Sends every participant the close order, closes all connections and the listener, forgets
// every participant and switches the window back to the closed set.
void CloseHostServer(HostState& host);
// The operator's line to every participant, then to the log.
void BroadcastHostLine(HostState& host, std::string_view text);
// The input field's line (after Crazy-Speech where ticked) to all or to the chosen
// recipient. A line holding "|", or one to nobody chosen, is not sent and stays in the field.
void SendHostLine(HostState& host);
// Sends the kick order to the participant selected in the client list and forgets it;
// nothing happens when none is selected.
void KickSelectedClient(HostState& host);
// While the server is open: tells every participant that the host ends, then waits a moment
// so the orders can leave.
void SayGoodbye(HostState& host);

}  // namespace chat
