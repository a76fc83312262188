// The join procedure, run to its end inside one pass, and the leave.
#include "client/join.h"

#include <string>
#include <vector>

#include "client/client_connection.h"
#include "client/client_window.h"
#include "client/kept_settings.h"
#include "client/rejoin.h"
#include "core/bounded_wait.h"
#include "core/chat_input.h"
#include "core/connection.h"
#include "core/intake.h"
#include "core/protocol.h"
#include "core/text.h"

namespace chat::client {
namespace {

constexpr std::string_view kLeftLine = "Die Verbindung wurde getrennt!";

// The controls usable only while joined, in the order they switch.
constexpr int kChatControls[] = {kInputField,  kSendButton,  kCrazySpeechBox,
                                 kToAllOption, kToOneOption, kRecipientCombo};

// The window's fields as they stand go into both outcome lines.
std::string OutcomeLine(bool succeeded, std::string_view address, std::string_view port) {
  std::string line =
      succeeded ? "Konnte Verbindung zu Server " : "Konnte keine Verbindung zu Server ";
  line += address;
  line += " bei Port ";
  line += port;
  line += " aufbauen!";
  return line;
}

std::string ConnectingLine(std::string_view address, std::string_view port) {
  return "Verbinde mit Server " + std::string(address) + " bei Port " + std::string(port) + " ...";
}

void SwitchJoinedControls(Window& window, bool joined) {
  window.SetText(kJoinButton, joined ? "Close connection" : "Join");
  window.SetEnabled(kAddressField, !joined);
  window.SetEnabled(kPortField, !joined);
  SetControlsEnabled(window, kChatControls, joined);
}

// Up to kJoinWaitLimit polls for the request "DATA?", each after a short pause; answers it
// with the login reply. Messages before the request are dropped; those after it stay for
// the main loop. True when answered within the limit.
bool AwaitDataRequest(ClientState& state) {
  const Clock& clock = state.frame.platform.clock;
  bool answered = false;
  return WaitPolls(clock, kJoinWaitLimit, kJoinPollPauseMs, [&] {
    const uint32_t now = clock.tickCount();
    ReadAvailable(state.connection, now);
    std::string message;
    // One message at a time, and none past the request: what the host sends after it (the
    // introductions) must stay in the stream for the main loop to show.
    while (!answered && TakeOneMessage(state.connection, Direction::kToClient, now, message)) {
      if (!SameText(message, kDataRequest)) continue;
      SendToHost(state, LoginReplyMessage(state.ownName, state.ownColour,
                                          state.frame.platform.net.computerName(),
                                          state.frame.ownAddressText));
      answered = true;
    }
    return answered;
  });
}

}  // namespace

void HandleJoinButton(ClientState& state) {
  if (state.rejoin.pending) {
    StopRejoin(state);
    return;
  }
  if (!state.connected) {
    JoinServer(state);
    RefreshRecipients(state.frame.window, state.peers);
    state.frame.window.SelectEntry(kRecipientCombo, 1);
    return;
  }
  SendToHost(state, kClientCloseOrder);
  // The goodbye goes behind what still waits; it is not worth a frozen window.
  FlushFor(state.connection, kGoodbyePauseMs, state.frame.platform.clock, false);
  LogLine(state, kLeftLine, kRed200, true);
  LeaveServer(state);
}

void JoinServer(ClientState& state) {
  Window& window = state.frame.window;
  // Escape, closing the box and an empty or blank name cancel: nothing asked, nothing
  // connected, nothing logged, and the last name stays the next preset.
  const std::string name = window.AskName(kNameBoxTitle, kNameBoxPrompt, state.ownName);
  if (IsBlank(name)) return;
  state.ownName = name;
  // A "|" in the name would shift the fields of every message that carries it.
  if (HoldsSeparator(state.ownName)) {
    LogLine(state, kSeparatorRefusal, kRed200, false);
    return;
  }
  state.ownColour = window.ChooseColour(state.colourPreset);
  if (state.ownColour >= 0) state.colourPreset = state.ownColour;
  LogIn(state, false);
}

bool LogIn(ClientState& state, bool again) {
  Window& window = state.frame.window;
  const std::string portText = window.Text(kPortField);
  const std::string address = window.Text(kAddressField);
  const auto port = static_cast<uint16_t>(static_cast<uint32_t>(ParseDecimal(portText)));
  // The connect blocks the window for up to its time limit; the user sees what it tries.
  LogLine(state, again ? kRejoinLine : ConnectingLine(address, portText), kWhite, true);
  window.Repaint();
  state.connection = Connection{};
  state.connection.id = OpenConnection(address, port);
  if (state.connection.id == 0) {
    // A try again is told by its one line; a host that is still away is no news.
    if (!again) LogLine(state, OutcomeLine(false, address, portText), kRed200, true);
    return false;
  }
  if (!AwaitDataRequest(state)) {
    if (!again) LogLine(state, OutcomeLine(false, address, portText), kRed200, true);
    CloseConnection(state.connection);
    return false;
  }
  state.connected = true;
  SwitchJoinedControls(window, true);
  LogLine(state, OutcomeLine(true, address, portText), kGreen200, true);
  KeepJoinSettings(state);
  // Away from "Close connection", which a typed space would press.
  window.SetFocus(kInputField);
  return true;
}

void LeaveServer(ClientState& state) {
  // The number may be handed out again at once, even to the window toolkit's own socket.
  CloseConnection(state.connection);
  SwitchJoinedControls(state.frame.window, false);
  // As at start, the field stays usable, and the focus leaves the "Join" button.
  state.frame.window.SetEnabled(kInputField, true);
  state.frame.window.SetFocus(kInputField);
  state.connected = false;
}

}  // namespace chat::client
