// One chatclient instance running its whole program in a thread on a headless window and the
// real clock, driven the way its user would: dialog answers, typed text, clicks and Return.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "client/client_program.h"
#include "client/client_state.h"
#include "client/client_window.h"
#include "platform/headless/fake_net_stack.h"
#include "platform/headless/headless_window.h"
#include "support/program_thread.h"
#include "support/stepped_client.h"
#include "support/wait_until.h"

namespace chat::client::testing {

class ClientRun {
 public:
  // The participant reports 10.0.0.`addressByte` as its address.
  explicit ClientRun(uint8_t addressByte) {
    net.computerName = "pc" + std::to_string(addressByte);
    net.ownAddress = AddressFromBytes(10, 0, 0, addressByte);
    state_ = std::make_unique<ClientState>(window, Platform{RealClock(), net.AsNetStack()});
  }
  ClientRun(const ClientRun&) = delete;
  ClientRun& operator=(const ClientRun&) = delete;
  ~ClientRun() { Stop(); }

  HeadlessWindow window;
  FakeNetStack net;

  void Start() { thread_.Start(state_->frame, MakeClientProgram(*state_)); }

  // Presses Join with the name and colour answered in the boxes; true once the client logs
  // that it could connect, false on its red line or a timeout.
  bool Join(uint16_t port, const std::string& name, ColourNumber colour) {
    const std::string portText = std::to_string(port);
    const std::string joined =
        "Konnte Verbindung zu Server 127.0.0.1 bei Port " + portText + " aufbauen!";
    const std::string failed =
        "Konnte keine Verbindung zu Server 127.0.0.1 bei Port " + portText + " aufbauen!";
    const int joinedBefore = CountLines(joined);
    const int before = joinedBefore + CountLines(failed);
    window.SetText(kPortField, portText);
    window.QueueName(name);
    window.QueueColour(colour);
    window.Click(kJoinButton);
    WaitUntil([&] { return CountLines(joined) + CountLines(failed) > before; });
    return CountLines(joined) > joinedBefore;
  }

  // Types the line and presses Return, to all.
  void Say(const std::string& text) {
    window.SetChecked(kToAllOption, true);
    window.SetText(kInputField, text);
    window.PressReturn();
  }
  // Types the line and sends it with the button to the recipient listed under `label`; false
  // when the recipients do not list it.
  bool SayTo(const std::string& label, const std::string& text) {
    const std::vector<std::string> entries = window.Control(kRecipientCombo)->entries;
    int index = -1;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      if (entries[i] == label) index = static_cast<int>(i);
    }
    if (index < 0) return false;
    window.SetChecked(kToOneOption, true);
    window.SelectEntry(kRecipientCombo, index);
    window.SetText(kInputField, text);
    return window.Click(kSendButton);
  }

  std::vector<Line> Lines() const { return chat::testing::ChatLines(window); }
  int CountLines(const std::string& text) const {
    return chat::testing::CountChatLines(window, text);
  }
  bool HasLine(const Line& wanted) const { return chat::testing::HasChatLine(window, wanted); }
  bool WaitForLine(const Line& wanted) {
    return WaitUntil([&] { return HasLine(wanted); });
  }
  // Lets the client run `count` more passes: what reached it before the call is handled.
  void Settle(int count = 3) { thread_.Settle(count); }
  // Whether the window shows the joined set (the button reads "Close connection").
  bool ShowsJoined() { return window.Text(kJoinButton) == "Close connection"; }
  std::vector<std::string> Recipients() const { return window.Control(kRecipientCombo)->entries; }

  bool Ended() const { return thread_.Ended(); }
  // Waits for the program to end by itself; its exit code, or -1 when it did not end.
  int WaitEnded() { return thread_.WaitEnded(); }
  // Ends the program as its user would, when it still runs.
  void Stop() { thread_.Stop(); }

 private:
  std::unique_ptr<ClientState> state_;
  chat::testing::ProgramThread thread_{window};
};

}  // namespace chat::client::testing
