// Fuzzes the login handshake: the input is a newcomer's answer to "DATA?", read by a host
// with three participants present whose clock moves only to the login's due times; the
// outcome on the log, the list and every wire is checked.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/chat_log.h"
#include "core/dialect.h"
#include "core/encoding.h"
#include "core/framing.h"
#include "core/intake.h"
#include "core/protocol.h"
#include "core/text.h"
#include "fuzz/seated_host.h"
#include "host/login.h"
#include "platform/display_colour.h"
#include "platform/net.h"

namespace {

using namespace chat;
using namespace chat::fuzz;

constexpr Seat kSeats[] = {
    {"Anna", 255, "10.0.0.1"},
    {"Bert", 65280, "10.0.0.2"},
    {"Gast", 0, "0.0.0.0"},
};
constexpr std::size_t kSeatCount = std::size(kSeats);

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input = InputBytes(data, size);
  SeatedHost seated(kSeats, 1);
  const ConnectionPair& newcomer = seated.pairs.back();
  // The answer is waiting before the first step of the login; later steps come when the
  // login says the next one is due, as a loop that sleeps until then would run them.
  newcomer.Send(input);
  HandleNewConnection(seated.host, newcomer.programEnd);
  for (int step = 0; step < 100; ++step) {
    // What a pass's wait would say of the sockets.
    std::vector<SocketInterest> sockets;
    AppendWaitSockets(seated.host.server, sockets);
    NetWaitReady(sockets, 0);
    TakeAnswer(seated.host.server, sockets);
    AdvanceLogins(seated.host);
    if (seated.host.logins.empty()) break;
    const uint32_t due = NextLoginDueIn(seated.host, seated.clock.Ticks());
    Check(due != kNeverDue, "a running login has no due time");
    seated.clock.Advance(std::max<uint32_t>(due, 1));
  }
  Check(seated.host.logins.empty(), "the login did not end at its due times");

  // The reply is read once it holds its four fields, up to where a keyword begins.
  const FrontMessage front = MeasureLoginReply(input);
  const bool silent = front.state == FrontState::kIncomplete;
  const std::string replyText = std::string(input.substr(0, silent ? 0 : front.length));
  const LoginReply reply =
      ReadLoginReply(TextFromBuffer(replyText.data(), static_cast<int>(replyText.size())));
  std::vector<std::string> wire;
  for (const ConnectionPair& pair : seated.pairs) wire.push_back(pair.Drain());
  const std::vector<LogLine> lines = seated.Lines();
  const ClientList& clients = seated.host.clients;
  // What the handshake sends behind "DATA?": framed behind the offer when the reply asked.
  std::string toNewcomer;
  const auto send = [&](std::string_view message) {
    toNewcomer += reply.dialect && !silent ? FramedMessage(message) : Cp1252FromUtf8(message);
  };

  bool taken = NameIsRefused({}, reply.name);
  for (const Seat& seat : kSeats) taken = taken || LookAlikeOnOldWire(seat.name, reply.name);
  if (silent) {
    Check(lines.size() == 1 && lines[0].text == "Anmeldung fehlgeschlagen!1",
          "a silent newcomer was not logged as failed");
    Check(clients.size() == kSeatCount, "a silent newcomer kept an entry");
  } else if (taken) {
    send(ClientDoubleMessage(reply.name));
    Check(lines.empty(), "a duplicate name was logged");
    Check(clients.size() == kSeatCount, "a duplicate name kept an entry");
  } else {
    Check(clients.size() == kSeatCount + 1, "an admitted newcomer has no entry");
    const ClientEntry& entry = clients.back();
    // A colour that passes for the operator's or a notice's is relayed moved, and said so.
    const ColourNumber colour = ApartFromNoticeLook(reply.colour);
    const std::size_t logged = colour == reply.colour ? 2 : 3;
    Check(entry.name == reply.name && entry.colour == colour && entry.address == reply.address &&
              entry.connectionId == newcomer.programEnd,
          "the newcomer's entry is not what it answered");
    const std::string admission = "Neuer Client wird angemeldet: " + reply.name + " - " +
                                  FormatDecimal(newcomer.programEnd) + " - " + reply.hostName +
                                  " - " + reply.address;
    Check(lines.size() == logged && lines[0].text == WithVisibleMarks(admission) &&
              lines.back().text == "Fertig!",
          "the admission was not logged whole");
    for (const Seat& seat : kSeats) send(ClientNewMessage(seat.name, seat.address, seat.colour));
    const std::string introduction = ClientNewMessage(reply.name, reply.address, colour);
    send(introduction);
    for (std::size_t seat = 0; seat < kSeatCount; ++seat) {
      Check(wire[seat] == Cp1252FromUtf8(introduction),
            "a participant was not told of the newcomer whole");
    }
    Check(seated.window.Control(kClientListBox)->entries.size() == kSeatCount + 1,
          "the client list does not show the newcomer");
  }
  if (silent || taken) {
    for (std::size_t seat = 0; seat < kSeatCount; ++seat) {
      Check(wire[seat].empty(), "a refused newcomer was announced");
    }
  }
  const std::string offer = reply.dialect && !silent ? std::string(kDialectOffer) : "";
  Check(wire.back() == std::string(kDataRequest) + offer + toNewcomer,
        "the newcomer's wire is not what the handshake sends");
  return 0;
}
