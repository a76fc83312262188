// Sending threads for the host's fan-out: the queued bytes of many connections handed to the
// kernel from several cores at once. Each connection is flushed by one thread only, so its
// bytes keep their order; the caller waits until every share is done, so nothing else ever
// touches a connection while a thread sends for it.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <thread>
#include <vector>

#include "core/connection.h"

namespace chat {

// Helpers beside the loop's own thread for `cores` processors: none on one (the plain loop),
// at most 3: over loopback most of a send is the receiver's work, which they share.
int SendingHelpersFor(int cores);

// Below this many connections waking the helpers costs more than it saves: beside readers of
// their own on loopback a room of 10 was relayed as fast, and with less processor time, by the
// loop's thread alone; from 20 on the shared sends came sooner (at 50 in about half the time).
constexpr std::size_t kSendsSharedFrom = 20;

class SendPool {
 public:
  explicit SendPool(int helpers, std::size_t sharedFrom = kSendsSharedFrom);
  ~SendPool();
  SendPool(const SendPool&) = delete;
  SendPool& operator=(const SendPool&) = delete;

  int helpers() const { return static_cast<int>(threads_.size()); }
  // FlushSend on each connection, shared between the helpers and the calling thread; returns
  // once all are done. A list shorter than `sharedFrom` is flushed by the caller alone.
  void FlushAll(std::span<Connection* const> connections);

 private:
  void Help();
  void FlushShare();

  std::mutex mutex_;
  std::condition_variable started_;
  std::condition_variable finished_;
  std::size_t sharedFrom_;
  std::vector<std::thread> threads_;
  std::span<Connection* const> work_;  // the round's list, set and cleared under mutex_
  std::atomic<std::size_t> next_{0};   // the next connection of the round to take
  uint64_t round_ = 0;
  int working_ = 0;  // helpers still in the round
  bool stopping_ = false;
};

}  // namespace chat
