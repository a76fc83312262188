// What the host does with one message of a participant, chosen by its first field.
#include "host/relay.h"

#include <string>
#include <vector>

#include "core/chat_log.h"
#include "core/control_table.h"
#include "core/encoding.h"
#include "core/intake.h"
#include "core/protocol.h"
#include "core/text.h"
#include "host/delivery.h"
#include "host/host_window.h"

namespace chat {
namespace {

using MessageHandler = void (*)(HostState& host, std::size_t sender, std::string_view message);
using NoticeOf = std::string (*)(std::string_view name);

void Log(HostState& host, std::string_view text, ColourNumber colour) {
  AppendLogLine(host.frame.window, host.frame.platform.clock, text, colour, true);
}

// Logs "Client <name> - <id><suffix>" in the participant's colour, forgets it and tells the
// others with the notice.
void Depart(HostState& host, std::size_t position, std::string_view suffix, NoticeOf notice,
            NoticeOf event) {
  const ClientEntry& entry = host.clients[position];
  // The participant said goodbye or is gone: nothing more goes to it.
  CloseSlotNow(host.server, entry.connectionId);
  Log(host,
      "Client " + entry.name + " - " + FormatDecimal(entry.connectionId) + std::string(suffix),
      entry.colour);
  const std::string told = ColorMessage(kNoticeColour, notice(entry.name));
  const std::string gone = event(entry.name);
  host.clients.erase(host.clients.begin() + static_cast<std::ptrdiff_t>(position));
  RefreshClientViews(host.clients, host.frame.window);
  SendInTurnToAll(host, told);
  SendInTurnToAllBy(host, "", gone);
}

void HandleBoot(HostState& host, std::size_t sender, std::string_view message) {
  static constexpr struct {
    std::string_view order;
    std::string_view suffix;
    NoticeOf notice;
    NoticeOf event;
  } kLeaveOrders[] = {
      {kClientClose, " disconnected", LeftNotice, LeftEvent},
      {kClientExit, " closed program", LeftNotice, LeftEvent},
  };
  const std::string order = MessageField(message, 2);
  for (const auto& leave : kLeaveOrders) {
    if (SameText(order, leave.order)) {
      Depart(host, sender, leave.suffix, leave.notice, leave.event);
      return;
    }
  }
  Log(host, "BOOT-Order unknown! -> " + order, kRed200);
}

// The text from field `n` on: a writer on the dialect may use the separator in it.
std::string TextFrom(const HostState& host, const ClientEntry& from, std::string_view message,
                     int n) {
  const Connection* c = ConnectionOf(host.server, from.connectionId);
  return c != nullptr && c->framedIn ? MessageRest(message, n) : MessageField(message, n);
}

// A display line to everybody: "|" in it reaches the old wire as a broken bar.
void SendLineToAll(HostState& host, ColourNumber colour, std::string_view line) {
  SendInTurnToAllBy(host, ColorMessage(colour, OldWireText(line)), ColorMessage(colour, line));
}

void SendLine(HostState& host, ConnectionId to, ColourNumber colour, std::string_view line) {
  const bool dialect = SpeaksDialect(host, to);
  SendInTurn(host, to, ColorMessage(colour, dialect ? std::string(line) : OldWireText(line)));
}

// A writer on the dialect hears once that some see its text changed: an old peer sees a "|"
// as a broken bar, and characters Windows-1252 lacks as their nearest letters.
void NoteChanges(HostState& host, ClientEntry& from, std::string_view text, bool toOldPeer) {
  const Connection* c = ConnectionOf(host.server, from.connectionId);
  if (from.toldOfChanges || !toOldPeer || c == nullptr || !c->framedIn) return;
  if (!HoldsSeparator(text) && FitsCp1252(text)) return;
  from.toldOfChanges = true;
  SendInTurn(host, from.connectionId, ColorMessage(kGreyNote, ChangedTextNote()));
}

bool AnyOldPeer(const HostState& host) {
  for (const ClientEntry& entry : host.clients) {
    if (!SpeaksDialect(host, entry.connectionId)) return true;
  }
  return false;
}

void RelayPublic(HostState& host, std::size_t sender, std::string_view message) {
  ClientEntry& from = host.clients[sender];
  const std::string text = TextFrom(host, from, message, 2);
  const std::string line = PublicLine(from.name, text);
  Log(host, line, from.colour);
  SendLineToAll(host, from.colour, line);
  NoteChanges(host, from, text, AnyOldPeer(host));
  AnnounceArrival(host.frame.window, kReadAloudBox, line);
}

void RelayPersonal(HostState& host, std::size_t sender, std::string_view message) {
  const ClientEntry& from = host.clients[sender];
  const std::string addressee = MessageField(message, 2);
  const std::string text = TextFrom(host, from, message, 3);
  // "Host" always means the operator, even when a participant calls itself so.
  if (SameText(addressee, kHostName)) {
    SendLine(host, from.connectionId, from.colour, PersonalEcho(from.name, kHostName, text));
    const std::string line = PersonalLine(from.name, text);
    Log(host, line, from.colour);
    AnnounceArrival(host.frame.window, kReadAloudBox, line);
    return;
  }
  const int to = FindAddressee(host.clients, addressee);
  // The writer learns that the line reached nobody; the host's log stays as it was.
  if (to < 0) {
    SendInTurn(host, from.connectionId, ColorMessage(kNoticeColour, UndeliveredNotice(addressee)));
    return;
  }
  const ClientEntry& entry = host.clients[static_cast<std::size_t>(to)];
  const std::string echo = PersonalEcho(from.name, entry.name, text);
  SendLine(host, entry.connectionId, from.colour, PersonalLine(from.name, text));
  SendLine(host, from.connectionId, from.colour, echo);
  NoteChanges(host, host.clients[sender], text, !SpeaksDialect(host, entry.connectionId));
  Log(host, echo, from.colour);
}

// One message of a participant, by its first field.
void HandleMessage(HostState& host, std::size_t sender, std::string_view message) {
  static constexpr struct {
    std::string_view keyword;
    MessageHandler handler;
  } kMessageKinds[] = {
      {kBoot, HandleBoot},
      {kMessage, RelayPublic},
      {kMessagePersonal, RelayPersonal},
  };
  const std::string kind = MessageField(message, 1);
  for (const auto& row : kMessageKinds) {
    if (SameText(kind, row.keyword)) {
      row.handler(host, sender, message);
      return;
    }
  }
  Log(host, "Error in Message!", kRed200);
}

}  // namespace

void HandleClientData(HostState& host, ConnectionId connection) {
  Connection* from = ConnectionOf(host.server, connection);
  if (from == nullptr) return;
  const std::vector<std::string> messages =
      TakeMessages(*from, Direction::kToHost, host.frame.platform.clock.tickCount(), true);
  for (const std::string& message : messages) {
    // Looked up for each message: a leave order ends what its sender may say.
    const int sender = FindClientByConnection(host.clients, connection);
    if (sender < 0) return;
    HandleMessage(host, static_cast<std::size_t>(sender), message);
  }
  // Each message too long to hold reached nobody; its writer hears so.
  const int sender = FindClientByConnection(host.clients, connection);
  for (; from->droppedTooLong > 0; --from->droppedTooLong) {
    if (sender >= 0) SendInTurn(host, connection, ColorMessage(kNoticeColour, TooLongNotice()));
  }
}

void HandleConnectionLost(HostState& host, ConnectionId connection) {
  const int position = FindClientByConnection(host.clients, connection);
  if (position < 0) return;
  Depart(host, static_cast<std::size_t>(position), " lost connection", LostNotice, LostEvent);
}

}  // namespace chat
