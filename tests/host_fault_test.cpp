// Faults a running host must survive: mass resets, a participant that never reads, a burst
// of connections against a full table, closing and reopening with a full room, and a
// participant that sends and closes at once. In each the host stays up and the others'
// lines all arrive. Rooms are filled with the host's long pauses skipped.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "support/fill_clock.h"
#include "support/host_run.h"
#include "support/loopback.h"
#include "support/room.h"
#include "support/room_host.h"
#include "support/wait_until.h"

namespace chat::testing {
namespace {

constexpr int kFullRoom = kSlotCount;

std::vector<int> Range(int first, int end, int step = 1) {
  std::vector<int> v;
  for (int i = first; i < end; i += step) v.push_back(i);
  return v;
}

// The connection number the host logged at each participant's admission, by name.
std::map<std::string, std::string> AdmittedIds(HostRun& run) {
  const std::string prefix = "Neuer Client wird angemeldet: ";
  std::map<std::string, std::string> ids;
  for (const LogLine& line : run.Lines()) {
    if (!line.text.starts_with(prefix)) continue;
    const std::string rest = line.text.substr(prefix.size());
    const std::size_t nameEnd = rest.find(" - ");
    const std::size_t idEnd = rest.find(" - ", nameEnd + 3);
    ids[rest.substr(0, nameEnd)] = rest.substr(nameEnd + 3, idEnd - nameEnd - 3);
  }
  return ids;
}

class HostFaultTest : public RoomHostTest {
 protected:
  static void SetUpTestSuite() { RaiseDescriptorLimit(); }

  // Sends `count` numbered lines, each from the next of `senders` in turn, and waits for
  // each to reach every one of `receivers` before the next goes, so that no participant
  // ever has two lines waiting at the host. `after(seq)` runs right after line seq is sent.
  void Chat(Room& room, const std::vector<int>& senders, const std::vector<int>& receivers,
            int count, const std::function<void(int seq)>& after = nullptr) {
    for (int k = 0; k < count; ++k) {
      const int seq = nextSeq_++;
      ASSERT_TRUE(room.SendLine(senders[static_cast<std::size_t>(k) % senders.size()], seq));
      if (after) after(seq);
      ASSERT_TRUE(WaitUntil([&] {
        for (int r : receivers) {
          if (room.LastLine(r) != seq) return false;
        }
        return true;
      })) << "line "
          << seq << " did not reach everybody";
    }
  }

  // Every one of `receivers` got exactly the lines 0 to count-1, in order.
  static void ExpectAllLines(const Room& room, const std::vector<int>& receivers, int count) {
    const std::vector<int> expected = Sequence(count);
    for (int r : receivers) EXPECT_EQ(room.LinesOf(r), expected) << room.Name(r);
    EXPECT_EQ(room.Garbled(), 0);
  }

  static std::vector<std::string> Labels(const Room& room, const std::vector<int>& who) {
    std::vector<std::string> labels;
    for (int i : who) labels.push_back(room.Label(i));
    return labels;
  }

