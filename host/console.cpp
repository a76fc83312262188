// The operator's actions, each run to its end inside one pass.
#include "host/console.h"

#include <optional>
#include <string>

#include "core/chat_input.h"
#include "core/chat_log.h"
#include "core/protocol.h"
#include "core/text.h"
#include "host/delivery.h"
#include "host/discovery.h"
#include "host/host_window.h"

namespace chat {
namespace {

constexpr std::string_view kNoRecipient = "Kein Empfänger ausgewählt!";

// The controls that are usable only while the server is open, in the order they switch.
constexpr int kChatControls[] = {kInputField,     kSendButton,  kClientListBox, kKickButton,
                                 kRecipientCombo, kToAllOption, kToOneOption,   kCrazySpeechBox};

void Log(HostState& host, std::string_view text, ColourNumber colour, bool stamped) {
  AppendLogLine(host.frame.window, host.frame.platform.clock, text, colour, stamped);
}

// The operator's own line, "Host" drawn as the operator's mark.
void LogOperator(HostState& host, std::string_view line) {
  // The name is passed separately and cut from the front, so `line` must begin with it; substr
  // throws on a line shorter than the name.
  AppendOperatorLogLine(host.frame.window, host.frame.platform.clock, kHostName,
                        line.substr(kHostName.size()), kHostColour, true);
}

// The port field is locked while the chat controls are usable, so its text still names the open
// port when CloseHostServer logs it.
void SwitchChatControls(Window& window, bool open) {
  window.SetText(kServerButton, open ? "Close Server" : "Host");
  window.SetEnabled(kPortField, !open);
  SetControlsEnabled(window, kChatControls, open);
}

// The entry at a selected position, or null when nothing valid is selected.
const ClientEntry* SelectedClient(const HostState& host, int selection) {
  // The negative test comes first, since the cast would turn -1 into a huge index. A selected
  // position is used directly as an index into the participants, so the list box and the recipient
  // box must show them in the same order; hence the refresh after each change here. The pointer
  // holds only until the list changes.
  if (selection < 0 || static_cast<std::size_t>(selection) >= host.clients.size()) return nullptr;
  return &host.clients[static_cast<std::size_t>(selection)];
}

}  // namespace

bool OpenHostServer(HostState& host) {
  Window& window = host.frame.window;
  const std::string portText = window.Text(kPortField);
  // The casts keep the low 16 bits: 65537 becomes 1 and -1 becomes 65535.
  const auto port = static_cast<uint16_t>(static_cast<uint32_t>(ParseDecimal(portText)));
  // A result of 0 means failure. Returning here leaves the controls and `serverOpen` as they were,
  // since both change only after success.
  if (OpenServer(host.server, port) == 0) {
    ReportFatalError(window, "Server - " + portText + " - 0");
    return false;
  }
  OpenDiscovery(host, port);
  SwitchChatControls(window, true);
  host.serverOpen = true;
  Log(host, "Server Port-" + portText + " opened", kGreen200, true);
  RefreshClientViews(host.clients, window);
  return true;
}

void CloseHostServer(HostState& host) {
  Window& window = host.frame.window;
  // The order must be queued and flushed before CloseServer ends the connections that carry it.
  SendNowToAll(host, kServerCloseOrder);
  // Hands over what the kernel takes at once; nobody waits for a closing server.
  FlushAllFor(host.server, 0, host.frame.platform.clock);
  CloseServer(host.server);
  CloseDiscovery(host);
  host.clients.clear();
  SwitchChatControls(window, false);
  host.serverOpen = false;
  Log(host, "Server Port-" + window.Text(kPortField) + " closed", kRed200, true);
  RefreshClientViews(host.clients, window);
}

void BroadcastHostLine(HostState& host, std::string_view text) {
  // Built once, so that both wire forms and the log carry the same line.
  const std::string line = HostPublicLine(text);
  SendInTurnToAllBy(host, ColorMessage(kHostColour, line), OperatorMessage(line));
  LogOperator(host, line);
}

void SendHostLine(HostState& host) {
  Window& window = host.frame.window;
  const std::optional<std::string> typed =
      TakeTypedLine(window, host.frame.platform.clock, host.frame.random, kInputRow);
  if (!typed) return;
  const std::string& text = *typed;
  if (window.IsChecked(kToAllOption)) {
    BroadcastHostLine(host, text);
  } else {
    const ClientEntry* recipient = SelectedClient(host, window.SelectedEntry(kRecipientCombo));
    if (recipient == nullptr) {
      Log(host, kNoRecipient, kRed200, false);
      return;
    }
    const std::string line = HostPersonalLine(text);
    // One recipient gets one form, chosen by what its connection speaks; a line to all hands over
    // both forms instead.
    SendInTurn(host, recipient->connectionId,
               SpeaksDialect(host, recipient->connectionId) ? OperatorMessage(line)
                                                            : ColorMessage(kHostColour, line));
    // The log shows the echo with the recipient's name, not the line that was sent.
    LogOperator(host, PersonalEcho(kHostName, recipient->name, text));
  }
  window.SetText(kInputField, "");
  window.SetFocus(kInputField);
}

// `kicked` points into the participant list, so whatever needs its name, colour or connection has
// to come before the erase. The order is sent before the connection is marked to close once
// flushed, so that it can still leave.
void KickSelectedClient(HostState& host) {
  const int selection = host.frame.window.SelectedEntry(kClientListBox);
  const ClientEntry* kicked = SelectedClient(host, selection);
  if (kicked == nullptr) return;
  SendNow(host, kicked->connectionId, kKickOrder);
  // A kicked participant that ignores the order cannot stay.
  CloseWhenFlushed(host.server, kicked->connectionId);
  Log(host, "Client " + kicked->name + " - " + FormatDecimal(kicked->connectionId) + " kicked",
      kicked->colour, false);
  // Both texts are built now because the erase below ends the entry they take the name from.
  const std::string told = ColorMessage(kNoticeColour, KickedNotice(kicked->name));
  const std::string gone = KickedEvent(kicked->name);
  // SelectedClient has already checked the position, so the iterator is valid.
  host.clients.erase(host.clients.begin() + selection);
  RefreshClientViews(host.clients, host.frame.window);
  SendInTurnToAll(host, told);
  // The first form is empty because the coloured notice has just gone out to all; only the event
  // is added here.
  SendInTurnToAllBy(host, "", gone);
}

void SayGoodbye(HostState& host) {
  if (!host.serverOpen) return;
  Log(host, "Verabschieden...", kGreen200, true);
  SendNowToAll(host, kServerExitOrder);
  // Unlike the flush in CloseHostServer, which has a limit of 0, this one may take up to the
  // pause. The connections and `serverOpen` are left as they are.
  FlushAllFor(host.server, kGoodbyePauseMs, host.frame.platform.clock);
}

}  // namespace chat
