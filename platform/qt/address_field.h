// The IPv4 address control: four number fields of 0 to 255 with dots between them, one tab
// stop for the whole, read and set as dotted text. Entered by Tab or Ctrl+A, the whole
// address is selected and what is typed replaces it; a pasted dotted address fills it.
#pragma once

#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <array>

namespace chat {

class AddressField final : public QFrame {
  Q_OBJECT

 public:
  explicit AddressField(QWidget* parent);

  // "a.b.c.d" in decimal, first field first; a blank field reads as 0.
  QString text() const;
  // Takes up to four dot-separated parts; a part that is not a number 0 to 255 and a
  // missing part leave their field blank.
  void setText(const QString& dotted);

  // The four fields, first to last (for the window's tab chain and for tests).
  const std::array<QLineEdit*, 4>& fields() const { return fields_; }
  // Whether the whole address is selected, so that typing replaces it.
  bool wholeSelected() const { return wholeSelected_; }
  // Whether the keyboard focus is in one of the fields (the frame then shows it).
  bool hasFocusWithin() const;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LayOut();
  void Advance(int from);  // to the next field, its text selected
  void GoBack(int from);   // to the previous field, the caret at its end
  int IndexOf(QObject* watched) const;
  bool HandleKey(int index, QKeyEvent* key);
  void SelectWhole();
  void DropWhole();  // back to a selection within the focused field only
  // Fills the fields from a dotted address on the clipboard; false when it holds none.
  bool PasteAddress();
  void ShowContextMenu(QLineEdit* field, QContextMenuEvent* event);

  bool wholeSelected_ = false;

  std::array<QLineEdit*, 4> fields_{};
  std::array<QLabel*, 3> dots_{};
};

}  // namespace chat
