// The address control's fields, their digit rule and the moves between them that the
// system's address control has: ".", a third digit, and the arrow keys at a field's edge;
// the whole-address selection, paste and the focus frame.
#include "platform/qt/address_field.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QStringList>
#include <QValidator>
#include <algorithm>

#include "platform/qt/caption_fit.h"

namespace chat {
namespace {

// A line edit keeps this much blank on either side of its text; the fields give it back to
// the digits, since the dots between them space them already.
constexpr int kEditMargin = 2;
constexpr int kSmallestPixels = 7;  // the digits shrink no further

// At most three digits and at most 255; blank is allowed and reads as 0.
class OctetValidator final : public QValidator {
 public:
  using QValidator::QValidator;
  State validate(QString& input, int& /*pos*/) const override {
    if (input.size() > 3) return Invalid;
    for (QChar c : input) {
      if (c < u'0' || c > u'9') return Invalid;
    }
    return input.isEmpty() || input.toInt() <= 255 ? Acceptable : Invalid;
  }
};

bool IsOctet(QString part) {
  int pos = 0;
  return !part.isEmpty() && OctetValidator().validate(part, pos) == QValidator::Acceptable;
}

// Four octets joined by dots, blanks around them allowed: "127.0.0.2", " 10.0.0.1\n".
bool IsDottedAddress(const QString& text) {
  const QStringList parts = text.trimmed().split(u'.');
  return parts.size() == 4 && std::all_of(parts.begin(), parts.end(), IsOctet);
}

bool IsDigit(const QString& text) { return text.size() == 1 && text[0].isDigit(); }

}  // namespace

AddressField::AddressField(QWidget* parent) : QFrame(parent) {
  setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  setAutoFillBackground(true);
  setBackgroundRole(QPalette::Base);
  auto* validator = new OctetValidator(this);
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    auto* field = new QLineEdit(this);
    field->setFrame(false);
    field->setAlignment(Qt::AlignCenter);
    field->setTextMargins(-kEditMargin, 0, -kEditMargin, 0);
    field->setValidator(validator);
    field->installEventFilter(this);
    // One tab stop for the control, as the system's address control has.
    field->setFocusPolicy(i == 0 ? Qt::StrongFocus : Qt::ClickFocus);
    fields_[i] = field;
    if (i < dots_.size()) {
      dots_[i] = new QLabel(QStringLiteral("."), this);
      dots_[i]->setAlignment(Qt::AlignCenter);
      // Painted by themselves: a scaled screen would otherwise repaint the frame's background
      // under them a device pixel into its border.
      dots_[i]->setAutoFillBackground(true);
      dots_[i]->setBackgroundRole(QPalette::Base);
    }
    if (i + 1 < fields_.size()) {
      connect(field, &QLineEdit::textEdited, this, [this, i](const QString& text) {
        if (text.size() == 3 && fields_[i]->cursorPosition() == 3) Advance(static_cast<int>(i));
      });
    }
  }
  setFocusProxy(fields_[0]);
  setFocusPolicy(Qt::StrongFocus);
}

QString AddressField::text() const {
  QStringList parts;
  for (const QLineEdit* field : fields_) parts << QString::number(field->text().toInt());
  return parts.join(u'.');
}

void AddressField::setText(const QString& dotted) {
  const QStringList parts = dotted.split(u'.');
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    const auto at = static_cast<qsizetype>(i);
    fields_[i]->setText(at < parts.size() && IsOctet(parts[at]) ? parts[at] : QString());
  }
}

void AddressField::changeEvent(QEvent* event) {
  // The blank fields show the same shade as the disabled frame around them.
  if (event->type() == QEvent::EnabledChange) {
    const QPalette::ColorRole shade = isEnabled() ? QPalette::Base : QPalette::Window;
    setBackgroundRole(shade);
    for (QLabel* dot : dots_) dot->setBackgroundRole(shade);
  }
  if (event->type() == QEvent::FontChange) LayOut();
  QFrame::changeEvent(event);
}

