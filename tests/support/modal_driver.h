// Answers a modal dialog from inside its own event loop: polls for the active modal widget
// and hands it to the test's action once. A dialog still up after the time limit is
// rejected, so a failing test ends instead of hanging.
#pragma once

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>
#include <functional>
#include <utility>

namespace chat::testing {

class ModalDriver {
 public:
  explicit ModalDriver(std::function<void(QWidget*)> act, int limitMs = 10000)
      : act_(std::move(act)), limitMs_(limitMs) {
    clock_.start();
    QObject::connect(&timer_, &QTimer::timeout, [this] { Poll(); });
    timer_.start(2);
  }

  bool acted() const { return acted_; }

 private:
  void Poll() {
    QWidget* modal = QApplication::activeModalWidget();
    if (modal != nullptr && !acted_) {
      acted_ = true;
      act_(modal);
      return;
    }
    if (modal != nullptr && clock_.elapsed() > limitMs_) {
      if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
    }
  }

  std::function<void(QWidget*)> act_;
  int limitMs_;
  bool acted_ = false;
  QElapsedTimer clock_;
  QTimer timer_;
};

}  // namespace chat::testing
