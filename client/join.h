// Joining a chat and leaving it: the name and colour boxes, the connection, the wait for the
// host's request and the login reply, and the two sets of enabled controls.
#pragma once

#include <cstdint>
#include <string_view>

#include "client/client_state.h"

namespace chat::client {

constexpr int kJoinWaitLimit = 200;       // the wait fails once its poll count exceeds this
constexpr uint32_t kJoinPollPauseMs = 1;  // before each poll of the wait

constexpr std::string_view kNameBoxTitle = "Join...";
constexpr std::string_view kNameBoxPrompt = "Name eingeben und dann Farbe w\xE4hlen!";

// The Join button: joins while not connected, then refreshes the recipients and chooses the
// first peer; while connected, says "BOOT|CLIENT_CLOSE" and leaves; while a rejoin is
// pending, stops it.
void HandleJoinButton(ClientState& state);

// Asks for name and colour, logs the address and port it tries, connects (for at most
// kConnectTimeoutMs) and answers the host's "DATA?"; `connected` tells the outcome, a red
// line any failure. An empty or blank name (Escape, a closed box) cancels before the colour
// box without a line; a name holding "|" is refused there with one. On success the input
// field takes the focus.
void JoinServer(ClientState& state);

constexpr std::string_view kRejoinLine = "Verbinde erneut ...";

// Connects to the fields' address and port and logs in with the name and colour the state
// holds, no boxes asked: the join's second half, and a try again of the rejoin (`again`),
// which logs kRejoinLine in place of the address it tries and no line when it fails. True
// when joined.
bool LogIn(ClientState& state, bool again);

// Closes and forgets the connection and switches the window to the not-joined set, the
// input field enabled as at start and focused. Logs nothing; name, colour, peers,
// recipients and send options stay.
void LeaveServer(ClientState& state);

}  // namespace chat::client