void AddressField::resizeEvent(QResizeEvent* event) {
  LayOut();
  QFrame::resizeEvent(event);
}

void AddressField::LayOut() {
  // Four equal fields, a dot's width between each two. The table's narrow control clips
  // "255" in a desktop font; the same face narrower, or else smaller, fits.
  const QRect area = contentsRect();
  auto dotWidth = [](const QFont& font) {
    return std::max(2, QFontMetrics(font).horizontalAdvance(u'.'));
  };
  auto fieldWidth = [&](const QFont& font) {
    return std::max(0, (area.width() - 3 * dotWidth(font)) / 4);
  };
  const QFont digits = FittingFont(font(), kSmallestPixels, [&](const QFont& candidate) {
    return QFontMetrics(candidate).horizontalAdvance(QStringLiteral("255")) <=
           fieldWidth(candidate);
  });
  const int dot = dotWidth(digits);
  const int field = fieldWidth(digits);
  int x = area.x();
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    // The last field takes what the division leaves, so that no strip of the frame shows.
    const int width = i + 1 < fields_.size() ? field : std::max(0, area.right() + 1 - x);
    fields_[i]->setGeometry(x, area.y(), width, area.height());
    x += width;
    if (i < dots_.size()) {
      dots_[i]->setGeometry(x, area.y(), dot, area.height());
      dots_[i]->setFont(digits);  // on the digits' baseline
      x += dot;
    }
  }
  for (QLineEdit* f : fields_) f->setFont(digits);
}

int AddressField::IndexOf(QObject* watched) const {
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    if (fields_[i] == watched) return static_cast<int>(i);
  }
  return -1;
}

void AddressField::Advance(int from) {
  if (from + 1 >= static_cast<int>(fields_.size())) return;
  QLineEdit* next = fields_[static_cast<std::size_t>(from + 1)];
  next->setFocus(Qt::OtherFocusReason);
  next->selectAll();
}

void AddressField::GoBack(int from) {
  if (from <= 0) return;
  QLineEdit* previous = fields_[static_cast<std::size_t>(from - 1)];
  previous->setFocus(Qt::OtherFocusReason);
  previous->deselect();
  previous->end(false);
}

bool AddressField::hasFocusWithin() const {
  const QWidget* focus = QApplication::focusWidget();
  return focus != nullptr && isAncestorOf(focus);
}

void AddressField::paintEvent(QPaintEvent* event) {
  QFrame::paintEvent(event);
  if (!hasFocusWithin()) return;
  // The fields' own caret is easy to miss in so small a control; the frame says where the
  // keyboard is.
  QPainter painter(this);
  const int width = std::max(1, frameWidth());
  QPen pen(palette().color(QPalette::Active, QPalette::Highlight), width);
  pen.setJoinStyle(Qt::MiterJoin);
  painter.setPen(pen);
  const qreal half = width / 2.0;
  painter.drawRect(QRectF(rect()).adjusted(half, half, -half, -half));
}

void AddressField::SelectWhole() {
  for (QLineEdit* field : fields_) field->selectAll();
  wholeSelected_ = true;
}

void AddressField::DropWhole() {
  if (!wholeSelected_) return;
  wholeSelected_ = false;
  for (QLineEdit* field : fields_) {
    if (!field->hasFocus()) field->deselect();
  }
}

bool AddressField::PasteAddress() {
  const QString pasted = QGuiApplication::clipboard()->text();
  if (!IsDottedAddress(pasted)) return false;
  DropWhole();
  setText(pasted.trimmed());
  QLineEdit* last = fields_.back();
  last->setFocus(Qt::OtherFocusReason);
  last->deselect();
  last->end(false);
  return true;
}

