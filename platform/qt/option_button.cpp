// Option buttons: a run of their own, chosen by click or arrow keys.
#include "platform/qt/option_button.h"

#include <QKeyEvent>

namespace chat {

// Buttons form a doubly linked run through previous_ and next_. A click or arrow key ends in
// setChecked(true), and the toggled signal then has ClearOthers walk both ways from the chosen
// button. A setChecked(true) from the program takes the same path.
OptionButton::OptionButton(const QString& text, QWidget* parent, OptionButton* previous)
    : QRadioButton(text, parent), previous_(previous) {
  setAutoExclusive(false);
  if (previous_ != nullptr) previous_->next_ = this;
  connect(this, &QAbstractButton::toggled, this, [this](bool chosen) {
    // Clearing a button emits toggled(false), which stops here, so the clearing does not recurse.
    if (chosen) ClearOthers();
  });
}

void OptionButton::nextCheckState() { setChecked(true); }

void OptionButton::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  const bool forward = key == Qt::Key_Down || key == Qt::Key_Right;
  const bool back = key == Qt::Key_Up || key == Qt::Key_Left;
  // Keypad arrows carry the keypad modifier, so it is masked out.
  if ((!forward && !back) || (event->modifiers() & ~Qt::KeypadModifier) != 0) {
    QRadioButton::keyPressEvent(event);
    return;
  }
  if (OptionButton* to = Neighbour(forward)) {
    to->setFocus(Qt::TabFocusReason);
    to->click();
  }
  event->accept();
}

OptionButton* OptionButton::First() {
  OptionButton* b = this;
  while (b->previous_ != nullptr) b = b->previous_;
  return b;
}

OptionButton* OptionButton::Last() {
  OptionButton* b = this;
  while (b->next_ != nullptr) b = b->next_;
  return b;
}

OptionButton* OptionButton::Neighbour(bool forward) {
  OptionButton* b = this;
  for (;;) {
    OptionButton* step = forward ? b->next_ : b->previous_;
    b = step != nullptr ? step : (forward ? First() : Last());
    // Back at the start, no other button is usable. With A, B, C and B disabled, Down on A gives
    // C, and Down on C wraps to A.
    if (b == this) return nullptr;
    if (b->isEnabled() && b->isVisible()) return b;
  }
}

void OptionButton::ClearOthers() {
  for (OptionButton* b = previous_; b != nullptr; b = b->previous_) b->setChecked(false);
  for (OptionButton* b = next_; b != nullptr; b = b->next_) b->setChecked(false);
}

}  // namespace chat
