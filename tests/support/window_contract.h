// The window seam's contract, written once as a typed test suite: every side of the seam
// (headless, Qt, Win32) instantiates it with a traits record that opens a window of its own
// kind and makes it have an event, as a user's click would.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "platform/net.h"
#include "platform/window.h"
#include "support/loopback.h"
#include "support/test_socket.h"

namespace chat::testing {

// Controls of every kind, numbered as the contract uses them.
enum ContractId {
  kEditId = 1,
  kButtonId,
  kCheckId,
  kFirstOptionId,
  kSecondOptionId,
  kListId,
  kDropDownId,
  kLogId,
  kAddressId,
};

inline const ControlSpec kContractControls[] = {
    {kEditId, ControlKind::kEdit, 10, 10, 100, 20, "start"},
    {kButtonId, ControlKind::kPushButton, 10, 40, 100, 20, "Press"},
    {kCheckId, ControlKind::kCheckBox, 10, 70, 100, 20, "Tick"},
    {kFirstOptionId, ControlKind::kOptionButton, 10, 100, 100, 20, "One"},
    {kSecondOptionId, ControlKind::kOptionButton, 10, 130, 100, 20, "Two"},
    {kListId, ControlKind::kListBox, 10, 160, 100, 60, ""},
    {kDropDownId, ControlKind::kDropDownList, 10, 230, 100, 20, ""},
    {kLogId, ControlKind::kLog, 200, 10, 300, 300, ""},
    {kAddressId, ControlKind::kAddressField, 10, 260, 100, 20, "127.0.0.1"},
};

template <typename Traits>
class WindowContractTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(window_.Open({"Contract", 0, 0, 520, 320}));
    for (const ControlSpec& spec : kContractControls) window_.CreateControl(spec);
    while (window_.NextEvent().kind != WindowEvent::Kind::kNone) {
    }
  }
  void TearDown() override { window_.Close(); }

  typename Traits::Window window_;
};

TYPED_TEST_SUITE_P(WindowContractTest);

TYPED_TEST_P(WindowContractTest, ControlsKeepWhatTheyAreGiven) {
  Window& w = this->window_;
  EXPECT_EQ(w.Text(kEditId), "start");
  w.SetText(kEditId, "änderung");
  EXPECT_EQ(w.Text(kEditId), "änderung");
  EXPECT_EQ(w.Text(kAddressId), "127.0.0.1");
  w.SetEnabled(kButtonId, false);
  EXPECT_FALSE(w.IsEnabled(kButtonId));
  w.SetChecked(kCheckId, true);
  EXPECT_TRUE(w.IsChecked(kCheckId));
  w.SetChecked(kFirstOptionId, true);
  w.SetChecked(kSecondOptionId, true);
  EXPECT_FALSE(w.IsChecked(kFirstOptionId)) << "options of one group clear each other";
  EXPECT_TRUE(w.IsChecked(kSecondOptionId));
  for (int id : {kListId, kDropDownId}) {
    w.AddEntry(id, "a");
    w.AddEntry(id, "b");
    w.SelectEntry(id, 1);
    EXPECT_EQ(w.SelectedEntry(id), 1) << id;
    w.SelectEntry(id, 2);
    EXPECT_EQ(w.SelectedEntry(id), -1) << id << ": an index past the entries selects none";
  }
  w.SelectEntry(kDropDownId, 0);
  EXPECT_EQ(w.Text(kDropDownId), "a") << "a drop-down list reads as its selected entry";
  w.ClearEntries(kDropDownId);
  EXPECT_EQ(w.SelectedEntry(kDropDownId), -1);
  EXPECT_EQ(w.Text(kDropDownId), "");
}

TYPED_TEST_P(WindowContractTest, MissingControlsDoNothingAndATakenNumberKeepsTheFirst) {
  Window& w = this->window_;
  constexpr int kMissing = 99;
  w.SetText(kMissing, "x");
  EXPECT_EQ(w.Text(kMissing), "");
  EXPECT_FALSE(w.IsEnabled(kMissing));
  EXPECT_FALSE(w.IsChecked(kMissing));
  EXPECT_EQ(w.SelectedEntry(kMissing), -1);
  w.CreateControl({kEditId, ControlKind::kPushButton, 0, 0, 10, 10, "other"});
  EXPECT_EQ(w.Text(kEditId), "start") << "the control made first stays";
}

TYPED_TEST_P(WindowContractTest, ReadTextsAreCutAtTheLimit) {
  Window& w = this->window_;
  w.SetText(kEditId, std::string(kReadTextLimit + 100, 'x'));
  EXPECT_EQ(w.Text(kEditId).size(), static_cast<std::size_t>(kReadTextLimit));
}

TYPED_TEST_P(WindowContractTest, TheLogKeepsItsNewestLinesWithinItsBound) {
  Window& w = this->window_;
  EXPECT_TRUE(w.LogIsEmpty(kLogId));
  constexpr int kLines = kLogLineLimit * 3 / 2;
  for (int i = 0; i < kLines; ++i) {
    w.AppendLogText(kLogId, (i == 0 ? "" : "\n") + std::string("line ") + std::to_string(i), 255);
  }
  EXPECT_FALSE(w.LogIsEmpty(kLogId));
  // A side may hold up to a quarter more than the bound before it drops the oldest lines.
  const std::string front = w.Text(kLogId).substr(0, 32);
  const int oldest = std::stoi(front.substr(front.find(' ') + 1));
  EXPECT_GE(oldest, kLines - kLogLineLimit * 5 / 4) << front;
  EXPECT_LE(oldest, kLines - kLogLineLimit) << front;
}

