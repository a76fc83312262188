// The wait in Qt's dispatcher: one notifier on the ready set and a precise single-shot timer.
#include "platform/qt/input_wait.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "platform/net.h"

namespace chat {

InputWait::InputWait() {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] { timedOut_ = true; });
  if (set_.usable()) {
    notifier_ = std::make_unique<QSocketNotifier>(static_cast<qintptr>(set_.handle()),
                                                  QSocketNotifier::Read);
    QObject::connect(notifier_.get(), &QSocketNotifier::activated, [this] { notified_ = true; });
  }
}

bool InputWait::Wait(std::span<SocketInterest> sockets, uint32_t timeoutMs,
                     const std::function<bool()>& hasEvent) {
  if (QCoreApplication::instance() == nullptr || !set_.usable()) {
    NetWaitReady(sockets, static_cast<int>(timeoutMs));
    return false;
  }
  set_.Sync(sockets);
  // What is there already is taken at once: under load that is every pass, and Qt's events
  // wait for the window step. An event already queued ends the wait after this look, so that
  // the sockets are answered every pass. Qt's own pending events end the dispatcher's first
  // round at once, so they need no round of their own before it.
  if (set_.Wait(sockets, 0) > 0 || hasEvent() || timeoutMs == 0) return false;
  timedOut_ = notified_ = false;
  timer_.start(static_cast<int>(timeoutMs));
  while (!timedOut_ && !notified_ && !hasEvent()) {
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  }
  timer_.stop();
  if (notified_) set_.Collect(sockets);
  return true;
}

}  // namespace chat
