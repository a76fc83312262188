// The wait in Qt's dispatcher: notifiers armed for one wait, a precise single-shot timer.
#include "platform/qt/input_wait.h"

#include <QCoreApplication>
#include <QEventLoop>

#include "platform/net.h"

namespace chat {

InputWait::InputWait() {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  QObject::connect(&timer_, &QTimer::timeout, [this] { woken_ = true; });
}

void InputWait::Enable(std::unique_ptr<QSocketNotifier>& notifier, SocketId socket,
                       QSocketNotifier::Type type) {
  if (notifier == nullptr) {
    notifier = std::make_unique<QSocketNotifier>(static_cast<qintptr>(socket), type);
    QObject::connect(notifier.get(), &QSocketNotifier::activated, [this] { woken_ = true; });
  }
  notifier->setEnabled(true);
}

void InputWait::Disarm() {
  for (auto it = watches_.begin(); it != watches_.end();) {
    if (it->second.round != round_) {
      it = watches_.erase(it);
      continue;
    }
    for (QSocketNotifier* n : {it->second.read.get(), it->second.write.get()}) {
      if (n != nullptr) n->setEnabled(false);
    }
    ++it;
  }
}

void InputWait::Wait(std::span<SocketInterest> sockets, uint32_t timeoutMs,
                     const std::function<bool()>& hasEvent) {
  for (SocketInterest& s : sockets) s.ready = false;
  if (QCoreApplication::instance() == nullptr) {
    NetWaitReady(sockets, static_cast<int>(timeoutMs));
    return;
  }
  QCoreApplication::processEvents();
  // What is there already is taken without arming anything: under load that is every pass.
  if (hasEvent() || NetWaitReady(sockets, 0) > 0 || timeoutMs == 0) return;

  ++round_;
  woken_ = false;
  for (const SocketInterest& s : sockets) {
    Watch& watch = watches_[s.socket];
    watch.round = round_;
    if (s.read) Enable(watch.read, s.socket, QSocketNotifier::Read);
    if (s.write) Enable(watch.write, s.socket, QSocketNotifier::Write);
  }
  timer_.start(static_cast<int>(timeoutMs));
  while (!woken_ && !hasEvent()) QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
  const bool timedOut = !timer_.isActive();
  timer_.stop();
  Disarm();
  if (!timedOut) NetWaitReady(sockets, 0);
}

}  // namespace chat
