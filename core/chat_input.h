// The input row both windows share (the log, the Send button, the input field and the
// Crazy-Speech box) and the way of a typed line through it, for either program.
#pragma once

#include <optional>
#include <span>
#include <string>

#include "core/random.h"
#include "platform/clock.h"
#include "platform/window.h"

namespace chat {

struct InputRow {
  int log = 0;
  int sendButton = 0;
  int inputField = 0;
  int crazySpeechBox = 0;
};

// Fits the log and the input row to the inner size; moves log, button and field in this order.
void LayOutInputRow(Window& window, const InputRow& row, int width, int height);

// The line in the input field, ready to send. Nothing for a blank line (the field stays as
// it is). Crazy-Speech, where ticked, rewrites the field first; a line holding "|" is then
// refused with a red line and stays in the field, unless `separatorAllowed` (the dialect).
std::optional<std::string> TakeTypedLine(Window& window, const Clock& clock, RandomSource& random,
                                         const InputRow& row, bool separatorAllowed = false);

// Enables or disables the controls, in their order.
void SetControlsEnabled(Window& window, std::span<const int> ids, bool enabled);

}  // namespace chat
