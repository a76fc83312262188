// What the client keeps from one run to the next: the address and port of the last host it
// joined, and the name and colour it joined with.
#pragma once

#include <string_view>

#include "client/client_state.h"

namespace chat::client {

constexpr std::string_view kAddressKey = "address";
constexpr std::string_view kPortKey = "port";
constexpr std::string_view kNameKey = "name";
constexpr std::string_view kColourKey = "colour";

// Puts what was kept into the fields, the name box's preset and the colour chooser's preset;
// a value that is missing or does not read as one leaves what the window opened with.
void RestoreKeptSettings(ClientState& state);
// Keeps the fields, the name and the colour of the join that has just succeeded.
void KeepJoinSettings(ClientState& state);

}  // namespace chat::client
