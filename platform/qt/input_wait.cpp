// The wait in Qt's dispatcher: one notifier on the ready set and a precise single-shot timer.
#include "platform/qt/input_wait.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "platform/net.h"

namespace chat {

InputWait::InputWait() {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] { woken_ = true; });
  if (set_.fd() >= 0) {
    notifier_ = std::make_unique<QSocketNotifier>(set_.fd(), QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { woken_ = true; });
  }
}

void InputWait::Wait(std::span<SocketInterest> sockets, uint32_t timeoutMs,
                     const std::function<bool()>& hasEvent) {
  for (SocketInterest& s : sockets) s.readable = s.writable = false;
  if (QCoreApplication::instance() == nullptr || set_.fd() < 0) {
    NetWaitReady(sockets, static_cast<int>(timeoutMs));
    return;
  }
  QCoreApplication::processEvents();
  if (hasEvent()) {
    NetWaitReady(sockets, 0);  // the pass's network step still hears what is ready
    return;
  }
  set_.Sync(sockets);
  // What is there already is taken at once: under load that is every pass.
  if (set_.Wait(0)) {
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
