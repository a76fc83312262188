// The host window's control table, its opening and its layout rule.
#include "host/host_window.h"

#include "core/control_table.h"

namespace chat {
namespace {

using K = ControlKind;

// A row gives number, kind, x, y, width, height and text, then whether the control starts disabled
// and whether it starts chosen: kToAllOption is both, kReadAloudBox only chosen. Rows are created
// in this order. Numbers must agree with the header's constants, by which events are routed; the
// group boxes and the static text have none.
constexpr ControlRow kHostControls[] = {
    {{0, K::kGroupBox, 10, 10, 180, 80, "Host a Server"}},
    {{kServerButton, K::kPushButton, 20, 30, 160, 20, "Host"}},
    {{kPortField, K::kDigitsEdit, 90, 60, 90, 20, "6666"}},
    {{3, K::kStaticText, 20, 60, 70, 15, "Port-Number:"}},
    {{kChatLogId, K::kLog, 200, 10, 430, 430, ""}},
    {{kInputField, K::kEdit, 80, 450, 550, 20, ""}, true},
    {{kSendButton, K::kPushButton, 10, 450, 60, 20, "Send"}, true},
    {{7, K::kGroupBox, 10, 100, 180, 200, "Clients"}},
    {{kClientListBox, K::kListBox, 20, 120, 160, 140, ""}, true},
    {{kKickButton, K::kPushButton, 20, 270, 160, 20, "Kick Client"}, true},
    {{10, K::kGroupBox, 10, 310, 180, 90, "Sendeoptionen"}},
    {{kCrazySpeechBox, K::kCheckBox, 20, 330, 90, 20, "Crazy-Speech"}, true},
    {{kToAllOption, K::kOptionButton, 20, 350, 160, 20, "An alle"}, true, true},
    {{kToOneOption, K::kOptionButton, 20, 370, 30, 20, "An"}, true},
    {{kRecipientCombo, K::kDropDownList, 60, 370, 120, 20, ""}, true},
    // Beside "Crazy-Speech", where nothing lies at the smallest size either.
    {{kReadAloudBox, K::kCheckBox, 110, 330, 70, 20, "Vorlesen"}, false, true},
};

// The 3 in the port's row is the number of the static text "Port-Number:" in kHostControls, so the
// two must change together.
constexpr AccessRow kHostNames[] = {
    {kPortField, "Port-Number", "Port, auf dem der Server lauscht", 3},
    {kChatLogId, "Chatverlauf", "Alle Zeilen des Chats, die neueste unten"},
    {kInputField, "Nachricht", "Enter sendet die Nachricht"},
    {kClientListBox, "Teilnehmer", "Die angemeldeten Teilnehmer"},
    {kRecipientCombo, "Empfänger", "Wem eine persönliche Nachricht gilt"},
    {kReadAloudBox, "Vorlesen", "Neue Zeilen der Teilnehmer vorlesen"},
};

}  // namespace

void OpenHostWindow(Window& window) {
  OpenWindowFromTable(window,
                      {"Chat-Server", 0, 0, kHostInnerWidth, kHostInnerHeight, kHostMinInnerWidth,
                       kHostMinInnerHeight},
                      kHostControls, kReturnShortcut);
  // Follows the opening because these rows refer to controls by number, and the controls exist
  // only once the table has been worked through.
  DescribeControls(window, kHostNames);
}

void LayOutHostWindow(Window& window, int width, int height) {
  // Only the log and the input row follow the size; the column on the left keeps its places from
  // the table.
  LayOutInputRow(window, kInputRow, width, height);
}

}  // namespace chat
