// The wait in Qt's dispatcher: an epoll set kept in step with the program's sockets, one
// notifier on it and a precise single-shot timer.
#include "platform/qt/input_wait.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <cerrno>

#include "platform/net.h"

namespace chat {

InputWait::InputWait() : epoll_(epoll_create1(EPOLL_CLOEXEC)), closesSeen_(NetClosesSoFar()) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] { woken_ = true; });
  if (epoll_ >= 0) {
    notifier_ = std::make_unique<QSocketNotifier>(epoll_, QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { woken_ = true; });
  }
}

InputWait::~InputWait() {
  notifier_.reset();
  if (epoll_ >= 0) close(epoll_);
}

void InputWait::Register(SocketId socket, uint32_t events) {
  epoll_event e{};
  e.events = events;
  e.data.u64 = static_cast<uint64_t>(socket);
  const int fd = static_cast<int>(socket);
  if (epoll_ctl(epoll_, EPOLL_CTL_MOD, fd, &e) != 0 && errno == ENOENT) {
    epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &e);
  }
}

void InputWait::Sync(std::span<const SocketInterest> sockets) {
  ++round_;
  // A closed socket left the set by itself; its number may now be a new socket's.
  const uint64_t closes = NetClosesSoFar();
  const bool all = closes != closesSeen_;
  closesSeen_ = closes;
  for (const SocketInterest& s : sockets) {
    const uint32_t events = (s.read ? uint32_t{EPOLLIN | EPOLLRDHUP} : 0u) |
                            (s.write ? uint32_t{EPOLLOUT} : 0u);
    auto [it, fresh] = watched_.try_emplace(s.socket, Entry{events, round_});
    if (fresh || all || it->second.events != events) Register(s.socket, events);
    it->second = Entry{events, round_};
  }
  for (auto it = watched_.begin(); it != watched_.end();) {
    if (it->second.round == round_) {
      ++it;
      continue;
    }
    epoll_ctl(epoll_, EPOLL_CTL_DEL, static_cast<int>(it->first), nullptr);
    it = watched_.erase(it);
  }
}

void InputWait::Wait(std::span<SocketInterest> sockets, uint32_t timeoutMs,
                     const std::function<bool()>& hasEvent) {
  for (SocketInterest& s : sockets) s.ready = false;
  if (QCoreApplication::instance() == nullptr || epoll_ < 0) {
    NetWaitReady(sockets, static_cast<int>(timeoutMs));
    return;
  }
  QCoreApplication::processEvents();
  if (hasEvent()) return;
  Sync(sockets);
  epoll_event any{};
  // What is there already is taken at once: under load that is every pass.
  if (epoll_wait(epoll_, &any, 1, 0) > 0) {
    NetWaitReady(sockets, 0);
    return;
  }
  if (timeoutMs == 0) return;
  woken_ = false;
  timer_.start(static_cast<int>(timeoutMs));
  while (!woken_ && !hasEvent()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const bool timedOut = !timer_.isActive();
  timer_.stop();
  if (!timedOut) NetWaitReady(sockets, 0);
}

}  // namespace chat
