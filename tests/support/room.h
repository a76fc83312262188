// A room of raw-socket participants for load and fault runs: they log in one after another
// as the protocol says, then one reader thread takes in what the host sends all of them
// (epoll) and counts the numbered chat lines each one received, and when.
#pragma once

#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/protocol.h"
#include "support/loopback.h"
#include "support/wait_until.h"

namespace chat::testing {

using SteadyTime = std::chrono::steady_clock::time_point;

// A room's chat text: optional padding, then "#" and the line's sequence number, then "~".
// The "~" ends every line, so lines that one read brings glued together are still counted
// one by one.
inline std::string NumberedText(int seq, std::string_view padding = {}) {
  return std::string(padding) + "#" + std::to_string(seq) + "~";
}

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
};

class Room {
 public:
  explicit Room(RoomOptions options = {}) : options_(std::move(options)) {}
  Room(const Room&) = delete;
  Room& operator=(const Room&) = delete;
  ~Room() {
    StopReading();
    for (auto& m : members_) CloseMember(*m, false);
  }

  // Logs in `count` more participants one after another on 127.0.0.1:port: each connects,
  // waits for "DATA?", replies and waits for its own introduction, trying up to three times
  // (a reply that misses the host's wait is refused). Only before StartReading. False, with
  // the reason, on the first that cannot log in.
  bool Join(uint16_t port, int count, std::string* failure = nullptr) {
    for (int k = 0; k < count; ++k) {
      auto m = std::make_unique<Member>();
      const int index = static_cast<int>(members_.size());
      m->name = options_.namePrefix + std::to_string(index);
      m->colour = 0x100000 + index;
      if (reading_ || !LogInMember(*m, port)) {
        if (failure != nullptr) *failure = m->name + " could not log in";
        return false;
      }
      members_.push_back(std::move(m));
    }
    return true;
  }

  int Size() const { return static_cast<int>(members_.size()); }
  const std::string& Name(int i) const { return members_[At(i)]->name; }
  ColourNumber Colour(int i) const { return members_[At(i)]->colour; }
  std::string Label(int i) const { return PeerLabel(Name(i), kAddress); }
  int Fd(int i) const { return members_[At(i)]->fd; }

  // Numbered lines 0 to count-1 are recorded from now on; earlier records are dropped.
  void ExpectLines(int count) {
    std::lock_guard lock(mutex_);
    records_.assign(static_cast<std::size_t>(count), LineRecord{});
  }

  // Starts the reader thread over every participant that is still connected.
  void StartReading() {
    if (reading_) return;
    epoll_ = epoll_create1(EPOLL_CLOEXEC);
    for (std::size_t i = 0; i < members_.size(); ++i) {
      Member& m = *members_[i];
      if (m.fd < 0) continue;
      epoll_event event{};
      event.events = EPOLLIN;
      event.data.u32 = static_cast<uint32_t>(i);
      if (epoll_ctl(epoll_, EPOLL_CTL_ADD, m.fd, &event) == 0) m.watched = true;
    }
    stop_ = false;
    reading_ = true;
    reader_ = std::thread([this] { ReadLoop(); });
  }
  void StopReading() {
    if (!reading_) return;
    stop_ = true;
    reader_.join();
    close(epoll_);
    epoll_ = -1;
    reading_ = false;
  }

  // Participant i sends numbered line `seq` in one send; the moment is recorded right before
  // it. False when the send failed.
  bool SendLine(int i, int seq, std::string_view padding = {}) {
    const std::string message = PublicMessage(NumberedText(seq, padding));
    const int fd = Fd(i);
    {
      std::lock_guard lock(mutex_);
      if (seq >= 0 && static_cast<std::size_t>(seq) < records_.size()) {
        records_[static_cast<std::size_t>(seq)].sent = std::chrono::steady_clock::now();
      }
    }
    return SendAll(fd, message);
  }
  // Any bytes in one send.
  bool Send(int i, std::string_view bytes) const { return SendAll(Fd(i), bytes); }

  // Participant i leaves without a word: a reset (SO_LINGER 0, then close) or an orderly
  // close. It is read no more.
  void Drop(int i, bool reset) {
    std::lock_guard lock(mutex_);
    CloseMember(*members_[At(i)], reset);
  }

