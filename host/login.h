// The login handshake: asks a newcomer for its data, refuses a taken name, and introduces
// everybody to everybody, one step per pass as the clock makes it due.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/server_network.h"
#include "host/host_state.h"

namespace chat {

// A connection just accepted: "DATA?" goes out and its login starts. The newcomer joins the
// client list only once its reply has been read and its name is free.
void HandleNewConnection(HostState& host, ConnectionId connection);
// Takes every login one step on where the clock or the newcomer's bytes allow it: a reply is
// read from that newcomer alone when the pass's wait said it has bytes, introductions go out
// one pause apart. Logins whose
// newcomer has gone (left, kicked, server closed) end without a word.
void AdvanceLogins(HostState& host);
// Data on a connection whose reply is awaited is its login's: taken now; true then, false
// for any other connection.
bool HandleLoginData(HostState& host, ConnectionId connection);
// The connection was lost: a login still waiting for its reply fails; one that introduces
// ends (the departure itself is the relay's).
void HandleLoginLost(HostState& host, ConnectionId connection);
// Milliseconds until some login's next step is due; kNeverDue when none runs.
uint32_t NextLoginDueIn(const HostState& host, uint32_t now);
// A name the host turns away like a taken one: held by another entry of the list, or one
// that an old peer could not tell from it (the newcomer's own entry counts once), empty,
// or one that reads as the operator's.
bool NameIsRefused(const ClientList& clients, std::string_view name);
// A name whose lines would pass for the operator's or break the log's "name: text" form:
// holding ": " or "->", or, once what shows nothing (control characters, soft hyphen, blanks,
// zero-width marks) is dropped, "Host" in any letter case, alone or ahead of a mark, also
// in the nearest letters of look-alikes ("Ｈｏｓｔ").
bool ReadsAsOperator(std::string_view name);

}  // namespace chat
