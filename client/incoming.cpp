// The dispatch of received messages by their kind and, for the host's orders, by the order.
#include "client/incoming.h"

#include <string>

#include "client/client_window.h"
#include "client/join.h"
#include "client/rejoin.h"
#include "client/room.h"
#include "core/control_table.h"
#include "core/protocol.h"
#include "core/text.h"

namespace chat::client {
namespace {

void ServerClosed(ClientState& state, std::string_view) {
  LogLine(state, "Der Server wurde geschlossen, die Verbindung getrennt!", kRed200, true);
  LeaveServer(state);
}

void Kicked(ClientState& state, std::string_view) {
  LogLine(state, "Du wurdest vom Host gekickt! Bestimmt nich ohne Grund...", kRed200, true);
  LeaveServer(state);
}

void ServerEnded(ClientState& state, std::string_view) {
  LogLine(state, "Der Host hat das Programm und damit den Server beendet!", kRed200, true);
  LeaveServer(state);
  // It may be started again: a restart of the host is what the rejoin is for.
  StartRejoin(state);
}

void PeerJoined(ClientState& state, std::string_view message) {
  const ClientNewNotice notice = ReadClientNew(message);
  NotePresent(state, notice.name, notice.address, notice.colour);
}

void PeerDeparted(ClientState& state, std::string_view message) {
  NoteDeparted(state, MessageField(message, 3));
}

void NameTaken(ClientState& state, std::string_view message) {
  LogLine(state,
          "Der Name " + MessageField(message, 3) + " existiert schon! Anmeldung fehlgeschlagen!",
          kRed200, true);
  LeaveServer(state);
  // So that the next name box opens empty.
  state.ownName.clear();
}

// The own lines come back as "name: ", "name->" or, to the own label, "name-Personal: ".
bool WrittenBy(const ClientState& state, std::string_view displayText) {
  const std::string name = OwnNameAsShown(state);
  if (name.empty() || !displayText.starts_with(name)) return false;
  const std::string_view rest = displayText.substr(name.size());
  return rest.starts_with(": ") || rest.starts_with("->") || rest.starts_with("-Personal: ");
}

using OrderHandler = void (*)(ClientState& state, std::string_view message);

// The host's orders, tested in this order against field 2. Departures come only from a host
// of ours on the dialect: on the old wire they are orders like any unknown one.
constexpr struct {
  std::string_view order;
  OrderHandler handler;
  bool dialectOnly = false;
} kOrders[] = {
    {kServerClose, ServerClosed},        {kClientKick, Kicked},
    {kServerExit, ServerEnded},          {kClientNew, PeerJoined},
    {kClientDouble, NameTaken},          {kClientLeft, PeerDeparted, true},
    {kClientKicked, PeerDeparted, true}, {kClientLost, PeerDeparted, true},
};

void HandleOrder(ClientState& state, std::string_view message) {
  const std::string order = MessageField(message, 2);
  for (const auto& row : kOrders) {
    if (row.dialectOnly && !state.connection.framedIn) continue;
    if (SameText(order, row.order)) return row.handler(state, message);
  }
  LogLine(state, "BOOT-Order unknown! -> " + order, kRed200, true);
}

}  // namespace

void HandleIncoming(ClientState& state, std::string_view message) {
  const std::string kind = MessageField(message, 1);
  if (SameText(kind, kBoot)) {
    HandleOrder(state, message);
  } else if (SameText(kind, kColor)) {
    ColorLine line = ReadColorLine(message);
    // On the dialect the line may hold the separator: it is all behind the colour.
    if (state.connection.framedIn) line.displayText = MessageRest(message, 3);
    LogLine(state, line.displayText, line.colour, true);
    if (!WrittenBy(state, line.displayText)) {
      AnnounceArrival(state.frame.window, kReadAloudBox, line.displayText);
    }
  } else if (state.connection.framedIn && SameText(kind, kOperator)) {
    LogOperatorLine(state, MessageRest(message, 2));
  } else {
    LogLine(state, "Error in Message!", kRed200, true);
  }
}

}  // namespace chat::client
