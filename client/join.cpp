// The join procedure, advanced pass by pass, and the leave.
#include "client/join.h"

#include <string>
#include <vector>

#include "client/client_connection.h"
#include "client/client_window.h"
#include "client/kept_settings.h"
#include "client/rejoin.h"
#include "client/room.h"
#include "core/chat_input.h"
#include "core/connection.h"
#include "core/intake.h"
#include "core/protocol.h"
#include "core/text.h"
#include "platform/display_colour.h"
#include "platform/net.h"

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

// The fields a join reads, and the search that fills them.
constexpr int kJoinFields[] = {kAddressField, kPortField, kSearchButton, kFoundHosts};

void SwitchJoinedControls(Window& window, bool joined) {
  window.SetText(kJoinButton, joined ? "Close connection" : "Join");
  SetControlsEnabled(window, kJoinFields, !joined);
  SetControlsEnabled(window, kChatControls, joined);
}

// Takes what the host sent, one message at a time until the request "DATA?", and answers
// it with the login reply. Messages before the request are dropped; those after it (the
// introductions) stay in the stream for the main loop to show. True once answered.
bool TakeDataRequest(ClientState& state, uint32_t now) {
  ReadAvailable(state.connection, now);
  std::string message;
  while (TakeOneMessage(state.connection, Direction::kToClient, now, message)) {
    if (!SameText(message, kDataRequest)) continue;
    QueueSend(state.connection, DialectLoginReplyMessage(state.ownName, state.ownColour,
                                                         state.frame.platform.net.computerName(),
                                                         state.frame.ownAddressText));
    state.dialectAsked = true;
    return true;
  }
  return false;
}

void FinishJoin(ClientState& state, bool joined) {
  Window& window = state.frame.window;
  const bool again = state.join.again;
  state.join = JoinRun{};
  const std::string portText = window.Text(kPortField);
  const std::string address = window.Text(kAddressField);
  if (joined) {
    state.connected = true;
    SwitchJoinedControls(window, true);
    LogLine(state, OutcomeLine(true, address, portText), kGreen200, true);
    KeepJoinSettings(state);
    // Away from "Close connection", which a typed space would press.
    window.SetFocus(kInputField);
  } else {
    CloseConnection(state.connection);
    // A try again is told by its one line; a host that is still away is no news.
    if (!again) LogLine(state, OutcomeLine(false, address, portText), kRed200, true);
    SwitchJoinedControls(window, false);
    window.SetEnabled(kInputField, true);
  }
  if (again) RejoinTried(state, joined);
}

}  // namespace

ColourNumber ColourPreset(const ClientState& state) {
  uint32_t turn = 0;
  for (const char c : state.ownName) turn += static_cast<unsigned char>(c);
  return FreePaletteColour(state.peerColours, turn);
}

void HandleJoinButton(ClientState& state) {
  // "Close connection" while a join or a rejoin runs: it stops, and nothing else happens.
  if (Joining(state) || state.rejoin.pending) {
    CancelJoin(state);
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
  // The colour chosen last time, or else a palette colour nobody present is drawn near.
  const ColourNumber preset = state.colourPreset >= 0 ? state.colourPreset : ColourPreset(state);
  state.ownColour = window.ChooseColour(preset);
  if (state.ownColour >= 0) state.colourPreset = state.ownColour;
  StartLogIn(state, false);
}

void StartLogIn(ClientState& state, bool again) {
  Window& window = state.frame.window;
  const std::string portText = window.Text(kPortField);
  const std::string address = window.Text(kAddressField);
  const auto port = static_cast<uint16_t>(static_cast<uint32_t>(ParseDecimal(portText)));
  LogLine(state, again ? kRejoinLine : ConnectingLine(address, portText), kWhite, true);
  window.Repaint();
  state.connection = Connection{};
  state.dialectAsked = false;
  state.connection.id = NetStartConnect(address, port);
  state.join = JoinRun{JoinStep::kConnecting, again, state.frame.platform.clock.tickCount()};
  if (state.connection.id == 0) {
    FinishJoin(state, false);
    return;
  }
  // The button cancels; the fields stay as they are tried.
  window.SetText(kJoinButton, "Close connection");
  SetControlsEnabled(window, kJoinFields, false);
}

bool Joining(const ClientState& state) { return state.join.step != JoinStep::kNone; }

void AdvanceJoin(ClientState& state) {
  const uint32_t now = state.frame.platform.clock.tickCount();
  JoinRun& join = state.join;
  if (join.step == JoinStep::kConnecting) {
    switch (NetConnectProgress(state.connection.id)) {
      case ConnectProgress::kPending:
        if (now - join.since >= static_cast<uint32_t>(kConnectTimeoutMs)) FinishJoin(state, false);
        return;
      case ConnectProgress::kFailed:
        FinishJoin(state, false);
        return;
      case ConnectProgress::kConnected:
        join.step = JoinStep::kAwaitingRequest;
        join.since = now;
        break;
    }
  }
  if (now - join.since > kRequestWaitMs) {
    FinishJoin(state, false);
  } else if (TakeDataRequest(state, now)) {
    FinishJoin(state, true);
  } else if (state.connection.broken || state.connection.peerClosed) {
    FinishJoin(state, false);
  }
}

uint32_t JoinDueIn(const ClientState& state) {
  if (!Joining(state)) return kNeverDue;
  const uint32_t limit = state.join.step == JoinStep::kConnecting
                             ? static_cast<uint32_t>(kConnectTimeoutMs)
                             : kRequestWaitMs + 1;
  const uint32_t spent = state.frame.platform.clock.tickCount() - state.join.since;
  return spent >= limit ? 0 : limit - spent;
}

void CancelJoin(ClientState& state) {
  if (!Joining(state)) return;
  state.join = JoinRun{};
  LeaveServer(state);
}

void LeaveServer(ClientState& state) {
  // The number may be handed out again at once, even to the window toolkit's own socket.
  CloseConnection(state.connection);
  state.dialectAsked = false;
  SwitchJoinedControls(state.frame.window, false);
  // As at start, the field stays usable, and the focus leaves the "Join" button.
  state.frame.window.SetEnabled(kInputField, true);
  state.frame.window.SetFocus(kInputField);
  state.connected = false;
  ForgetMembers(state);
}

}  // namespace chat::client