  // The sequence numbers participant i received, in order (with keepLines).
  std::vector<int> LinesOf(int i) const {
    std::lock_guard lock(mutex_);
    return members_[At(i)]->lines;
  }
  int LineCount(int i) const {
    std::lock_guard lock(mutex_);
    return members_[At(i)]->lineCount;
  }
  // The sequence number of the latest line participant i received; -1 before the first.
  int LastLine(int i) const {
    std::lock_guard lock(mutex_);
    return members_[At(i)]->lastLine;
  }
  // Text received after participant i's latest numbered line, not taken as a line.
  std::string Rest(int i) const {
    std::lock_guard lock(mutex_);
    return members_[At(i)]->stream;
  }
  // True once the reader saw the host close or reset participant i's connection.
  bool ClosedByHost(int i) const {
    std::lock_guard lock(mutex_);
    return members_[At(i)]->closedByHost;
  }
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
    return WaitUntil(
        [&] {
          std::lock_guard lock(mutex_);
          for (int i : who) {
            if (members_[At(i)]->lineCount < count) return false;
          }
          return true;
        },
        timeout);
  }
  bool WaitClosedByHost(const std::vector<int>& who,
                        std::chrono::milliseconds timeout = std::chrono::seconds(20)) const {
    return WaitUntil(
        [&] {
          std::lock_guard lock(mutex_);
          for (int i : who) {
            if (!members_[At(i)]->closedByHost) return false;
          }
          return true;
        },
        timeout);
  }

  static constexpr std::string_view kAddress = "127.0.0.1";
  static constexpr std::string_view kHostName = "loadbox";

 private:
  struct Member {
    std::string name;
    ColourNumber colour = 0;
    int fd = -1;
    bool watched = false;       // in the reader's epoll set
    bool closedByHost = false;  // the reader saw end of file or a reset
    std::string stream;         // received, not yet taken as a line
    std::vector<int> lines;     // sequence numbers received, in order
    int lineCount = 0;
    int lastLine = -1;
  };

  std::size_t At(int i) const { return static_cast<std::size_t>(i); }

  // Reads until the stream holds `text`; false on timeout, close or error.
  static bool ReadUntil(int fd, std::string& stream, std::string_view text,
                        std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    std::array<char, 4096> block{};
    while (stream.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd p{fd, POLLIN, 0};
      if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) return false;
      const ssize_t got = recv(fd, block.data(), block.size(), MSG_DONTWAIT);
      if (got > 0) {
        stream.append(block.data(), static_cast<std::size_t>(got));
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        return false;
      }
    }
    return true;
  }

  bool LogInMember(Member& m, uint16_t port) const {
    const std::string reply = LoginReplyMessage(m.name, m.colour, kHostName, kAddress);
    const std::string introduction = ClientNewMessage(m.name, kAddress, m.colour);
    // The host sends the introductions of everybody present before the newcomer's own.
    const auto introductionWait = std::chrono::milliseconds(5000 + 120 * Size());
    for (int attempt = 0; attempt < 3; ++attempt) {
      m.fd = ConnectLoopback(port, {.noDelay = true, .receiveBuffer = options_.receiveBuffer});
      if (m.fd < 0) continue;
      std::string stream;
      if (ReadUntil(m.fd, stream, kDataRequest, std::chrono::seconds(5)) && SendAll(m.fd, reply) &&
          ReadUntil(m.fd, stream, introduction, introductionWait)) {
        m.stream = stream.substr(stream.find(introduction) + introduction.size());
        return true;
      }
      close(m.fd);
      m.fd = -1;
    }
    return false;
  }

  // Under the lock.
  void CloseMember(Member& m, bool reset) {
    if (m.fd < 0) return;
    if (m.watched) epoll_ctl(epoll_, EPOLL_CTL_DEL, m.fd, nullptr);
    m.watched = false;
    if (reset) {
      ResetClose(m.fd);
    } else {
      close(m.fd);
    }
    m.fd = -1;
  }

  void ReadLoop() {
    std::array<epoll_event, 256> events{};
    std::vector<char> block(1 << 16);
    while (!stop_) {
      const int ready = epoll_wait(epoll_, events.data(), static_cast<int>(events.size()), 20);
      for (int k = 0; k < ready; ++k) {
        std::lock_guard lock(mutex_);
        Member& m = *members_[events[static_cast<std::size_t>(k)].data.u32];
        if (m.watched) ReadMember(m, block);
      }
    }
  }

  // Under the lock: everything pending now, each read stamped as it returns.
  void ReadMember(Member& m, std::vector<char>& block) {
    for (;;) {
      const ssize_t got = recv(m.fd, block.data(), block.size(), MSG_DONTWAIT);
      if (got > 0) {
        const SteadyTime now = std::chrono::steady_clock::now();
        bytes_ += got;
        m.stream.append(block.data(), static_cast<std::size_t>(got));
        TakeLines(m, now);
        continue;
      }
      if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
      m.closedByHost = true;
      epoll_ctl(epoll_, EPOLL_CTL_DEL, m.fd, nullptr);
      m.watched = false;
      return;
    }
  }

  // Under the lock: every complete line of the stream; what stands before a line's "COLOR|"
  // (introductions, orders) goes with it.
  void TakeLines(Member& m, SteadyTime now) {
    for (;;) {
      const std::size_t end = m.stream.find('~');
      if (end == std::string::npos) return;
      const std::string_view segment(m.stream.data(), end);
      const std::size_t color = segment.rfind("COLOR|");
      const std::size_t hash = segment.rfind('#');
      int seq = -1;
      if (color != std::string_view::npos && hash != std::string_view::npos && hash > color) {
        const char* first = segment.data() + hash + 1;
        const char* last = segment.data() + segment.size();
        if (std::from_chars(first, last, seq).ptr != last) seq = -1;
      }
      if (seq < 0) {
        ++garbled_;
      } else {
        ++m.lineCount;
        m.lastLine = seq;
        if (options_.keepLines) m.lines.push_back(seq);
        if (static_cast<std::size_t>(seq) < records_.size()) {
          LineRecord& record = records_[static_cast<std::size_t>(seq)];
          if (record.receipts++ == 0) record.firstReceived = now;
          record.lastReceived = now;
        }
      }
      m.stream.erase(0, end + 1);
    }
  }

  RoomOptions options_;
  std::vector<std::unique_ptr<Member>> members_;  // fixed while the reader runs
  mutable std::mutex mutex_;                      // members' reader state, records
  std::vector<LineRecord> records_;
  int garbled_ = 0;
  std::atomic<int64_t> bytes_{0};
  int epoll_ = -1;
  bool reading_ = false;
  std::atomic<bool> stop_{false};
  std::thread reader_;
};

}  // namespace chat::testing