  int nextSeq_ = 0;
};

TEST_F(HostFaultTest, HalfTheRoomResetAtOnceWhileTheOthersChat) {
  Room room;
  Fill(room, 100);
  room.StartReading();
  const std::vector<int> dropped = Range(0, 100, 2);  // slots between the survivors'
  const std::vector<int> survivors = Range(1, 100, 2);
  const std::map<std::string, std::string> ids = AdmittedIds(*run_);

  Chat(room, survivors, survivors, 10);
  Chat(room, survivors, survivors, 1, [&](int) {
    for (int i : dropped) room.Drop(i, true);
  });
  Chat(room, survivors, survivors, 30);

  std::vector<LogLine> lost;
  for (int i : dropped) {
    lost.push_back({"Client " + room.Name(i) + " - " + ids.at(room.Name(i)) + " lost connection",
                    room.Colour(i), true});
  }
  const auto lostLines = [&] {
    std::vector<LogLine> found;
    for (const LogLine& line : run_->Lines()) {
      if (line.text.ends_with(" lost connection")) found.push_back(line);
    }
    return found;
  };
  ASSERT_TRUE(WaitUntil([&] { return lostLines().size() >= lost.size(); }));
  std::vector<LogLine> found = lostLines();
  const auto byText = [](const LogLine& a, const LogLine& b) { return a.text < b.text; };
  std::sort(found.begin(), found.end(), byText);
  std::sort(lost.begin(), lost.end(), byText);
  EXPECT_EQ(found, lost);
  EXPECT_EQ(run_->Entries(kClientListBox), Labels(room, survivors));
  EXPECT_EQ(run_->Entries(kRecipientCombo), Labels(room, survivors));
  ExpectAllLines(room, survivors, nextSeq_);
  EXPECT_FALSE(run_->Ended());
}

// The load tools read large rooms with several reader threads: each line is counted once at
// every participant, its record holds every receipt and times in order, and participants
// reset under the readers' feet leave the others' counts whole.
TEST_F(HostFaultTest, SeveralReadersCountEveryLineOnceWhileParticipantsReset) {
  Room room({.readers = 4});
  Fill(room, 30);
  room.ExpectLines(20);
  room.StartReading();
  const std::vector<int> all = Range(0, 30);
  const std::vector<int> survivors = Range(1, 30, 3);

  Chat(room, Range(0, 30, 7), all, 10);
  for (int i : all) {
    if (std::find(survivors.begin(), survivors.end(), i) == survivors.end()) room.Drop(i, true);
  }
  Chat(room, survivors, survivors, 10);

  ExpectAllLines(room, survivors, 20);
  const std::vector<LineRecord> records = room.Records();
  for (int seq = 0; seq < 20; ++seq) {
    const LineRecord& r = records[static_cast<std::size_t>(seq)];
    EXPECT_EQ(r.receipts, seq < 10 ? 30 : static_cast<int>(survivors.size())) << seq;
    EXPECT_LE(r.sent, r.firstReceived) << seq;
    EXPECT_LE(r.firstReceived, r.lastReceived) << seq;
  }
}

TEST_F(HostFaultTest, ParticipantThatNeverReadsHoldsUpNobody) {
  Room chatters;
  Fill(chatters, 5);
  RoomOptions stuckOptions;
  stuckOptions.namePrefix = "stuck";
  stuckOptions.receiveBuffer = 4096;
  Room stuck(stuckOptions);
  Fill(stuck, 1);  // reads only while it logs in
  chatters.StartReading();
  const SocketId stuckConnection = std::stoll(AdmittedConnection(*run_, stuck.Name(0)));
  // A small send buffer towards the stuck participant, so that it fills after a few lines
  // rather than after the megabytes the kernel would grow it to.
  SetBuffer(stuckConnection, SocketBuffer::kSend, 16384);
  const auto hostCanSendToStuck = [&] { return BecomesWritable(stuckConnection, 0); };
  const std::string padding(8000, 'x');
  const std::vector<int> all = Range(0, 5);

  // Until the host's send buffer towards the stuck participant is full, then on.
  for (int k = 0; k < 2000 && hostCanSendToStuck(); ++k) {
    const int seq = nextSeq_++;
    ASSERT_TRUE(chatters.SendLine(seq % 5, seq, padding));
    ASSERT_TRUE(WaitUntil([&] {
      for (int r : all) {
        if (chatters.LastLine(r) != seq) return false;
      }
      return true;
    })) << "line "
        << seq;
  }
  ASSERT_FALSE(hostCanSendToStuck()) << "the stuck participant's buffers never filled";
  Chat(chatters, all, all, 20);

  ExpectAllLines(chatters, all, nextSeq_);
  EXPECT_FALSE(run_->Ended());
  EXPECT_EQ(run_->Entries(kClientListBox).size(), 6u);
}

TEST_F(HostFaultTest, BurstOfConnectionsAgainstAFullTableIsTurnedAway) {
  Room room;
  Fill(room, kFullRoom);
  room.StartReading();
  const std::vector<int> all = Range(0, kFullRoom);
  const int descriptorsBefore = OpenDescriptorCount();

  // The host takes one newcomer per pass; the burst is served with the pauses skipped so
  // that the 300 connections, and the retried handshakes of those the full backlog turned
  // away, take a moment rather than many seconds.
  skipPauses_ = true;
  std::vector<SocketId> burst;
  for (int k = 0; k < 300; ++k) {
    const SocketId fd = StartConnect(port_);
    ASSERT_GE(fd, 0) << k;
    burst.push_back(fd);
  }
  Chat(room, Range(0, kFullRoom, 9), all, 30);

  // Every one of them hears the end of its connection, and never a "DATA?". Some never
  // reach the host: the kernel finished their handshakes by syncookie while the backlog was
  // full and forgot them, so only their client knows of them. A byte from such a client
  // makes the kernel deliver it to the host after all (or reset it), so a quiet second sends
  // one from every connection still open.
  int ended = 0;
  int spoken = 0;
  std::vector<bool> done(burst.size(), false);
  auto lastProgress = std::chrono::steady_clock::now();
  const std::function<bool()> allEnded = [&] {
    for (std::size_t k = 0; k < burst.size(); ++k) {
      if (done[k]) continue;
      char byte = 0;
      const IoResult got = NetReceiveNow(burst[k], &byte, 1);
      if (got.status == IoStatus::kWouldBlock) continue;
      done[k] = true;
      ++(got.status == IoStatus::kDone ? spoken : ended);
      lastProgress = std::chrono::steady_clock::now();
    }
    if (std::chrono::steady_clock::now() - lastProgress > std::chrono::seconds(1)) {
      for (std::size_t k = 0; k < burst.size(); ++k) {
        if (!done[k]) NetSendNow(burst[k], "x");
      }
      lastProgress = std::chrono::steady_clock::now();
    }
    return ended + spoken == static_cast<int>(burst.size());
  };
  WaitUntil(allEnded, std::chrono::seconds(60));
  skipPauses_ = false;
  EXPECT_EQ(ended, 300);
  EXPECT_EQ(spoken, 0);
  for (SocketId fd : burst) NetClose(fd);
  EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore) << "the host kept some of the burst";

