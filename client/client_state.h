// The state of one chatclient instance: its frame, its connection, who it is and the peers
// it has heard of.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "core/chat_log.h"
#include "core/connection.h"
#include "core/dialect.h"
#include "core/discovery.h"
#include "core/frame.h"
#include "core/intake.h"
#include "core/text.h"

namespace chat::client {

// Peer labels (name " - " address) in the order their notices came; only ever appended to,
// and the same label may stand in it more than once.
using PeerList = std::vector<std::string>;

// One participant the host said is here.
struct Member {
  std::string name;
  std::string address;
  ColourNumber colour = 0;
  bool operator==(const Member&) const = default;
};

// Coming back by itself after the host went away: the tries made since, and when the next is
// due.
struct Rejoin {
  bool pending = false;
  int tries = 0;
  uint32_t dueAt = 0;  // tick count
};

// A join that advances pass by pass: the connect, then the wait for the host's "DATA?".
enum class JoinStep { kNone, kConnecting, kAwaitingRequest };
struct JoinRun {
  JoinStep step = JoinStep::kNone;
  bool again = false;  // a try of the rejoin: no boxes, no red line
  uint32_t since = 0;  // tick count at the connect's start, then at its success
};

// Asking the LAN for hosts: the socket the answers come back to, and the hosts heard of.
struct FoundHost {
  HostFacts facts;
  std::string address;  // where the answer came from, never the address it names
  uint32_t heardAt = 0;
};
struct HostSearch {
  SocketId socket = 0;  // 0 until "Suchen" is first pressed
  uint32_t askedAt = 0;
  std::vector<FoundHost> found;  // in the order of the list's entries
};

struct ClientState {
  ClientState(Window& window, Platform platform) : frame{window, std::move(platform)} {}

  Frame frame;
  bool connected = false;  // a joined connection is open
  // Id 0 whenever not connected: a closed one is never used again.
  Connection connection;
  std::string ownName;         // also the preset of the next name box
  ColourNumber ownColour = 0;  // -1 when the colour choice was cancelled
  // The colour chosen last (kept across runs); -1 until one is: the chooser then opens on a
  // free palette colour.
  ColourNumber colourPreset = -1;
  PeerList peers;
  std::vector<ColourNumber> peerColours;  // as their join notices gave them
  // Who is here, oneself included, in the order the host told (client/room.h).
  std::vector<Member> members;
  // The host tells who leaves: the peers are then the room itself, never a label twice.
  // Set by the first departure told, or where the host is known to be one of ours.
  bool departuresTold = false;
  // The user heard that an old host shows some of its characters changed (once a join).
  bool toldOfChanges = false;
  Rejoin rejoin;
  JoinRun join;
  HostSearch search;
  // The login reply asked for the dialect and the host's first bytes behind "DATA?" have
  // not come yet; until the offer the connection speaks the old wire.
  bool dialectAsked = false;
};

// Queues a message to the host behind what waits; it goes out as the kernel takes it.
inline void SendToHost(ClientState& state, std::string_view message) {
  SendMessage(state.connection, message);
}

// One line at the end of the client's log, stamped with the client's clock when asked.
inline void LogLine(ClientState& state, std::string_view text, ColourNumber colour, bool stamped) {
  AppendLogLine(state.frame.window, state.frame.platform.clock, text, colour, stamped);
}

}  // namespace chat::client
