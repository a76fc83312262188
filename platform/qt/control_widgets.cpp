// One maker per control kind, chosen from a table, and each kind's text.
#include "platform/qt/control_widgets.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>

#include "platform/qt/address_field.h"
#include "platform/qt/utf8.h"
#include "platform/qt/log_view.h"
#include "platform/qt/option_button.h"

namespace chat {
namespace {

// Between a check box's or option button's mark and its caption, as the system's controls
// have it; the desktop styles leave more, which the table's narrow buttons cannot spare.
constexpr int kMarkSpacing = 3;

struct Making {
  const QString& text;
  QWidget* parent;
  const std::function<void()>& clicked;
  QRadioButton*& lastOption;
};

QWidget* MakeGroupBox(const Making& m) {
  auto* box = new QGroupBox(m.text, m.parent);
  box->setFocusPolicy(Qt::NoFocus);
  return box;
}

QWidget* MakePushButton(const Making& m) {
  auto* button = new QPushButton(m.text, m.parent);
  button->setAutoDefault(false);
  QObject::connect(button, &QPushButton::clicked, m.parent, m.clicked);
  return button;
}

QWidget* MakeEdit(const Making& m) { return new QLineEdit(m.text, m.parent); }

QWidget* MakeDigitsEdit(const Making& m) {
  auto* edit = new QLineEdit(m.text, m.parent);
  edit->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
  return edit;
}

QWidget* MakeStaticText(const Making& m) {
  auto* label = new QLabel(m.text, m.parent);
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  return label;
}

QWidget* MakeLog(const Making& m) {
  auto* log = new LogView(m.parent);
  log->setReadOnly(true);
  log->setUndoRedoEnabled(false);  // the log only grows; an undo history would too
  // Drops the oldest lines itself, at O(1) an append.
  log->setMaximumBlockCount(kLogLineLimit);
  log->setTabChangesFocus(true);
  // A caret while it has the focus, so that a Tab stop on the log can be seen.
  log->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  QPalette palette = log->palette();
  // The selection stays visible while the focus is elsewhere.
  palette.setColor(QPalette::Inactive, QPalette::Highlight,
                   palette.color(QPalette::Active, QPalette::Highlight));
  palette.setColor(QPalette::Inactive, QPalette::HighlightedText,
                   palette.color(QPalette::Active, QPalette::HighlightedText));
  log->setPalette(palette);
  log->setPlainText(m.text);
  return log;
}

// Takes its first entry when the focus comes with none current, so that the first arrow key
// moves from it and a reader names an entry at once.
class ListBox final : public QListWidget {
 public:
  using QListWidget::QListWidget;

 protected:
  void focusInEvent(QFocusEvent* event) override {
    if (currentRow() < 0 && count() > 0) setCurrentRow(0);
    QListWidget::focusInEvent(event);
  }
};

QWidget* MakeListBox(const Making& m) {
  auto* list = new ListBox(m.parent);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setSortingEnabled(false);
  return list;
}

QWidget* MakeDropDownList(const Making& m) {
  auto* combo = new QComboBox(m.parent);
  combo->setEditable(false);
  // Only the user's choice: a selection the program makes is no event.
  QObject::connect(combo, &QComboBox::activated, m.parent,
                   [clicked = m.clicked](int) { clicked(); });
  return combo;
}

QWidget* MakeCheckBox(const Making& m) {
  auto* box = new QCheckBox(m.text, m.parent);
  box->setStyleSheet(QStringLiteral("QCheckBox { spacing: %1px; }").arg(kMarkSpacing));
  QObject::connect(box, &QCheckBox::clicked, m.parent, m.clicked);
  return box;
}

QWidget* MakeOptionButton(const Making& m) {
  auto* option = new OptionButton(m.text, m.parent, static_cast<OptionButton*>(m.lastOption));
  option->setStyleSheet(QStringLiteral("QRadioButton { spacing: %1px; }").arg(kMarkSpacing));
  QObject::connect(option, &QRadioButton::clicked, m.parent, m.clicked);
  m.lastOption = option;
  return option;
}

QWidget* MakeAddressField(const Making& m) {
  auto* address = new AddressField(m.parent);
  address->setText(m.text);
  return address;
}

constexpr struct {
  ControlKind kind;
  QWidget* (*make)(const Making& m);
} kMakers[] = {
    {ControlKind::kGroupBox, MakeGroupBox},         {ControlKind::kPushButton, MakePushButton},
    {ControlKind::kDigitsEdit, MakeDigitsEdit},     {ControlKind::kEdit, MakeEdit},
    {ControlKind::kStaticText, MakeStaticText},     {ControlKind::kLog, MakeLog},
    {ControlKind::kListBox, MakeListBox},           {ControlKind::kDropDownList, MakeDropDownList},
    {ControlKind::kCheckBox, MakeCheckBox},         {ControlKind::kOptionButton, MakeOptionButton},
    {ControlKind::kAddressField, MakeAddressField},
};

}  // namespace

QWidget* MakeControlWidget(const ControlSpec& spec, QWidget* parent,
                           const std::function<void()>& clicked, QRadioButton*& lastOption) {
  const QString text = FromUtf8(spec.text);
  if (spec.kind != ControlKind::kOptionButton) lastOption = nullptr;
  for (const auto& row : kMakers) {
    if (row.kind == spec.kind) return row.make({text, parent, clicked, lastOption});
  }
  return MakeStaticText({text, parent, clicked, lastOption});
}

void SetControlText(ControlKind kind, QWidget* widget, const QString& text) {
  switch (kind) {
    case ControlKind::kGroupBox:
      static_cast<QGroupBox*>(widget)->setTitle(text);
      break;
    case ControlKind::kPushButton:
    case ControlKind::kCheckBox:
    case ControlKind::kOptionButton:
      static_cast<QAbstractButton*>(widget)->setText(text);
      break;
    case ControlKind::kDigitsEdit:
    case ControlKind::kEdit:
      static_cast<QLineEdit*>(widget)->setText(text);
      break;
    case ControlKind::kStaticText:
      static_cast<QLabel*>(widget)->setText(text);
      break;
    case ControlKind::kLog:
      static_cast<QPlainTextEdit*>(widget)->setPlainText(text);
      break;
    case ControlKind::kAddressField:
      static_cast<AddressField*>(widget)->setText(text);
      break;
    case ControlKind::kListBox:
    case ControlKind::kDropDownList:
      break;  // their texts are their entries
  }
}

QString ControlText(ControlKind kind, const QWidget* widget) {
  switch (kind) {
    case ControlKind::kGroupBox:
      return static_cast<const QGroupBox*>(widget)->title();
    case ControlKind::kPushButton:
    case ControlKind::kCheckBox:
    case ControlKind::kOptionButton:
      return static_cast<const QAbstractButton*>(widget)->text();
    case ControlKind::kDigitsEdit:
    case ControlKind::kEdit:
      return static_cast<const QLineEdit*>(widget)->text();
    case ControlKind::kStaticText:
      return static_cast<const QLabel*>(widget)->text();
    case ControlKind::kLog:
      return static_cast<const LogView*>(widget)->Lines();
    case ControlKind::kAddressField:
      return static_cast<const AddressField*>(widget)->text();
    case ControlKind::kDropDownList: {
      const auto* combo = static_cast<const QComboBox*>(widget);
      return combo->currentIndex() >= 0 ? combo->currentText() : QString();
    }
    case ControlKind::kListBox:
      break;
  }
  return {};
}

}  // namespace chat
