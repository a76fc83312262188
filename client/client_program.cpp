// The client's dispatch of network and window events, and its run inside the frame.
#include "client/client_program.h"

#include <span>
#include <string>
#include <utility>

#include "client/client_connection.h"
#include "client/client_window.h"
#include "client/incoming.h"
#include "client/join.h"
#include "client/sending.h"
#include "core/connection.h"
#include "core/protocol.h"
#include "core/window_routes.h"
#include "platform/net.h"

namespace chat::client {
namespace {

constexpr std::string_view kLostLine = "Die Verbindung zum Server wurde unterbrochen!";

bool Join(ClientState& state, const WindowEvent&) {
  HandleJoinButton(state);
  return true;
}

bool Submit(ClientState& state, const WindowEvent&) {
  SubmitInputLine(state);
  return true;
}

bool Resize(ClientState& state, const WindowEvent& event) {
  LayOutClientWindow(state.frame.window, event.width, event.height);
  return true;
}

bool Goodbye(ClientState& state, const WindowEvent&) {
  SayGoodbye(state);
  return false;
}

// Events of other controls, other shortcuts and "nothing" find no row and change nothing.
constexpr WindowRoute<ClientState> kWindowRoutes[] = {
    {WindowEvent::Kind::kControl, kJoinButton, Join},
    {WindowEvent::Kind::kControl, kSendButton, Submit},
    {WindowEvent::Kind::kShortcut, kReturnShortcut, Submit},
    {WindowEvent::Kind::kResize, 0, Resize},
    {WindowEvent::Kind::kClose, 0, Goodbye},
};

}  // namespace

void ClientNetworkStep(ClientState& state) {
  if (!state.connected) return;
  Stream& stream = state.stream;
  const uint32_t now = state.frame.platform.clock.tickCount();
  if (HasBacklog(stream)) {
    SocketInterest room{state.connection, false, true, false};
    NetWaitReady(std::span<SocketInterest>(&room, 1), 0);
    if (room.writable) FlushSend(state.connection, stream);
  }
  if (PollConnection(state.connection) != kNoEvent) ReadAvailable(state.connection, stream, now);
  // Every whole message of what arrived, in order, in this pass.
  for (const std::string& message : TakeMessages(stream, Direction::kToClient, now)) {
    HandleIncoming(state, message);
    if (!state.connected) return;  // an order of the host ended the connection
  }
  if (stream.broken || (stream.peerClosed && stream.inbox.empty())) {
    LogLine(state, kLostLine, kRed200, true);
    LeaveServer(state);
  }
}

bool ClientWindowStep(ClientState& state) {
  return RouteWindowEvent<ClientState>(kWindowRoutes, state, state.frame.window.NextEvent());
}

void SayGoodbye(ClientState& state) {
  if (!state.connected) return;
  LogLine(state, "Verabschieden...", kGreen222, true);
  SendToHost(state, kClientExitOrder);
  FlushFor(state.connection, state.stream, kGoodbyePauseMs, state.frame.platform.clock, true);
}

Program MakeClientProgram(ClientState& state) {
  Program program;
  program.openWindow = [&state] { OpenClientWindow(state.frame.window); };
  program.networkStep = [&state] { ClientNetworkStep(state); };
  program.windowStep = [&state] { return ClientWindowStep(state); };
  // The socket library's clean-up would end the connection elsewhere; here it is closed
  // by hand, so that no descriptor outlives the program instance.
  program.releaseNetwork = [&state] {
    NetClose(state.connection);
    state.connection = 0;
    ResetStream(state.stream);
    state.connected = false;
  };
  program.banner = kClientBanner;
  program.waitSockets = [&state](std::vector<SocketInterest>& sockets) {
    if (state.connected) {
      sockets.push_back({state.connection, true, HasBacklog(state.stream), false});
    }
  };
  program.nextDueIn = [&state] {
    if (!state.connected) return kNeverDue;
    return HeldMessageDueIn(state.stream, Direction::kToClient,
                            state.frame.platform.clock.tickCount());
  };
  return program;
}

int RunClient(Window& window, Platform platform) {
  ClientState state(window, std::move(platform));
  const Program program = MakeClientProgram(state);
  return RunProgram(state.frame, program);
}

}  // namespace chat::client
