// The client's dispatch of network and window events, and its run inside the frame.
#include "client/client_program.h"

#include <algorithm>
#include <span>
#include <string>
#include <utility>

#include "client/client_window.h"
#include "client/dialect.h"
#include "client/incoming.h"
#include "client/join.h"
#include "client/join_search.h"
#include "client/kept_settings.h"
#include "client/rejoin.h"
#include "client/sending.h"
#include "core/connection.h"
#include "core/protocol.h"
#include "core/window_routes.h"

namespace chat::client {
namespace {

constexpr std::string_view kLostLine = "Die Verbindung zum Server wurde unterbrochen!";

bool Join(ClientState& state, const WindowEvent&) {
  HandleJoinButton(state);
  return true;
}

bool Search(ClientState& state, const WindowEvent&) {
  StartHostSearch(state);
  return true;
}

bool ChooseHost(ClientState& state, const WindowEvent&) {
  ChooseFoundHost(state);
  return true;
}

// Escape stops a join that runs, as "Close connection" does; otherwise it does nothing.
bool Escape(ClientState& state, const WindowEvent&) {
  CancelJoin(state);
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
    {WindowEvent::Kind::kControl, kSearchButton, Search},
    {WindowEvent::Kind::kControl, kFoundHosts, ChooseHost},
    {WindowEvent::Kind::kEscape, 0, Escape},
    {WindowEvent::Kind::kShortcut, kReturnShortcut, Submit},
    {WindowEvent::Kind::kResize, 0, Resize},
    {WindowEvent::Kind::kClose, 0, Goodbye},
};

}  // namespace

void ClientNetworkStep(ClientState& state, std::span<const SocketInterest> answer) {
  AdvanceHostSearch(state, answer);
  if (!state.connected) {
    Joining(state) ? AdvanceJoin(state) : AdvanceRejoin(state);
    return;
  }
  Connection& connection = state.connection;
  const uint32_t now = state.frame.platform.clock.tickCount();
  Readiness ready;
  for (const SocketInterest& s : answer) {
    if (s.socket == connection.id) ready = Readiness{s.readable, s.writable};
  }
  Pump(connection, ready, now);
  // Every whole message of what arrived, in order, in this pass, once the wire is known.
  if (SettleDialect(state)) {
    const std::vector<std::string> messages = TakeMessages(connection, Direction::kToClient, now);
    // No offer comes behind a message of the old wire.
    if (!messages.empty()) state.dialectAsked = false;
    for (const std::string& message : messages) {
      HandleIncoming(state, message);
      if (!state.connected) return;  // an order of the host ended the connection
    }
  }
  if (connection.broken || (connection.peerClosed && connection.inbox.empty())) {
    LogLine(state, kLostLine, kRed200, true);
    LeaveServer(state);
    StartRejoin(state);
  }
}

bool ClientWindowStep(ClientState& state) {
  return RouteWindowEvent<ClientState>(kWindowRoutes, state, state.frame.window.NextEvent());
}

void SayGoodbye(ClientState& state) {
  if (!state.connected) return;
  LogLine(state, "Verabschieden...", kGreen222, true);
  SendToHost(state, kClientExitOrder);
  FlushFor(state.connection, kGoodbyePauseMs, state.frame.platform.clock, true);
}

Program MakeClientProgram(ClientState& state) {
  Program program;
  program.openWindow = [&state] {
    OpenClientWindow(state.frame.window);
    RestoreKeptSettings(state);
  };
  program.networkStep = [&state](std::span<const SocketInterest> answer) {
    ClientNetworkStep(state, answer);
  };
  program.windowStep = [&state] { return ClientWindowStep(state); };
  // The socket library's clean-up would end the connection elsewhere; here it is closed
  // by hand, so that no descriptor outlives the program instance.
  program.releaseNetwork = [&state] {
    CloseConnection(state.connection);
    state.connected = false;
    EndHostSearch(state);
  };
  program.banner = kClientBanner;
  program.waitSockets = [&state](std::vector<SocketInterest>& sockets) {
    if (state.join.step == JoinStep::kConnecting) {
      // A connect that completes makes its socket writable.
      sockets.push_back(SocketInterest{state.connection.id, false, true});
    } else if (state.connected || Joining(state)) {
      sockets.push_back(WaitInterest(state.connection));
    }
    if (state.search.socket != 0) sockets.push_back(SocketInterest{state.search.socket});
  };
  program.nextDueIn = [&state] {
    if (Joining(state)) return JoinDueIn(state);
    if (!state.connected) return std::min(RejoinDueIn(state), HostSearchDueIn(state));
    // The start of the offer waits for its rest alone.
    if (state.dialectAsked && SeeOffer(state.connection.inbox) == OfferSeen::kStart) {
      return kNeverDue;
    }
    return HeldMessageDueIn(state.connection, Direction::kToClient,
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
