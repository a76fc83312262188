// The host's dispatch of network and window events, and its run inside the frame.
#include "host/host_program.h"

#include <utility>

#include "core/server_network.h"
#include "host/console.h"
#include "host/host_window.h"
#include "host/login.h"
#include "host/relay.h"

namespace chat {
namespace {

// What each network event starts, with the event's connection.
constexpr struct {
  int event;
  void (*handler)(HostState& state, ConnectionId connection);
} kNetworkHandlers[] = {
    {kNewConnection, HandleNewConnection},
    {kDataPending, HandleClientData},
    {kConnectionLost, HandleConnectionLost},
};

// A handler gives false when the loop is to end.
using WindowHandler = bool (*)(HostState& state, const WindowEvent& event);

bool ToggleServer(HostState& state, const WindowEvent&) {
  if (state.serverOpen) {
    CloseHostServer(state);
    return true;
  }
  return OpenHostServer(state);
}

bool SendLine(HostState& state, const WindowEvent&) {
  SendHostLine(state);
  return true;
}

bool Kick(HostState& state, const WindowEvent&) {
  KickSelectedClient(state);
  return true;
}

bool Resize(HostState& state, const WindowEvent& event) {
  LayOutHostWindow(state.frame.window, event.width, event.height);
  return true;
}

bool Goodbye(HostState& state, const WindowEvent&) {
  SayGoodbye(state);
  return false;
}

// Events of other controls, other shortcuts and "nothing" find no row and change nothing.
constexpr struct {
  WindowEvent::Kind kind;
  int id;  // control number or shortcut; not looked at for resize and close
  WindowHandler handler;
} kWindowHandlers[] = {
    {WindowEvent::Kind::kControl, kServerButton, ToggleServer},
    {WindowEvent::Kind::kControl, kSendButton, SendLine},
    {WindowEvent::Kind::kControl, kKickButton, Kick},
    {WindowEvent::Kind::kShortcut, kReturnShortcut, SendLine},
    {WindowEvent::Kind::kResize, 0, Resize},
    {WindowEvent::Kind::kClose, 0, Goodbye},
};

bool Matches(WindowEvent::Kind kind, int id, const WindowEvent& event) {
  if (kind != event.kind) return false;
  const bool carriesId =
      kind == WindowEvent::Kind::kControl || kind == WindowEvent::Kind::kShortcut;
  return !carriesId || id == event.id;
}

}  // namespace

void HostNetworkStep(HostState& state) {
  if (!state.serverOpen) return;
  const int event = PollServer(state.server);
  const ConnectionId connection = EventConnection(state.server);
  for (const auto& row : kNetworkHandlers) {
    if (row.event == event) row.handler(state, connection);
  }
}

bool HostWindowStep(HostState& state) {
  const WindowEvent event = state.frame.window.NextEvent();
  for (const auto& row : kWindowHandlers) {
    if (Matches(row.kind, row.id, event)) return row.handler(state, event);
  }
  return true;
}

Program MakeHostProgram(HostState& state) {
  Program program;
  program.openWindow = [&state] { OpenHostWindow(state.frame.window); };
  program.networkStep = [&state] { HostNetworkStep(state); };
  program.windowStep = [&state] { return HostWindowStep(state); };
  program.releaseNetwork = [&state] {
    CloseServer(state.server);
    state.serverOpen = false;
  };
  program.banner = kHostBanner;
  return program;
}

int RunHost(Window& window, Platform platform) {
  HostState state(window, std::move(platform));
  const Program program = MakeHostProgram(state);
  return RunProgram(state.frame, program);
}

}  // namespace chat
