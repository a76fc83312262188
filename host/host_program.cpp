// The host's dispatch of network and window events, and its run inside the frame.
#include "host/host_program.h"

#include <utility>

#include "core/server_network.h"
#include "host/host_window.h"

namespace chat {

void HostNetworkStep(HostState& state) {
  if (!state.serverOpen) return;
  const int event = PollServer(state.server);
  const ConnectionId connection = EventConnection(state.server);
  switch (event) {
    case kNewConnection:
      // TODO(host): the login handshake for `connection`.
      break;
    case kDataPending:
      // TODO(host): the relay of one message from `connection`.
      break;
    case kConnectionLost:  // the participant's entry stays until kicked or the server closes
    default:
      break;
  }
  (void)connection;
}

bool HostWindowStep(HostState& state) {
  Window& window = state.frame.window;
  const WindowEvent event = window.NextEvent();
  switch (event.kind) {
    case WindowEvent::Kind::kResize:
      LayOutHostWindow(window, event.width, event.height);
      return true;
    case WindowEvent::Kind::kClose:
      // TODO(host): the goodbye, which says nothing while the server is closed.
      return false;
    case WindowEvent::Kind::kControl:
    case WindowEvent::Kind::kShortcut:
      // TODO(host): the console actions of controls 1, 6, 9 and the Return shortcut.
      return true;
    case WindowEvent::Kind::kNone:
      break;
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
