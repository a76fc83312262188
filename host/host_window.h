// The host window "Chat-Server": its control numbers, its control table and the layout
// rule that follows the window's size.
#pragma once

#include <span>

#include "core/chat_log.h"
#include "core/control_table.h"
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
constexpr int kReturnShortcut = 0;

constexpr int kHostInnerWidth = 640;
constexpr int kHostInnerHeight = 700;

// Every control, in creation order, each as it is created.
std::span<const ControlRow> HostControlTable();

// Opens the window at the screen's top-left corner with its controls in table order, each
// disabled and chosen as the table says right after its creation, and the Return shortcut
// last. Creates nothing when the window cannot be opened.
void OpenHostWindow(Window& window);

// Fits the log and the input row to the inner size: moves controls 4, 6 and 5 in this order.
void LayOutHostWindow(Window& window, int width, int height);

}  // namespace chat
