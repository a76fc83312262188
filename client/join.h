// Joining a chat and leaving it: the name and colour boxes, the connection, the wait for the
// host's request and the login reply, and the two sets of enabled controls.
#pragma once

#include <cstdint>
#include <string_view>

#include "client/client_state.h"

namespace chat::client {

// After the connect, how long the host has to ask with "DATA?" (it asks as it accepts).
constexpr uint32_t kRequestWaitMs = 200;

constexpr std::string_view kNameBoxTitle = "Join...";
constexpr std::string_view kNameBoxPrompt = "Name eingeben und dann Farbe wählen!";

// The Join button: joins while not connected, then refreshes the recipients and chooses the
// first peer; while connected, says "BOOT|CLIENT_CLOSE" and leaves; while a rejoin is
// pending, stops it.
void HandleJoinButton(ClientState& state);

// What the colour chooser opens on: a palette colour that no peer heard of is drawn near,
// the name picking among them, so that clients joining together rarely start alike.
ColourNumber ColourPreset(const ClientState& state);

// Asks for name and colour, logs the address and port it tries and starts the join, which
// the network step advances pass by pass (AdvanceJoin): the connect (for at most
// kConnectTimeoutMs), then the host's "DATA?" answered; `connected` tells the outcome, a red
// line any failure. An empty or blank name (Escape, a closed box) cancels before the colour
// box without a line; a name holding "|" is refused there with one. On success the input
// field takes the focus.
void JoinServer(ClientState& state);

constexpr std::string_view kRejoinLine = "Verbinde erneut ...";

// Starts the connect to the fields' address and port, to log in with the name and colour the
// state holds, no boxes asked: the join's second half, and a try of the rejoin (`again`),
// which logs kRejoinLine in place of the address it tries and no line when it fails. While it
// runs the Join button reads "Close connection" and cancels it.
void StartLogIn(ClientState& state, bool again);
// True while a join runs.
bool Joining(const ClientState& state);
// One step of the running join: the connect looked at, the host's stream read; ends it in
// success, failure or when its time is up.
void AdvanceJoin(ClientState& state);
// Milliseconds until the running join's time is up; kNeverDue when none runs.
uint32_t JoinDueIn(const ClientState& state);
// Ends the running join without a line: the connection closed, the window as before it.
void CancelJoin(ClientState& state);

// Closes and forgets the connection and switches the window to the not-joined set, the
// input field enabled as at start and focused, and forgets the members (ForgetMembers). Logs
// nothing; name, colour, peers (for a host that tells no departures), recipients and send
// options stay.
void LeaveServer(ClientState& state);

}  // namespace chat::client