// An operator's line reads as its parts joined, and the text after it starts no new line of
// its own; the empty parts add nothing.
TYPED_TEST_P(WindowContractTest, AnOperatorsLineReadsAsItsPartsJoined) {
  Window& w = this->window_;
  w.AppendLogText(kLogId, "Anna: hallo", 255);
  w.AppendOperatorText(kLogId, "\n[09:05:03]: ", "Host", ": Willkommen", 1362160);
  w.AppendOperatorText(kLogId, "", "Host", "", 1362160);
  w.AppendLogText(kLogId, "\nBob: ja", 255);
  std::string text = w.Text(kLogId);
  std::erase(text, '\r');  // the rich edit reads its breaks back as CR LF
  EXPECT_EQ(text, "Anna: hallo\n[09:05:03]: Host: WillkommenHost\nBob: ja");
}

// The answer as one mark a socket: "r" readable, "w" writable, "rw" both, "-" neither.
inline std::string Marks(const std::vector<SocketInterest>& sockets) {
  std::string marks;
  for (const SocketInterest& s : sockets) {
    if (!marks.empty()) marks += ' ';
    marks += s.readable || s.writable ? "" : "-";
    marks += std::string(s.readable ? "r" : "") + (s.writable ? "w" : "");
  }
  return marks;
}

TYPED_TEST_P(WindowContractTest, TheWaitEndsAtOnceForAnEventOrASocketAndElseAtItsTime) {
  Window& w = this->window_;
  SocketId pair[2];
  ASSERT_TRUE(ConnectedPair(pair[0], pair[1]));
  std::vector<SocketInterest> sockets = {{pair[0], true, false, false}};
  using Clock = std::chrono::steady_clock;
  constexpr uint32_t kLong = 30000;

  auto start = Clock::now();
  w.WaitForInput(sockets, 20);
  EXPECT_FALSE(sockets[0].readable);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(15)) << "it waited its time";

  ASSERT_EQ(NetSendNow(pair[1], "x").bytes, 1);
  start = Clock::now();
  w.WaitForInput(sockets, kLong);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kLong / 3)) << "a socket ends it";
  EXPECT_TRUE(sockets[0].readable);
  char byte;
  ASSERT_EQ(NetReceiveNow(pair[0], &byte, 1).bytes, 1);

  TypeParam::MakeEvent(this->window_, kButtonId);
  start = Clock::now();
  w.WaitForInput(sockets, kLong);
  EXPECT_LT(Clock::now() - start, std::chrono::milliseconds(kLong / 3)) << "an event ends it";
  EXPECT_EQ(w.NextEvent().kind, WindowEvent::Kind::kControl) << "the wait takes no event";
  NetClose(pair[0]);
  NetClose(pair[1]);
}

// Both ends of one connected pair, closed at the end unless set to -1.
struct PairOfEnds {
  PairOfEnds() { made = ConnectedPair(watched, peer); }
  ~PairOfEnds() {
    NetClose(watched);
    NetClose(peer);
  }
  PairOfEnds(const PairOfEnds&) = delete;
  PairOfEnds& operator=(const PairOfEnds&) = delete;
  SocketId watched = -1;
  SocketId peer = -1;
  bool made = false;
};

// Bytes, a peer's orderly close and a reset make a socket readable, room makes one asked for
// writing writable; a quiet one is neither, also when an event of the window ends the wait,
// and nothing of an earlier answer lingers.
TYPED_TEST_P(WindowContractTest, TheWaitSaysWhichSocketsAreReadableOrWritable) {
  Window& w = this->window_;
  PairOfEnds quiet, loud, closing, resetting, roomy;
  for (const PairOfEnds* p : {&quiet, &loud, &closing, &resetting, &roomy}) ASSERT_TRUE(p->made);
  ASSERT_EQ(NetSendNow(loud.peer, "x").bytes, 1);
  NetClose(closing.peer);
  closing.peer = -1;
  ResetClose(resetting.peer);
  resetting.peer = -1;
  for (SocketId fd : {loud.watched, closing.watched, resetting.watched}) {
    ASSERT_TRUE(BecomesReadable(fd));
  }
  std::vector<SocketInterest> sockets = {{quiet.watched},
                                         {loud.watched},
                                         {closing.watched},
                                         {resetting.watched},
                                         {roomy.watched, false, true}};
  w.WaitForInput(sockets, 30000);
  EXPECT_EQ(Marks(sockets), "- r r r w") << "quiet, bytes, closed, reset, room";

  char byte;
  ASSERT_EQ(NetReceiveNow(loud.watched, &byte, 1).bytes, 1);
  sockets.resize(2);  // the quiet one and the one read empty, their flags still set
  sockets[0].readable = sockets[0].writable = true;
  TypeParam::MakeEvent(this->window_, kButtonId);
  w.WaitForInput(sockets, 30000);
  EXPECT_EQ(w.NextEvent().kind, WindowEvent::Kind::kControl) << "the event ended the wait";
  EXPECT_EQ(Marks(sockets), "- -");
}

REGISTER_TYPED_TEST_SUITE_P(WindowContractTest, ControlsKeepWhatTheyAreGiven,
                            MissingControlsDoNothingAndATakenNumberKeepsTheFirst,
                            ReadTextsAreCutAtTheLimit, TheLogKeepsItsNewestLinesWithinItsBound,
                            TheWaitEndsAtOnceForAnEventOrASocketAndElseAtItsTime,
                            TheWaitSaysWhichSocketsAreReadableOrWritable,
                            AnOperatorsLineReadsAsItsPartsJoined);

}  // namespace chat::testing
