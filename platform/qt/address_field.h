// The IPv4 address control: four number fields of 0 to 255 with dots between them, one tab
// stop for the whole, read and set as dotted text.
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

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void LayOut();
  void Advance(int from);  // to the next field, its text selected
  void GoBack(int from);   // to the previous field, the caret at its end
  int IndexOf(QObject* watched) const;

  std::array<QLineEdit*, 4> fields_{};
  std::array<QLabel*, 3> dots_{};
};

}  // namespace chat
