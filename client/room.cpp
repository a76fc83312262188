// The peer list kept by the host's events.
#include "client/room.h"

#include <string>

#include "client/client_window.h"
#include "core/protocol.h"

namespace chat::client {

void NotePresent(ClientState& state, std::string_view name, std::string_view address,
                 ColourNumber colour) {
  state.peers.push_back(PeerLabel(name, address));
  state.peerColours.push_back(colour);
  RefreshRecipients(state.frame.window, state.peers);
}

void NoteDeparted(ClientState& state, std::string_view name) {
  const std::string prefix = PeerLabel(name, "");
  for (std::size_t i = state.peers.size(); i-- > 0;) {
    if (!state.peers[i].starts_with(prefix)) continue;
    state.peers.erase(state.peers.begin() + static_cast<std::ptrdiff_t>(i));
    state.peerColours.erase(state.peerColours.begin() + static_cast<std::ptrdiff_t>(i));
  }
  RefreshRecipients(state.frame.window, state.peers);
}

void LogOperatorLine(ClientState& state, std::string_view text) {
  LogLine(state, text, kHostColour, true);
}

}  // namespace chat::client
