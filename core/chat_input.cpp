// The shared input row: its layout rule and the checks a typed line passes.
#include "core/chat_input.h"

#include "core/chat_log.h"
#include "core/crazy_speech.h"
#include "core/protocol.h"
#include "core/text.h"

namespace chat {

void LayOutInputRow(Window& window, const InputRow& row, int width, int height) {
  window.MoveControl(row.log, 200, 10, width - 210, height - 50);
  window.MoveControl(row.sendButton, 10, height - 30, 60, 20);
  window.MoveControl(row.inputField, 80, height - 30, width - 90, 20);
}

std::optional<std::string> TakeTypedLine(Window& window, const Clock& clock, RandomSource& random,
                                         const InputRow& row, bool separatorAllowed) {
  // A line that shows nothing is not sent, and the field stays as it is.
  if (IsBlank(window.Text(row.inputField))) return std::nullopt;
  if (window.IsChecked(row.crazySpeechBox)) {
    window.SetText(row.inputField, CrazySpeech(window.Text(row.inputField), random));
  }
  std::string text = window.Text(row.inputField);
  if (!separatorAllowed && HoldsSeparator(text)) {
    AppendLogLine(window, clock, kSeparatorRefusal, kRed200, false);
    return std::nullopt;
  }
  return text;
}

void SetControlsEnabled(Window& window, std::span<const int> ids, bool enabled) {
  for (int id : ids) window.SetEnabled(id, enabled);
}

}  // namespace chat
