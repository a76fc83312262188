// Finding a host without typing its address: "Suchen" asks the LAN by broadcast, the hosts
// that answer are listed, and choosing one fills the address and the port.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "client/client_state.h"

namespace chat::client {

// While the Join group is usable the question goes out again this often, and a host not
// heard for this long leaves the list.
constexpr uint32_t kSearchRoundMs = 5000;
constexpr uint32_t kForgetHostMs = 2 * kSearchRoundMs + 1000;
// Answers taken in one pass at most.
constexpr int kMostAnswersPerPass = 16;

// "Suchen": opens the socket the first time, then asks at once on the port field's port.
void StartHostSearch(ClientState& state);
// Takes the answers that wait (when the pass's wait found some) and lists new hosts; asks
// again when a round is due while the client is neither joined nor joining.
void AdvanceHostSearch(ClientState& state, std::span<const SocketInterest> answer);
// Milliseconds until the next question is due; kNeverDue while none is.
uint32_t HostSearchDueIn(const ClientState& state);
// The chosen entry of the list into the address field and the port field.
void ChooseFoundHost(ClientState& state);
// Closes the socket.
void EndHostSearch(ClientState& state);
// The entry that stands for a found host.
std::string FoundHostEntry(const FoundHost& host);

}  // namespace chat::client
