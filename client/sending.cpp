// The way of a typed line from the input field to the host.
#include "client/sending.h"

#include <string>

#include "client/client_window.h"
#include "core/crazy_speech.h"
#include "core/protocol.h"
#include "core/text.h"

namespace chat::client {
namespace {

constexpr std::string_view kSeparatorRefusal = "Das Zeichen \"|\" ist nicht erlaubt!";

}  // namespace

void SubmitInputLine(ClientState& state) {
  Window& window = state.frame.window;
  // A line that shows nothing is not sent, and the field stays as it is.
  if (IsBlank(window.Text(kInputField))) return;
  if (window.IsChecked(kCrazySpeechBox)) {
    window.SetText(kInputField, CrazySpeech(window.Text(kInputField), state.frame.random));
  }
  const std::string text = window.Text(kInputField);
  if (HoldsSeparator(text)) {
    LogLine(state, kSeparatorRefusal, kRed200, false);
    return;
  }
  SendChatLine(state, text);
}

void SendChatLine(ClientState& state, std::string_view text) {
  Window& window = state.frame.window;
  // Without a connection there is no socket to send on; the line is dropped as it would be
  // by a host that is gone.
  if (state.connected) {
    const std::string message = window.IsChecked(kToAllOption)
                                    ? PublicMessage(text)
                                    : PersonalMessage(window.Text(kRecipientCombo), text);
    SendToHost(state, message);
  }
  window.SetText(kInputField, "");
  window.SetFocus(kInputField);
}

}  // namespace chat::client
