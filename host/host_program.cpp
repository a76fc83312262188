// The host's dispatch of network and window events, and its run inside the frame.
#include "host/host_program.h"

#include <algorithm>
#include <utility>

#include "core/server_network.h"
#include "core/window_routes.h"
#include "host/console.h"
#include "host/delivery.h"
#include "host/discovery.h"
#include "host/host_window.h"
#include "host/login.h"
#include "host/relay.h"

namespace chat {
namespace {

// A newcomer's bytes are its login's until its reply has been taken.
void HandleData(HostState& state, ConnectionId connection) {
  if (!HandleLoginData(state, connection)) HandleClientData(state, connection);
}

void HandleLost(HostState& state, ConnectionId connection) {
  HandleLoginLost(state, connection);
  HandleConnectionLost(state, connection);
}

// What the other network events start, with the event's connection.
constexpr struct {
  NetworkEvent event;
  void (*handler)(HostState& state, ConnectionId connection);
} kNetworkHandlers[] = {
    {kDataPending, HandleData},
    {kConnectionLost, HandleLost},
};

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
constexpr WindowRoute<HostState> kWindowRoutes[] = {
    {WindowEvent::Kind::kControl, kServerButton, ToggleServer},
    {WindowEvent::Kind::kControl, kSendButton, SendLine},
    {WindowEvent::Kind::kControl, kKickButton, Kick},
    {WindowEvent::Kind::kShortcut, kReturnShortcut, SendLine},
    {WindowEvent::Kind::kResize, 0, Resize},
    {WindowEvent::Kind::kClose, 0, Goodbye},
};

}  // namespace

void HostNetworkStep(HostState& state, std::span<const SocketInterest> answer) {
  if (!state.serverOpen) return;
  AnswerQuestions(state, answer);
  // The step's sends are handed over together, on several cores where there are some. A pass
  // whose wait heard nothing sends at most for timed work, as it comes: holding would cost
  // two walks over the table for nothing.
  const bool heard =
      std::ranges::any_of(answer, [](const SocketInterest& s) { return s.readable || s.writable; });
  if (heard) HoldSends(state.server);
  TakeAnswer(state.server, answer);
  // Timed work first: the logins' due steps are no event of the pass.
  AdvanceLogins(state);
  const Clock& clock = state.frame.platform.clock;
  NetworkEvent event = PollServer(state.server, clock.tickCount());
  // Newcomers go into their logins as they come, so that a crowd at the door keeps nobody's
  // line waiting; the table's size bounds them.
  while (event == kNewConnection) {
    HandleNewConnection(state, EventConnection(state.server));
    event = PollServer(state.server, clock.tickCount());
  }
  const ConnectionId connection = EventConnection(state.server);
  for (const auto& row : kNetworkHandlers) {
    if (row.event == event) row.handler(state, connection);
  }
  FlushHeldSends(state.server);
  BoundAllQueues(state);
}

uint32_t HostNextDueIn(HostState& state) {
  if (!state.serverOpen) return kNeverDue;
  const uint32_t now = state.frame.platform.clock.tickCount();
  return std::min(NextHeldMessageDue(state.server, now), NextLoginDueIn(state, now));
}

bool HostWindowStep(HostState& state) {
  const WindowEvent event = state.frame.window.NextEvent();
  // Most passes have no window event, and nothing to send for it.
  if (event.kind == WindowEvent::Kind::kNone) return true;
  HoldSends(state.server);
  const bool goOn = RouteWindowEvent<HostState>(kWindowRoutes, state, event);
  FlushHeldSends(state.server);
  return goOn;
}

Program MakeHostProgram(HostState& state) {
  Program program;
  program.openWindow = [&state] { OpenHostWindow(state.frame.window); };
  program.networkStep = [&state](std::span<const SocketInterest> answer) {
    HostNetworkStep(state, answer);
  };
  program.windowStep = [&state] { return HostWindowStep(state); };
  program.releaseNetwork = [&state] {
    CloseServer(state.server);
    CloseDiscovery(state);
    state.serverOpen = false;
  };
  program.banner = kHostBanner;
  program.waitSockets = [&state](std::vector<SocketInterest>& sockets) {
    if (!state.serverOpen) return;
    AppendWaitSockets(state.server, sockets);
    AppendDiscoverySocket(state, sockets);
  };
  program.nextDueIn = [&state] { return HostNextDueIn(state); };
  return program;
}

int RunHost(Window& window, Platform platform) {
  HostState state(window, std::move(platform));
  const Program program = MakeHostProgram(state);
  return RunProgram(state.frame, program);
}

}  // namespace chat
