// The client window's control table, its opening and its layout rule.
#include "client/client_window.h"

#include <algorithm>

#include "core/control_table.h"
#include "core/protocol.h"

namespace chat::client {
namespace {

using K = ControlKind;

// The creation geometry of 4, 5 and 6 fits an inner height of 480; the first resize fits
// them to the real window.
constexpr ControlRow kClientControls[] = {
    {{0, K::kGroupBox, 10, 10, 180, 140, "Join in Server"}},
    {{kJoinButton, K::kPushButton, 20, 30, 160, 20, "Join"}},
    {{kPortField, K::kDigitsEdit, 90, 60, 90, 20, "6666"}},
    {{3, K::kStaticText, 20, 63, 70, 15, "Port-Number:"}},
    {{kChatLogId, K::kLog, 200, 10, 430, 430, ""}},
    {{kInputField, K::kEdit, 80, 450, 550, 20, ""}},
    {{kSendButton, K::kPushButton, 10, 450, 60, 20, "Send"}, true},
    {{7, K::kGroupBox, 10, 160, 180, 90, "Sendeoptionen"}},
    {{kCrazySpeechBox, K::kCheckBox, 20, 180, 90, 20, "Crazy-Speech"}, true},
    {{kToAllOption, K::kOptionButton, 20, 200, 160, 20, "An alle"}, true, true},
    {{kToOneOption, K::kOptionButton, 20, 220, 30, 20, "An"}, true},
    {{kRecipientCombo, K::kDropDownList, 60, 220, 120, 20, ""}, true},
    {{12, K::kStaticText, 20, 93, 70, 25, "Server-IP:"}},
    {{kAddressField, K::kAddressField, 90, 90, 90, 20, "127.0.0.1"}},
    // Beside "Crazy-Speech", where nothing lies at the smallest size either.
    {{kReadAloudBox, K::kCheckBox, 110, 180, 70, 20, "Vorlesen"}, false, true},
    // The Join group's last row: the hosts that answered, and the button that asks.
    {{kFoundHosts, K::kDropDownList, 20, 120, 105, 20, ""}},
    {{kSearchButton, K::kPushButton, 130, 120, 50, 20, "Suchen"}},
    {{kMembersBox, K::kGroupBox, 10, 256, 180, 184, "Teilnehmer"}},
    {{kMembersList, K::kListBox, 20, 274, 160, 158, ""}},
};

// The members group ends 10 pixels above the input row; its list sits inside it.
constexpr int kMembersTop = 256;
constexpr int kMembersGap = 40;  // from the group's lower edge to the window's
constexpr int kMembersListInset = 18;

constexpr AccessRow kClientNames[] = {
    {kPortField, "Port-Number", "Port des Servers", 3},
    {kAddressField, "Server-IP", "IPv4-Adresse des Servers", 12},
    {kChatLogId, "Chatverlauf", "Alle Zeilen des Chats, die neueste unten"},
    {kInputField, "Nachricht", "Enter sendet die Nachricht"},
    {kRecipientCombo, "Empfänger", "Wem eine persönliche Nachricht gilt"},
    {kReadAloudBox, "Vorlesen", "Neue Zeilen der anderen vorlesen"},
    {kMembersList, "Teilnehmer", "Wer gerade im Chat ist"},
    {kSearchButton, "Suchen", "Im Netz nach Servern suchen"},
    {kFoundHosts, "Gefundene Server", "Die Wahl füllt Server-IP und Port-Number"},
};

}  // namespace

void OpenClientWindow(Window& window) {
  OpenWindowFromTable(window,
                      {"Chat-Client", kClientWindowX, 0, kClientInnerWidth, kClientInnerHeight,
                       kClientMinInnerWidth, kClientMinInnerHeight},
                      kClientControls, kReturnShortcut);
  DescribeControls(window, kClientNames);
  window.PlaceTabStopAfter(kAddressField, kPortField);
  window.PlaceTabStopAfter(kSearchButton, kAddressField);
  window.PlaceTabStopAfter(kFoundHosts, kSearchButton);
}

void LayOutClientWindow(Window& window, int width, int height) {
  LayOutInputRow(window, kInputRow, width, height);
  const int groupHeight = std::max(height - kMembersGap - kMembersTop, 0);
  window.MoveControl(kMembersBox, 10, kMembersTop, 180, groupHeight);
  window.MoveControl(kMembersList, 20, kMembersTop + kMembersListInset, 160,
                     std::max(groupHeight - kMembersListInset - 8, 0));
}

void RefreshRecipients(Window& window, std::span<const std::string> peers) {
  window.ClearEntries(kRecipientCombo);
  window.AddEntry(kRecipientCombo, kHostName);
  for (const std::string& peer : peers) window.AddEntry(kRecipientCombo, peer);
}

}  // namespace chat::client
