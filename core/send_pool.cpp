// The sending threads: one round per flush, connections taken one at a time from a shared
// counter so that a slow receiver holds up one thread, not a fixed share.
#include "core/send_pool.h"

#include <algorithm>

namespace chat {
namespace {

constexpr int kMostHelpers = 3;

}  // namespace

int SendingHelpersFor(int cores) { return std::clamp(cores - 1, 0, kMostHelpers); }

SendPool::SendPool(int helpers, std::size_t sharedFrom) : sharedFrom_(sharedFrom) {
  for (int i = 0; i < helpers; ++i) threads_.emplace_back([this] { Help(); });
}

SendPool::~SendPool() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  started_.notify_all();
  for (std::thread& thread : threads_) thread.join();
}

void SendPool::FlushShare() {
  for (std::size_t i = next_.fetch_add(1); i < work_.size(); i = next_.fetch_add(1)) {
    FlushSend(*work_[i]);
  }
}

void SendPool::FlushAll(std::span<Connection* const> connections) {
  if (threads_.empty() || connections.size() < sharedFrom_) {
    for (Connection* c : connections) FlushSend(*c);
    return;
  }
  {
    std::lock_guard lock(mutex_);
    work_ = connections;
    next_.store(0);
    working_ = helpers();
    ++round_;
  }
  started_.notify_all();
  FlushShare();
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [this] { return working_ == 0; });
  work_ = {};
}

void SendPool::Help() {
  uint64_t seen = 0;
  std::unique_lock lock(mutex_);
  for (;;) {
    started_.wait(lock, [&] { return stopping_ || round_ != seen; });
    if (stopping_) return;
    seen = round_;
    lock.unlock();
    FlushShare();
    lock.lock();
    if (--working_ == 0) finished_.notify_one();
  }
}

}  // namespace chat
