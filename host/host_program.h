// chathost's part of each pass: the network step, the window step, and the program that
// plugs them into the frame.
#pragma once

#include <array>
#include <span>
#include <string_view>

#include "core/frame.h"
#include "host/host_state.h"

namespace chat {

// The host's lag banner, five lines of 11 characters.
inline constexpr std::array<std::string_view, 5> kHostBanner = {
    "###########", "#         #", "#  NoFPS  #", "#         #", "###########"};

// While the server is open, with what the pass's wait found of the host's sockets: the
// logins' due steps, every newcomer waiting at the door into its login, then one event of the
// server's poll and its dispatch.
void HostNetworkStep(HostState& state, std::span<const SocketInterest> answer);
// Milliseconds until the host has timed work: a held message or a login's step due;
// kNeverDue when none.
uint32_t HostNextDueIn(HostState& state);
// Takes at most one window event and dispatches it; false when the loop is to end.
bool HostWindowStep(HostState& state);

// The host's window, steps, network release and banner for the frame. Refers to `state`,
// which must outlive it.
Program MakeHostProgram(HostState& state);

// The whole host run on the given window and platform; the exit code, always 0.
int RunHost(Window& window, Platform platform);

}  // namespace chat
