// The way of a typed line from the input field to the host.
#include "client/sending.h"

#include <optional>
#include <string>

#include "client/client_window.h"
#include "core/chat_input.h"
#include "core/encoding.h"
#include "core/protocol.h"

namespace chat::client {

void SubmitInputLine(ClientState& state) {
  // Not joined, the line waits in the field for the join rather than being lost.
  if (!state.connected) return;
  // Frames keep the fields apart: on the dialect a line may hold "|".
  const std::optional<std::string> line =
      TakeTypedLine(state.frame.window, state.frame.platform.clock, state.frame.random, kInputRow,
                    state.connection.framedOut);
  if (line) SendChatLine(state, *line);
}

namespace {

// An old host gets the line in Windows-1252: the user hears once when that changes some of
// its characters, never a silent "?".
void NoteChanges(ClientState& state, std::string_view text) {
  if (state.toldOfChanges || state.connection.framedOut || FitsCp1252(text)) return;
  state.toldOfChanges = true;
  LogLine(state, ChangedTextNote(), kGreyNote, true);
}

}  // namespace

void SendChatLine(ClientState& state, std::string_view text) {
  Window& window = state.frame.window;
  // Without a connection there is no socket to send on; the line is dropped as it would be
  // by a host that is gone.
  if (state.connected) {
    const std::string message = window.IsChecked(kToAllOption)
                                    ? PublicMessage(text)
                                    : PersonalMessage(window.Text(kRecipientCombo), text);
    SendToHost(state, message);
    NoteChanges(state, text);
  }
  window.SetText(kInputField, "");
  window.SetFocus(kInputField);
}

}  // namespace chat::client
