// A room of raw-socket participants for load and fault runs: they log in one after another
// as the protocol says, then one reader thread takes in what the host sends all of them
// (epoll) and counts the numbered chat lines each one received, and when.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/protocol.h"
#include "support/loopback.h"
#include "support/test_socket.h"
#include "support/wait_until.h"

namespace chat::testing {

using SteadyTime = std::chrono::steady_clock::time_point;

// A room's chat text: optional padding, then "#" and the line's sequence number, then "~".
// The "~" ends every line, so lines that one read brings glued together are still counted
// one by one.
std::string NumberedText(int seq, std::string_view padding = {});
// The sequence number of a numbered text without its "~": the digits after its last "#" up
// to its end; -1 when it carries none.
int NumberedSeq(std::string_view text);

// One numbered line: when it was sent, and when the first and the latest participant
// received it.
struct LineRecord {
  SteadyTime sent{};
  SteadyTime firstReceived{};
  SteadyTime lastReceived{};
  int receipts = 0;
};

struct RoomOptions {
  std::string namePrefix = "p";  // participant k is called prefix + k
  int receiveBuffer = 0;         // SO_RCVBUF of every participant's socket; 0: the default
  bool keepLines = true;         // keep each participant's received sequence numbers
  // Each logs in with the framed dialect's mark, answers the host's offer and sends its lines
  // as frames; a line's number is read from inside its frame as on the old wire.
  bool frames = false;
};

class Room {
 public:
  explicit Room(RoomOptions options = {}) : options_(std::move(options)) {}
  Room(const Room&) = delete;
  Room& operator=(const Room&) = delete;
  ~Room();

  // Logs in `count` more participants one after another on 127.0.0.1:port: each connects,
  // waits for "DATA?", replies and waits for its own introduction, trying up to three times
  // (a reply that misses the host's wait is refused). Only before StartReading. False, with
  // the reason, on the first that cannot log in.
  bool Join(uint16_t port, int count, std::string* failure = nullptr);

  int Size() const { return static_cast<int>(members_.size()); }
  const std::string& Name(int i) const { return members_[At(i)]->name; }
  ColourNumber Colour(int i) const { return members_[At(i)]->colour; }
  std::string Label(int i) const { return PeerLabel(Name(i), kAddress); }
  SocketId Fd(int i) const { return members_[At(i)]->fd; }

  // Numbered lines 0 to count-1 are recorded from now on; earlier records are dropped.
  void ExpectLines(int count) {
    std::lock_guard lock(mutex_);
    records_.assign(static_cast<std::size_t>(count), LineRecord{});
  }

  // Starts the reader thread over every participant that is still connected.
  void StartReading();
  void StopReading();

  // Participant i sends numbered line `seq` in one send (one frame with `frames`); the moment
  // is recorded right before it. False when the send failed.
  bool SendLine(int i, int seq, std::string_view padding = {});
  // Any bytes in one send.
  bool Send(int i, std::string_view bytes) const { return SendAll(Fd(i), bytes); }

  // Participant i leaves without a word: a reset (SO_LINGER 0, then close) or an orderly
  // close. It is read no more.
  void Drop(int i, bool reset) {
    std::lock_guard lock(mutex_);
    CloseMember(*members_[At(i)], reset);
  }

  // The sequence numbers participant i received, in order (with keepLines).
  std::vector<int> LinesOf(int i) const { return Read(i, &Member::lines); }
  int LineCount(int i) const { return Read(i, &Member::lineCount); }
  // The sequence number of the latest line participant i received; -1 before the first.
  int LastLine(int i) const { return Read(i, &Member::lastLine); }
  // Text received after participant i's latest numbered line, not taken as a line.
  std::string Rest(int i) const { return Read(i, &Member::stream); }
  // True once the reader saw the host close or reset participant i's connection.
  bool ClosedByHost(int i) const { return Read(i, &Member::closedByHost); }
  LineRecord Record(int seq) const {
    std::lock_guard lock(mutex_);
    return records_.at(static_cast<std::size_t>(seq));
  }
  std::vector<LineRecord> Records() const {
    std::lock_guard lock(mutex_);
    return records_;
  }
  // Segments ended by "~" that held no numbered chat line.
  int Garbled() const {
    std::lock_guard lock(mutex_);
    return garbled_;
  }
  int64_t BytesReceived() const { return bytes_.load(); }

  // Waits until every participant in `who` has received at least `count` numbered lines.
  bool WaitForLineCount(const std::vector<int>& who, int count,
                        std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
    return WaitForEach(
        who, [count](const Member& m) { return m.lineCount >= count; }, timeout);
  }
  bool WaitClosedByHost(const std::vector<int>& who,
                        std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
    return WaitForEach(
        who, [](const Member& m) { return m.closedByHost; }, timeout);
  }

  static constexpr std::string_view kAddress = "127.0.0.1";
  static constexpr std::string_view kHostName = "loadbox";

 private:
  struct Member {
    std::string name;
    ColourNumber colour = 0;
    SocketId fd = -1;
    bool watched = false;       // in the reader's watch
    bool closedByHost = false;  // the reader saw end of file or a reset
    std::string stream;         // received, not yet taken as a line
    std::vector<int> lines;     // sequence numbers received, in order
    int lineCount = 0;
    int lastLine = -1;
  };

  std::size_t At(int i) const { return static_cast<std::size_t>(i); }
  // A field of participant i, read under the lock.
  template <typename T>
  T Read(int i, T Member::*field) const {
    std::lock_guard lock(mutex_);
    return (*members_[At(i)]).*field;
  }

  // Waits until `holds` is true of every participant in `who`, looked at under the lock.
  bool WaitForEach(const std::vector<int>& who, const std::function<bool(const Member&)>& holds,
                   std::chrono::milliseconds timeout) const;

  // Reads until the stream holds `text`; false on timeout, close or error.
  static bool ReadUntil(SocketId fd, std::string& stream, std::string_view text,
                        std::chrono::milliseconds timeout);

  bool LogInMember(Member& m, uint16_t port) const;

  // Under the lock.
  void CloseMember(Member& m, bool reset);

  void ReadLoop();

  // Under the lock: everything pending now, each read stamped as it returns.
  void ReadMember(Member& m, std::vector<char>& block);

  // Under the lock: every complete line of the stream; what stands before a line's "COLOR|"
  // (introductions, orders) goes with it.
  void TakeLines(Member& m, SteadyTime now);

  RoomOptions options_;
  std::vector<std::unique_ptr<Member>> members_;  // fixed while the reader runs
  mutable std::mutex mutex_;                      // members' reader state, records
  std::vector<LineRecord> records_;
  int garbled_ = 0;
  std::atomic<int64_t> bytes_{0};
  std::unique_ptr<ReadWatch> watch_;  // while reading
  bool reading_ = false;
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

}  // namespace chat::testing
