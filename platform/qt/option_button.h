// The option button of the Qt window: consecutive buttons form one run in which choosing
// one clears the others, without Qt's button groups (which take the unchosen buttons out of
// the tab order).
#pragma once

#include <QRadioButton>

class QKeyEvent;

namespace chat {

// Chooses itself when clicked and stays chosen when clicked again; choosing it clears the
// others of its run. The arrow keys click the next or previous usable button of the run,
// round its ends.
class OptionButton final : public QRadioButton {
 public:
  // Joins the run of `previous`, or starts a run when it is null.
  OptionButton(const QString& text, QWidget* parent, OptionButton* previous);

 protected:
  void nextCheckState() override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  OptionButton* First();
  OptionButton* Last();
  OptionButton* Neighbour(bool forward);
  void ClearOthers();

  OptionButton* previous_;
  OptionButton* next_ = nullptr;
};

}  // namespace chat
