// Every message the host sends to a participant goes through here. A newcomer still hearing
// its introductions gets the room's traffic only after them, in its turn; the login's own
// messages and the orders after which nothing follows go out at once.
#pragma once

#include <string_view>

#include "core/connection.h"
#include "host/host_state.h"

namespace chat {

// In the participant's turn: to a newcomer still being introduced it waits behind the
// introductions and follows after one more pause; to everybody else it goes out now.
void SendInTurn(HostState& host, ConnectionId connection, std::string_view text);
// SendInTurn to every participant, in list order.
void SendInTurnToAll(HostState& host, std::string_view text);
// Now, also ahead of a newcomer's introductions: the login's own messages, and the kick and
// close orders, after which nothing follows.
void SendNow(HostState& host, ConnectionId connection, std::string_view text);
// SendNow to every participant, in list order.
void SendNowToAll(HostState& host, std::string_view text);
// True when the connection speaks the dialect (core/dialect.h).
bool SpeaksDialect(const HostState& host, ConnectionId connection);
// SendInTurn to every participant, in list order: `oldWire` to those on the old wire,
// `dialect` to those that speak the dialect; an empty text goes to nobody.
void SendInTurnToAllBy(HostState& host, std::string_view oldWire, std::string_view dialect);

// All the host keeps for its connections together stays below this: past it the connection
// with the most kept goes first, as lost.
constexpr std::size_t kAllQueuesLimit = 256 * 1024 * 1024;
void BoundAllQueues(HostState& host);

}  // namespace chat
