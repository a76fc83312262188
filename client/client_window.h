// The client window "Chat-Client": its control numbers, its opening from its table and the
// layout rule that follows the window's size.
#pragma once

#include <span>
#include <string>

#include "core/chat_input.h"
#include "core/chat_log.h"
#include "platform/window.h"

namespace chat::client {

constexpr int kJoinButton = 1;
constexpr int kPortField = 2;
constexpr int kInputField = 5;
constexpr int kSendButton = 6;
constexpr int kCrazySpeechBox = 8;
constexpr int kToAllOption = 9;
constexpr int kToOneOption = 10;
constexpr int kRecipientCombo = 11;
constexpr int kAddressField = 13;
constexpr int kReadAloudBox = 14;  // "Vorlesen": a screen reader speaks arriving lines
constexpr int kSearchButton = 15;  // "Suchen": asks the LAN for hosts
constexpr int kFoundHosts = 16;    // the hosts that answered; choosing one fills the fields
constexpr int kMembersBox = 20;    // the group "Teilnehmer" below "Sendeoptionen"
constexpr int kMembersList = 21;   // who is here, as the host told
constexpr int kReturnShortcut = 0;

// The log and the input row, laid out and read as both windows do.
constexpr InputRow kInputRow = {kChatLogId, kSendButton, kInputField, kCrazySpeechBox};

constexpr int kClientWindowX = 641;  // beside the host window, which stands at the left
constexpr int kClientInnerWidth = 640;
constexpr int kClientInnerHeight = 350;
// Below these the members list would shrink under one row above the input row (it starts
// below "Sendeoptionen", which ends at y 250), and the log would grow narrower than the
// column beside it.
constexpr int kClientMinInnerWidth = 400;
constexpr int kClientMinInnerHeight = 350;

// Opens the window at x 641, y 0 with its controls in table order, each disabled and chosen
// as the table says right after its creation, and the Return shortcut last; then names the
// controls for screen readers and puts the address field's tab stop behind the port's, the
// search button's behind it and the found hosts' behind that. Creates
// nothing when the window cannot be opened.
void OpenClientWindow(Window& window);

// Rebuilds the recipients: "Host", then every peer in order; afterwards none is selected.
void RefreshRecipients(Window& window, std::span<const std::string> peers);
// Fits the log and the input row to the inner size: moves controls 4, 6 and 5 in this order;
// then the members group and its list, which fill the left column down to the input row.
void LayOutClientWindow(Window& window, int width, int height);

}  // namespace chat::client
