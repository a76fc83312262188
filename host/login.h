// The login handshake: asks a newcomer for its data, refuses a taken name, and introduces
// everybody to everybody.
#pragma once

#include <cstdint>

#include "core/server_network.h"
#include "host/host_state.h"

namespace chat {

constexpr int kLoginWaitLimit = 200;           // the wait fails once its poll count exceeds this
constexpr uint32_t kLoginPollPauseMs = 1;      // before each poll of the wait
constexpr uint32_t kIntroductionPauseMs = 99;  // before each introduction sent to the newcomer

// Runs the whole handshake for a connection just accepted, inside the caller's pass: the
// newcomer is admitted into the client list, or its entry is removed again. The wait looks
// at the newcomer's connection alone; other connections' data and newcomers stay queued.
void HandleNewConnection(HostState& host, ConnectionId connection);
// A name the host turns away like a taken one: held by another entry of the list (the
// newcomer's own entry counts once), empty, or the operator's "Host" in any letter case.
bool NameIsRefused(const ClientList& clients, std::string_view name);

}  // namespace chat
