// A room of raw-socket participants for load and fault runs: they log in one after another
// as the protocol says, then reader threads (one by default) take in what the host sends all
// of them (epoll) and count the numbered chat lines each one received, and when.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <limits>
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

// A line's record kept by several reader threads at once: the count and the times are
// atomics, so that a receipt costs no reader a wait for another.
class LineTimes {
 public:
  void Sent(SteadyTime at) { sent_.store(Ticks(at), std::memory_order_relaxed); }
  // One more receipt at `at`; the earliest and the latest are kept whatever the order in
  // which the readers come.
  void Received(SteadyTime at);
  LineRecord Get() const;

 private:
  using Rep = SteadyTime::rep;
  static Rep Ticks(SteadyTime at) { return at.time_since_epoch().count(); }
  static SteadyTime At(Rep ticks) { return SteadyTime(SteadyTime::duration(ticks)); }

  std::atomic<Rep> sent_{0};
  std::atomic<Rep> first_{std::numeric_limits<Rep>::max()};
  std::atomic<Rep> last_{std::numeric_limits<Rep>::min()};
  std::atomic<int> receipts_{0};
};

struct RoomOptions {
  std::string namePrefix = "p";  // participant k is called prefix + k
  int receiveBuffer = 0;         // SO_RCVBUF of every participant's socket; 0: the default
  bool keepLines = true;         // keep each participant's received sequence numbers
  // Each logs in with the framed dialect's mark, answers the host's offer and sends its lines
  // as frames; a line's number is read from inside its frame as on the old wire.
  bool frames = false;
  // Reader threads, each with its own wait over every readers-th participant (participant i
  // goes to reader i % readers), so that a room of hundreds is not read one socket after
  // another by one thread.
  int readers = 1;
};

class Room {
 public:
  explicit Room(RoomOptions options = {});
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
  void ExpectLines(int count);

  // Starts the reader threads over every participant that is still connected.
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
    Member& m = *members_[At(i)];
    std::lock_guard lock(ReaderOf(m).mutex);
    CloseMember(m, reset);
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
    std::lock_guard lock(recordsMutex_);
    return records_.at(static_cast<std::size_t>(seq)).Get();
  }
  std::vector<LineRecord> Records() const;
  // Segments ended by "~" that held no numbered chat line.
  int Garbled() const { return garbled_.load(); }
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
    int reader = 0;             // the reader thread that reads it
    bool watched = false;       // in the reader's watch
    bool closedByHost = false;  // the reader saw end of file or a reset
    std::string stream;         // received, not yet taken as a line
    std::vector<int> lines;     // sequence numbers received, in order
    int lineCount = 0;
    int lastLine = -1;
  };

  // One reader thread and the lock over its participants' reader state.
  struct Reader {
    std::mutex mutex;
    std::unique_ptr<ReadWatch> watch;  // while reading
    std::thread thread;
  };

  std::size_t At(int i) const { return static_cast<std::size_t>(i); }
  Reader& ReaderOf(const Member& m) const { return *readers_[static_cast<std::size_t>(m.reader)]; }
  // A field of participant i, read under its reader's lock.
  template <typename T>
  T Read(int i, T Member::*field) const {
    const Member& m = *members_[At(i)];
    std::lock_guard lock(ReaderOf(m).mutex);
    return m.*field;
  }

  // Waits until `holds` is true of every participant in `who`, each looked at under its
  // reader's lock.
  bool WaitForEach(const std::vector<int>& who, const std::function<bool(const Member&)>& holds,
                   std::chrono::milliseconds timeout) const;

  // Reads until the stream holds `text`; false on timeout, close or error.
  static bool ReadUntil(SocketId fd, std::string& stream, std::string_view text,
                        std::chrono::milliseconds timeout);

  bool LogInMember(Member& m, uint16_t port) const;

  // Under the member's reader's lock.
  void CloseMember(Member& m, bool reset);

  void ReadLoop(Reader& reader);

  // Under the reader's lock: everything pending now, each read stamped as it returns.
  void ReadMember(Member& m, Reader& reader, std::vector<char>& block);

  // Under the reader's lock: every complete line of the stream; what stands before a line's
  // "COLOR|" (introductions, orders) goes with it.
  void TakeLines(Member& m, SteadyTime now);

  RoomOptions options_;
  std::vector<std::unique_ptr<Member>> members_;  // fixed while the readers run
  std::vector<std::unique_ptr<Reader>> readers_;  // options_.readers of them, for the room's life
  // The record table is replaced only under this lock and every reader's: a reader uses it
  // under its own lock, everybody else under this one. Its entries are atomic.
  mutable std::mutex recordsMutex_;
  std::vector<LineTimes> records_;
  std::atomic<int> garbled_{0};
  std::atomic<int64_t> bytes_{0};
  bool reading_ = false;
  std::atomic<bool> stop_{false};
};

}  // namespace chat::testing
