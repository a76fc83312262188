// Participants that read the way the client reads: each in its own thread and its own pass
// rhythm of 33 ms, taking what arrived and every whole message of it as the client does. Each
// message is checked against the numbered lines of the current phase: a line counts once it
// arrived exactly as sent; anything else is garbled.
#pragma once

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "core/frame.h"
#include "core/protocol.h"
#include "platform/clock.h"
#include "support/client_reading.h"
#include "support/room.h"

namespace chat::bench {

using SteadyTime = std::chrono::steady_clock::time_point;

// The numbered lines of one measurement: their exact messages as every reader must get
// them, when each left, and what each reader received.
struct Phase {
  Phase(int first, std::vector<std::string> messages, int readers)
      : firstSeq(first),
        expected(std::move(messages)),
        counted(static_cast<int>(expected.size())),
        sent(expected.size()),
        delayMs(static_cast<std::size_t>(readers), std::vector<float>(expected.size(), -1)) {}

  int firstSeq = 0;
  std::vector<std::string> expected;        // by seq - firstSeq
  std::atomic<int> counted;                 // the first lines that count: the sent
  std::vector<std::atomic<int64_t>> sent;   // steady-clock ns; 0 before the send
  std::vector<std::vector<float>> delayMs;  // [reader][line]: send to receipt; -1 before it
  std::atomic<int64_t> garbled{0};          // messages that were no line as sent
  std::atomic<int64_t> stray{0};            // whole lines of another phase

  void MarkSent(int seq) {
    sent[static_cast<std::size_t>(seq - firstSeq)] =
        std::chrono::steady_clock::now().time_since_epoch().count();
  }
};

// The numbered line a message carries: the number after its last "#", ended by the "~" at
// its end; -1 when it carries none.
inline int CarriedSeq(std::string_view message) {
  if (!message.ends_with('~')) return -1;
  message.remove_suffix(1);
  return testing::NumberedSeq(message);
}

class ClientReaders {
 public:
  // One reader on each descriptor, each starting its passes at a random point of a pass.
  explicit ClientReaders(const std::vector<int>& fds) {
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> phase(0, static_cast<int>(kPassPeriodMs) * 1000);
    const SteadyTime start = std::chrono::steady_clock::now();
    for (std::size_t i = 0; i < fds.size(); ++i) {
      auto reader = std::make_unique<Reader>();
      reader->fd = fds[i];
      reader->index = i;
      reader->firstPass = start + std::chrono::microseconds(phase(random));
      readers_.push_back(std::move(reader));
    }
    for (auto& reader : readers_) {
      reader->thread = std::thread([this, r = reader.get()] { Run(*r); });
    }
  }
  ClientReaders(const ClientReaders&) = delete;
  ClientReaders& operator=(const ClientReaders&) = delete;
  ~ClientReaders() {
    stop_ = true;
    for (auto& reader : readers_) reader->thread.join();
  }

  int Size() const { return static_cast<int>(readers_.size()); }
  // The phase whose lines the readers check from now on; it must outlive its use here.
  void Watch(Phase* phase) {
    std::lock_guard lock(mutex_);
    phase_ = phase;
  }
  // Reader i stops receiving, as a frozen client would, or goes on.
  void Pause(int i, bool paused) { readers_[static_cast<std::size_t>(i)]->paused = paused; }
  // True once reader i found its connection closed or reset by the host.
  bool Closed(int i) const { return readers_[static_cast<std::size_t>(i)]->closed; }
  // Receipts of the phase's lines still missing, not counting the reader `except`.
  int64_t Missing(const Phase& phase, int except = -1) {
    std::lock_guard lock(mutex_);
    int64_t missing = 0;
    for (std::size_t i = 0; i < phase.delayMs.size(); ++i) {
      if (static_cast<int>(i) == except) continue;
      for (int line = 0; line < phase.counted; ++line) {
        missing += phase.delayMs[i][static_cast<std::size_t>(line)] < 0 ? 1 : 0;
      }
    }
    return missing;
  }

 private:
  struct Reader {
    int fd = -1;
    std::size_t index = 0;
    SteadyTime firstPass{};
    std::atomic<bool> paused{false};
    std::atomic<bool> closed{false};
    std::thread thread;
  };

  void Run(Reader& r) {
    const Clock clock = RealClock();
    Connection stream;
    stream.id = r.fd;
    bool closed = false;
    SteadyTime pass = r.firstPass;
    while (!stop_) {
      std::this_thread::sleep_until(pass);
      pass += std::chrono::milliseconds(kPassPeriodMs);
      if (r.paused || r.closed) continue;
      const std::vector<std::string> messages =
          testing::ReadAsClient(stream, clock.tickCount(), closed);
      const SteadyTime now = std::chrono::steady_clock::now();
      r.closed = closed;
      if (!messages.empty()) Take(r, messages, now);
    }
  }

  void Take(Reader& r, const std::vector<std::string>& messages, SteadyTime now) {
    std::lock_guard lock(mutex_);
    if (phase_ == nullptr) return;
    Phase& p = *phase_;
    for (const std::string& message : messages) {
      if (message.starts_with("BOOT|CLIENT_NEW|") && message.find("COLOR|") == std::string::npos) {
        continue;  // a late introduction from the fill
      }
      const int seq = CarriedSeq(message);
      if (seq < 0 && message.starts_with(ColorMessage(kNoticeColour, ""))) {
        continue;  // the host telling of a participant that left or was lost
      }
      const int line = seq - p.firstSeq;
      if (line < 0 || line >= static_cast<int>(p.expected.size())) {
        (seq >= 0 && message.starts_with("COLOR|") ? p.stray : p.garbled) += 1;
        continue;
      }
      const auto at = static_cast<std::size_t>(line);
      if (message != p.expected[at] || p.delayMs[r.index][at] >= 0) {
        ++p.garbled;  // cut, joined, altered or twice
        continue;
      }
      const auto sentNs = std::chrono::nanoseconds(p.sent[at].load());
      p.delayMs[r.index][at] = std::max(
          0.0f, std::chrono::duration<float, std::milli>(now.time_since_epoch() - sentNs).count());
    }
  }

  std::vector<std::unique_ptr<Reader>> readers_;
  std::mutex mutex_;  // the phase and its records
  Phase* phase_ = nullptr;
  std::atomic<bool> stop_{false};
};

}  // namespace chat::bench
