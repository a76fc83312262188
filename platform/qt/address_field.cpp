// The address control's fields, their digit rule and the moves between them that the
// system's address control has: ".", a third digit, and the arrow keys at a field's edge.
#include "platform/qt/address_field.h"

#include <QEvent>
#include <QFontInfo>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLabel>
#include <QStringList>
#include <QValidator>
#include <algorithm>

namespace chat {
namespace {

constexpr int kFieldMargins = 4;    // a line edit's own margins, in pixels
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
    field->setValidator(validator);
    field->installEventFilter(this);
    // One tab stop for the control, as the system's address control has.
    field->setFocusPolicy(i == 0 ? Qt::StrongFocus : Qt::ClickFocus);
    fields_[i] = field;
    if (i < dots_.size()) {
      dots_[i] = new QLabel(QStringLiteral("."), this);
      dots_[i]->setAlignment(Qt::AlignCenter);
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
    setBackgroundRole(isEnabled() ? QPalette::Base : QPalette::Window);
  }
  if (event->type() == QEvent::FontChange) LayOut();
  QFrame::changeEvent(event);
}

void AddressField::resizeEvent(QResizeEvent* event) {
  LayOut();
  QFrame::resizeEvent(event);
}

void AddressField::LayOut() {
  // Four equal fields, a dot's width between each two.
  const QRect area = contentsRect();
  const int dot = std::max(3, fontMetrics().horizontalAdvance(u'.'));
  const int field = std::max(0, (area.width() - 3 * dot) / 4);
  int x = area.x();
  for (std::size_t i = 0; i < fields_.size(); ++i) {
    fields_[i]->setGeometry(x, area.y(), field, area.height());
    x += field;
    if (i < dots_.size()) {
      dots_[i]->setGeometry(x, area.y(), dot, area.height());
      x += dot;
    }
  }
  // The table's narrow fields clip "255" in a desktop font; a smaller size of it fits.
  QFont digits = font();
  const int widest = field - kFieldMargins;
  for (int pixels = QFontInfo(digits).pixelSize(); pixels > kSmallestPixels; --pixels) {
    digits.setPixelSize(pixels);
    if (QFontMetrics(digits).horizontalAdvance(QStringLiteral("255")) <= widest) break;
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

bool AddressField::eventFilter(QObject* watched, QEvent* event) {
  const int index = IndexOf(watched);
  if (index < 0 || event->type() != QEvent::KeyPress) return QFrame::eventFilter(watched, event);
  const auto* key = static_cast<QKeyEvent*>(event);
  const QLineEdit* field = fields_[static_cast<std::size_t>(index)];
  const bool atStart = field->cursorPosition() == 0 && !field->hasSelectedText();
  const bool atEnd = field->cursorPosition() == field->text().size() && !field->hasSelectedText();
  switch (key->key()) {
    case Qt::Key_Period:
    case Qt::Key_Space:
      if (!field->text().isEmpty()) Advance(index);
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
    default:
      break;
  }
  return QFrame::eventFilter(watched, event);
}

}  // namespace chat
