// The host window "Chat-Server": its control numbers, its opening from its table and the
// layout rule that follows the window's size.
#pragma once

#include "core/chat_input.h"
#include "core/chat_log.h"
#include "platform/window.h"

namespace chat {

constexpr int kServerButton = 1;
constexpr int kPortField = 2;
constexpr int kInputField = 5;
constexpr int kSendButton = 6;
constexpr int kClientListBox = 8;
constexpr int kKickButton = 9;
constexpr int kCrazySpeechBox = 11;
constexpr int kToAllOption = 12;
constexpr int kToOneOption = 13;
constexpr int kRecipientCombo = 14;
constexpr int kReadAloudBox = 15;  // "Vorlesen": a screen reader speaks arriving lines
constexpr int kReturnShortcut = 0;

// The log and the input row, laid out and read as both windows do.
constexpr InputRow kInputRow = {kChatLogId, kSendButton, kInputField, kCrazySpeechBox};

constexpr int kHostInnerWidth = 640;
constexpr int kHostInnerHeight = 700;
// Below these the input row would lie over "Sendeoptionen" (which ends at y 400), and the
// log would grow narrower than the column beside it.
constexpr int kHostMinInnerWidth = 400;
constexpr int kHostMinInnerHeight = 440;

// Opens the window at the screen's top-left corner with its controls in table order, each
// disabled and chosen as the table says right after its creation, and the Return shortcut
// last. Creates nothing when the window cannot be opened.
void OpenHostWindow(Window& window);

// Fits the log and the input row to the inner size: moves controls 4, 6 and 5 in this order.
void LayOutHostWindow(Window& window, int width, int height);

}  // namespace chat
