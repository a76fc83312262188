// The client's record of who is here, its two views, and the operator's lines.
#include "client/room.h"

#include <algorithm>
#include <string>
#include <utility>

#include "client/client_window.h"
#include "core/encoding.h"
#include "core/protocol.h"
#include "core/text.h"

namespace chat::client {
namespace {

std::vector<Member>::iterator FindMember(ClientState& state, std::string_view name) {
  return std::find_if(state.members.begin(), state.members.end(),
                      [&](const Member& m) { return SameText(m.name, name); });
}

void ListMembers(ClientState& state) {
  Window& window = state.frame.window;
  window.ClearEntries(kMembersList);
  for (const Member& m : state.members) window.AddEntry(kMembersList, PeerLabel(m.name, m.address));
}

// Where the host tells departures, the addressees are the members but oneself.
void PeersFromMembers(ClientState& state) {
  // Rebuilt from nothing in the order of the members, so a peer that was appended twice while no
  // departures were told is listed once afterwards.
  state.peers.clear();
  for (const Member& m : state.members) {
    if (!IsOwnName(state, m.name)) state.peers.push_back(PeerLabel(m.name, m.address));
  }
}

}  // namespace

std::string OwnNameAsShown(const ClientState& state) {
  // The name must be compared in the form the host sends back. Over the old wire the plain name
  // could differ from that form, and the client would then take itself for a peer.
  return state.connection.framedIn ? state.ownName : AsOldWireShows(state.ownName);
}

bool IsOwnName(const ClientState& state, std::string_view name) {
  return SameText(name, OwnNameAsShown(state));
}

void NotePresent(ClientState& state, std::string_view name, std::string_view address,
                 ColourNumber colour) {
  Window& window = state.frame.window;
  const Member member{std::string(name), std::string(address), colour};
  // A name already known has its address and colour replaced in its old place, which needs the
  // whole list drawn again. A new name goes to the end of both the record and the list, so the two
  // keep the same order.
  if (auto known = FindMember(state, name); known != state.members.end()) {
    *known = member;
    ListMembers(state);
  } else {
    state.members.push_back(member);
    window.AddEntry(kMembersList, PeerLabel(name, address));
  }
  // Oneself is in the members by now, but must not reach the log or the addressees.
  if (IsOwnName(state, name)) return;
  const std::string label = PeerLabel(name, address);
  LogLine(state, label + " ist beigetreten!", colour, true);
  if (state.departuresTold) {
    PeersFromMembers(state);
  } else {
    state.peers.push_back(label);
  }
  state.peerColours.push_back(colour);
  RefreshRecipients(window, state.peers);
}

void NoteDeparted(ClientState& state, std::string_view name) {
  Window& window = state.frame.window;
  if (auto gone = FindMember(state, name); gone != state.members.end()) {
    state.members.erase(gone);
    ListMembers(state);
  }
  // Set even when the name was not among the members, because the message itself shows what kind
  // of host this is. NotePresent rebuilds the peers from here on instead of appending.
  state.departuresTold = true;
  const PeerList before = state.peers;
  PeersFromMembers(state);
  // With the same peers as before, the combo is left alone and the user's choice survives
  // untouched.
  if (state.peers == before) return;
  // Read before the refresh, which clears the choice. It is kept as text because positions shift
  // when a peer is dropped.
  const std::string chosen = window.Text(kRecipientCombo);
  RefreshRecipients(window, state.peers);
  const auto still = std::find(state.peers.begin(), state.peers.end(), chosen);
  // Entry 0 is "Host", which a departure never takes away.
  if (chosen == kHostName) {
    window.SelectEntry(kRecipientCombo, 0);
  } else if (!chosen.empty() && still != state.peers.end()) {
    // The peers start at entry 1, behind "Host": the peer at index 2 is entry 3. An addressee that
    // has gone matches nothing and no entry is selected.
    window.SelectEntry(kRecipientCombo, static_cast<int>(still - state.peers.begin()) + 1);
  }
}

void LogOperatorLine(ClientState& state, std::string_view text) {
  // Both forms end up with the same shape: "Host: hello" loses its name and leaves ": hello", and
  // a bare "hello" gets the ": " put before it.
  const std::string rest = text.starts_with(kHostName) ? std::string(text.substr(kHostName.size()))
                                                       : ": " + std::string(text);
  AppendOperatorLogLine(state.frame.window, state.frame.platform.clock, kHostName, rest,
                        kHostColour, true);
  Window& window = state.frame.window;
  window.AskForAttention();
  if (window.IsChecked(kReadAloudBox)) window.AnnounceOperator(std::string(kHostName) + rest);
}

void ForgetMembers(ClientState& state) {
  state.members.clear();
  state.frame.window.ClearEntries(kMembersList);
  // Whether the next host tells departures is its own affair: ours says so with its offer.
  const bool told = std::exchange(state.departuresTold, false);
  state.toldOfChanges = false;
  if (!told || state.peers.empty()) return;
  state.peers.clear();
  RefreshRecipients(state.frame.window, state.peers);
}

}  // namespace chat::client
