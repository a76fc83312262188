// chatclient's part of each pass: the network step, the window step, the goodbye, and the
// program that plugs them into the frame.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "client/client_state.h"
#include "core/frame.h"

namespace chat::client {

// The client's lag banner.
inline constexpr std::array<std::string_view, 3> kClientBanner = {"#######", "#NoFPS#", "#######"};

// While connected, with what the pass's wait found of the connection: its queue flushed and
// what arrived read, every whole message in order to HandleIncoming; a host that closed or
// reset the connection (with nothing left to read) gives a red line and the leave.
void ClientNetworkStep(ClientState& state, std::span<const SocketInterest> answer);
// Takes at most one window event and dispatches it; false when the loop is to end.
bool ClientWindowStep(ClientState& state);
// On closing the window while connected: a green line, "BOOT|CLIENT_EXIT" and a short wait
// so the order can leave. Nothing while not connected.
void SayGoodbye(ClientState& state);

// The client's window, steps, network release and banner for the frame. Refers to `state`,
// which must outlive it.
Program MakeClientProgram(ClientState& state);

// The whole client run on the given window and platform; the exit code, always 0.
int RunClient(Window& window, Platform platform);

}  // namespace chat::client