  Chat(room, all, all, 5);
  ExpectAllLines(room, all, nextSeq_);
  EXPECT_EQ(run_->Entries(kClientListBox).size(), static_cast<std::size_t>(kFullRoom));
  EXPECT_FALSE(run_->Ended());

  // A place that comes free goes to the next newcomer.
  room.Send(0, kClientCloseOrder);
  room.Drop(0, false);
  ASSERT_TRUE(WaitUntil([&] { return OpenDescriptorCount() == descriptorsBefore - 2; }))
      << "the host did not free the leaver's slot";
  RoomOptions lateOptions;
  lateOptions.namePrefix = "late";
  Room late(lateOptions);
  Fill(late, 1);
  late.StartReading();
  ASSERT_TRUE(late.SendLine(0, nextSeq_));
  ASSERT_TRUE(room.WaitForLineCount(Range(1, kFullRoom), nextSeq_ + 1));
  ASSERT_TRUE(late.WaitForLineCount({0}, 1));
  EXPECT_EQ(late.LinesOf(0), std::vector<int>{nextSeq_});
}

TEST_F(HostFaultTest, ClosingAFullRoomAndReopeningAtOnceOnTheSamePort) {
  Room room;
  Fill(room, kFullRoom);
  room.StartReading();
  const std::vector<int> all = Range(0, kFullRoom);
  const std::string closed = "Server Port-" + std::to_string(port_) + " closed";

  run_->window.Click(kServerButton);
  ASSERT_TRUE(run_->WaitForLine(closed));
  ASSERT_TRUE(room.WaitClosedByHost(all));
  for (int i : all) {
    EXPECT_TRUE(room.Rest(i).ends_with(kServerCloseOrder)) << room.Name(i);
  }
  EXPECT_TRUE(run_->Entries(kClientListBox).empty());
  EXPECT_TRUE(run_->Entries(kRecipientCombo).empty());

  // The old participants have not even closed their ends yet.
  ASSERT_TRUE(run_->OpenServerOn(port_));
  RoomOptions againOptions;
  againOptions.namePrefix = "q";
  Room again(againOptions);
  Fill(again, kFullRoom);
  again.StartReading();
  Chat(again, Range(0, kFullRoom, 25), all, 10);
  ExpectAllLines(again, all, nextSeq_);
  EXPECT_EQ(run_->Entries(kClientListBox), Labels(again, all));
  EXPECT_FALSE(run_->Ended());
}

TEST_F(HostFaultTest, ParticipantThatSendsAndClosesAtOnce) {
  static const struct {
    const char* name;
    bool line;  // a chat line; otherwise the leave order
    const char* suffix;
  } kCases[] = {
      {"a line, then the close", true, " lost connection"},
      {"the leave order, then the close", false, " disconnected"},
  };
  Room room;
  Fill(room, 2 + static_cast<int>(std::size(kCases)));
  room.StartReading();
  const std::map<std::string, std::string> ids = AdmittedIds(*run_);
  std::vector<int> present = Range(0, room.Size());
  for (const auto& c : kCases) {
    const int leaver = present.front();
    present.erase(present.begin());
    const std::size_t before = run_->Lines().size();
    std::vector<LogLine> expected;
    if (c.line) {
      const int seq = nextSeq_++;
      room.SendLine(leaver, seq);
      expected.push_back({room.Name(leaver) + ": " + NumberedText(seq), room.Colour(leaver), true});
    } else {
      room.Send(leaver, kClientCloseOrder);
    }
    room.Drop(leaver, false);
    const std::string departure =
        "Client " + room.Name(leaver) + " - " + ids.at(room.Name(leaver)) + c.suffix;
    expected.push_back({departure, room.Colour(leaver), true});
    ASSERT_TRUE(run_->WaitForLine(departure)) << c.name;
    if (c.line) {
      ASSERT_TRUE(room.WaitForLineCount(present, nextSeq_)) << c.name;
    }
    Chat(room, present, present, 2);
    EXPECT_EQ(run_->LinesFrom(before).size(), expected.size() + 2) << c.name;
    std::vector<LogLine> first = run_->LinesFrom(before);
    first.resize(expected.size());
    EXPECT_EQ(first, expected) << c.name;
    EXPECT_EQ(run_->Entries(kClientListBox), Labels(room, present)) << c.name;
  }
  ExpectAllLines(room, present, nextSeq_);
  EXPECT_FALSE(run_->Ended());
}

}  // namespace
}  // namespace chat::testing
