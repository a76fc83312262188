// The Qt window's modal dialogs: the fatal error box, the name box and the colour chooser.
#include <QApplication>
#include <QColorDialog>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/qt/accessibility.h"
#include "platform/qt/utf8.h"
#include "platform/qt/qt_colours.h"
#include "platform/qt/qt_window.h"

namespace chat {
namespace {

constexpr int kNameLimit = 10000;  // characters the name box takes

}  // namespace

int QtWindow::RunModal(QDialog& dialog) {
  // What the pass logged before the dialog is seen while it is up.
  PutInHeld();
  // Application modality keeps every input away from the window while the dialog is up.
  dialog.setWindowModality(Qt::ApplicationModal);
  const int result = dialog.exec();
  // The user was just in the dialog: the keyboard goes back to the window, as to the owner
  // of a box on Windows, also where the platform does not hand the activation back itself.
  if (widget() != nullptr) widget()->activateWindow();
  return result;
}

void QtWindow::ShowFatalError(std::string_view title, std::string_view text) {
  QString body = FromUtf8(text);
  body.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  body.replace(u'\r', u'\n');
  QMessageBox box(QMessageBox::Critical, FromUtf8(title), body, QMessageBox::Ok, widget());
  box.setTextFormat(Qt::PlainText);
  RunModal(box);
}

std::string QtWindow::AskName(std::string_view title, std::string_view prompt,
                              std::string_view preset) {
  QDialog dialog(widget());
  dialog.setWindowTitle(FromUtf8(title));
  auto* label = new QLabel(FromUtf8(prompt), &dialog);
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  auto* edit = new QLineEdit(&dialog);
  edit->setMaxLength(kNameLimit);
  edit->setText(FromUtf8(preset));
  edit->selectAll();
  auto* ok = new QPushButton(QStringLiteral("Ok"), &dialog);
  ok->setDefault(true);
  QObject::connect(ok, &QPushButton::clicked, &dialog, &QDialog::accept);
  auto* column = new QVBoxLayout(&dialog);
  column->addWidget(label);
  column->addWidget(edit);
  column->addStretch();
  auto* row = new QHBoxLayout;
  row->addStretch();
  row->addWidget(ok);
  row->addStretch();
  column->addLayout(row);
  QRect place(QPoint(0, 0), QSize(300, 130));
  if (const QScreen* screen = ScreenOf(widget())) {
    place.moveCenter(screen->availableGeometry().center());
  }
  dialog.setGeometry(place);
  edit->setFocus(Qt::OtherFocusReason);
  if (RunModal(dialog) != QDialog::Accepted) return "";
  return ToUtf8(edit->text(), kNameLimit);
}

int32_t QtWindow::ChooseColour(int32_t initial) {
  QColorDialog dialog(ColourOf(initial), widget());
  dialog.setOption(QColorDialog::DontUseNativeDialog);
  AddNamedColours(dialog);
  // Qt keeps the custom slots for the whole process; ours belong to this window.
  for (int i = 0; i < static_cast<int>(customColours_.size()); ++i) {
    QColorDialog::setCustomColor(i, customColours_[static_cast<std::size_t>(i)]);
  }
  const int result = RunModal(dialog);
  for (int i = 0; i < static_cast<int>(customColours_.size()); ++i) {
    customColours_[static_cast<std::size_t>(i)] = QColorDialog::customColor(i);
  }
  return result == QDialog::Accepted ? NumberOf(dialog.selectedColor()) : -1;
}

}  // namespace chat
