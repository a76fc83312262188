// Sending the participant's line: to all, or to the one addressee chosen in the recipients.
#pragma once

#include <string_view>

#include "client/client_state.h"

namespace chat::client {

// The Send button and Return: turns the input into Crazy-Speech where ticked, refuses a
// line holding "|" (it stays in the field) and otherwise sends it.
void SubmitInputLine(ClientState& state);

// Sends the line to all or to the chosen recipient ("" when none is chosen), then empties
// the input field and gives it the focus. While not connected nothing is sent.
void SendChatLine(ClientState& state, std::string_view text);

}  // namespace chat::client