void AddressField::ShowContextMenu(QLineEdit* field, QContextMenuEvent* event) {
  // The field's own menu, with its paste and select-all taking the whole address.
  QMenu* menu = field->createStandardContextMenu();
  for (QAction* action : menu->actions()) {
    if (action->objectName() == QStringLiteral("edit-paste")) {
      QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
      connect(action, &QAction::triggered, this, [this, field] {
        if (!PasteAddress()) field->paste();
      });
      action->setEnabled(!QGuiApplication::clipboard()->text().isEmpty());
    } else if (action->objectName() == QStringLiteral("select-all")) {
      QObject::disconnect(action, &QAction::triggered, nullptr, nullptr);
      connect(action, &QAction::triggered, this, [this] { SelectWhole(); });
    }
  }
  menu->setAttribute(Qt::WA_DeleteOnClose);
  menu->popup(event->globalPos());
}

bool AddressField::eventFilter(QObject* watched, QEvent* event) {
  const int index = IndexOf(watched);
  if (index < 0) return QFrame::eventFilter(watched, event);
  QLineEdit* field = fields_[static_cast<std::size_t>(index)];
  switch (event->type()) {
    case QEvent::FocusIn: {
      // Tab enters the control as one stop, with the whole address selected.
      const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
      if (reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason) SelectWhole();
      update();
      break;
    }
    case QEvent::FocusOut:
      if (!hasFocusWithin()) DropWhole();
      update();
      break;
    case QEvent::MouseButtonPress:
      DropWhole();
      break;
    case QEvent::ContextMenu:
      ShowContextMenu(field, static_cast<QContextMenuEvent*>(event));
      return true;
    case QEvent::KeyPress:
      if (HandleKey(index, static_cast<QKeyEvent*>(event))) return true;
      break;
    default:
      break;
  }
  return QFrame::eventFilter(watched, event);
}

bool AddressField::HandleKey(int index, QKeyEvent* key) {
  const QLineEdit* field = fields_[static_cast<std::size_t>(index)];
  if (key->matches(QKeySequence::SelectAll)) {
    SelectWhole();
    return true;
  }
  if (key->matches(QKeySequence::Paste)) return PasteAddress();
  if (key->matches(QKeySequence::Copy) && wholeSelected_) {
    QGuiApplication::clipboard()->setText(text());
    return true;
  }
  if (wholeSelected_) {
    switch (key->key()) {
      case Qt::Key_Shift:
      case Qt::Key_Control:
      case Qt::Key_Alt:
      case Qt::Key_Meta:
        return false;  // the selection stays for what follows
      case Qt::Key_Backspace:
      case Qt::Key_Delete:
        setText(QString());
        wholeSelected_ = false;
        fields_[0]->setFocus(Qt::OtherFocusReason);
        return true;
      default:
        break;
    }
    if (IsDigit(key->text())) {
      // A new address starts in the first field, over the whole old one.
      setText(QString());
      wholeSelected_ = false;
      fields_[0]->setFocus(Qt::OtherFocusReason);
      QCoreApplication::sendEvent(fields_[0], key);
      return true;
    }
    // Tab leaves the control, which drops the selection on its way out.
    if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab) DropWhole();
  }
  const bool atStart = field->cursorPosition() == 0 && !field->hasSelectedText();
  const bool atEnd = field->cursorPosition() == field->text().size() && !field->hasSelectedText();
  switch (key->key()) {
    case Qt::Key_Period:
    case Qt::Key_Space:
      // Right after a third digit has moved on, the next field is selected and the dot that
      // the user types next is already done; so "192.168.0.7" goes in over any old address.
      if (!field->text().isEmpty() && !field->hasSelectedText() && field->cursorPosition() > 0) {
        Advance(index);
      }
      return true;
    case Qt::Key_Right:
      if (!atEnd) break;
      Advance(index);
      return true;
    case Qt::Key_Left:
    case Qt::Key_Backspace:
      if (!atStart) break;
      GoBack(index);
      return true;
    case Qt::Key_Backtab:
      // From the first field, the one tab stop of the control, Qt finds the control before.
      if (index == 0) break;
      fields_[0]->setFocus(Qt::OtherFocusReason);
      QCoreApplication::sendEvent(fields_[0], key);
      return true;
    default:
      break;
  }
  return false;
}

}  // namespace chat
